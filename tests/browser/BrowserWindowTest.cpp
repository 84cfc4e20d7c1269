/*
 * Tests the bank browser component as one piece: its layout at whole-pixel scales and very small
 * sizes, how it paints, how long status messages last and where they go, hover hints, and the
 * selection state kept across opening, closing and stepping. Each test builds a browser through
 * the fixture's makeBrowser, drives it with direct calls such as setOpen, setStatus and
 * timerCallback, and then checks its public state. The status tests use a ManualClock, so message
 * deadlines depend only on the advance and set calls in the test. The fixture's processor, editor
 * and bar show what the browser reports upward.
 */
#include "browser/BrowserFixture.h"
#include "support/ManualClock.h"
#include "ui/BrowserLayout.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"

using namespace vorn;

using Rect = juce::Rectangle<int>;

namespace
{
    /** Help off for the life of the object. */
    struct HelpOff
    {
        // Installs a tooltips provider that answers false, so control hints and save-panel hints
        // come back empty while one of these lives.
        HelpOff() { vorn::tooltipsEnabledProvider() = [] { return false; }; }
        // Resets the provider to nullptr on exit, whatever it held before construction.
        ~HelpOff() { vorn::tooltipsEnabledProvider() = nullptr; }
    };

    // getBounds is relative to the parent, so the point is in the parent's coordinates; the hint
    // tests pass it to hintAt unchanged.
    juce::Point<int> centreOf (juce::Component& c)
    {
        return c.getBounds().getCentre();
    }
}

using BrowserWindow = BrowserTest;

namespace
{
    namespace layout = vorn::BrowserLayout;

    /** Where the browser's parts lie at a width of k pixels per browser unit, worked out from
        the table edge by edge (the browser carves them one after the other). */
    struct BrowserPlaces
    {
        // The warning is in browser coordinates, while question, ok and cancel are built from the
        // warning's own width and height with origin zero, so they are relative to the
        // confirmation panel.
        Rect search, tags, star, count, cats, files, strip, savePanel, warning, question, ok, cancel;
        std::array<Rect, 6> buttons;
        int rowHeight;
    };

    // Scales every table value by k, then carves the top row from the right edge. The count sits
    // against the right margin, the square star sits left of it, the tags sit left of that, and
    // search takes what remains from the left margin. Doubling k doubles every margin, gap and
    // height, so only the search width and the list sizes depend on w and h beyond that.
    BrowserPlaces placesAt (int k, int w, int h)
    {
        BrowserPlaces e;
        const auto m = k * layout::margin;
        const auto topHeight = k * layout::top::height;
        e.count = { w - m - k * layout::top::countWidth, m, k * layout::top::countWidth, topHeight };
        e.star = { e.count.getX() - k * layout::top::gap - topHeight, m, topHeight, topHeight };
        e.tags = { e.star.getX() - k * layout::top::gap - k * layout::top::tagsWidth, m, k * layout::top::tagsWidth, topHeight };
        e.search = { m, m, e.tags.getX() - k * layout::top::gap - m, topHeight };

        // The button row rests on the bottom margin, and the strip and the lists are stacked
        // upward from it.
        const auto buttonY = h - m - k * layout::bottom::buttonHeight;
        const auto gap = k * layout::bottom::buttonGap;
        // Six buttons share the inner width less five gaps, and integer division drops the
        // remainder. If the inner width less the gaps is 605, each button is 100 pixels wide and
        // the last one ends 5 pixels short of the right margin.
        const auto buttonWidth = (w - 2 * m - 5 * gap) / 6;
        for (int i = 0; i < 6; ++i)
            e.buttons[(size_t) i] = { m + i * (buttonWidth + gap), buttonY, buttonWidth, k * layout::bottom::buttonHeight };

        // The strip runs the full inner width and sits one bottom gap above the buttons.
        e.strip = { m, buttonY - k * (layout::bottom::gap + layout::bottom::stripHeight), w - 2 * m, k * layout::bottom::stripHeight };

        // The lists start below the top row plus its spacing and end one bottom gap above the
        // strip, so the list height absorbs every change in window height.
        const auto listsTop = m + k * (layout::top::height + layout::top::below);
        const auto listsHeight = e.strip.getY() - k * layout::bottom::gap - listsTop;
        e.cats = { m, listsTop, k * layout::lists::folderWidth, listsHeight };
        // The preset list starts after the folder column and the list gap, then stretches to the
        // right margin.
        const auto filesX = m + k * (layout::lists::folderWidth + layout::lists::gap);
        e.files = { filesX, listsTop, w - m - filesX, listsHeight };
        e.rowHeight = k * layout::lists::rowHeight;

        // The save panel is inset by whole fractions of the window size, not by k, so its bounds
        // follow integer division of w and h.
        const auto side = w / layout::formSideDivisor, end = h / layout::formEndDivisor;
        e.savePanel = { side, end, w - 2 * side, h - 2 * end };

        // The confirmation is stored as fractions of the window, and each edge value is rounded on
        // its own. The question area inside it keeps k-scaled margins and leaves buttonRoom free
        // below.
        const auto& c = layout::confirmation;
        e.warning = { juce::roundToInt (c.getX() * w), juce::roundToInt (c.getY() * h),
                      juce::roundToInt (c.getWidth() * w), juce::roundToInt (c.getHeight() * h) };
        namespace q = layout::question;
        const auto qw = e.warning.getWidth(), qh = e.warning.getHeight();
        e.question = { k * q::marginX, k * q::marginY, qw - 2 * k * q::marginX, qh - 2 * k * q::marginY - k * q::buttonRoom };
        // Cancel is pinned to the bottom-right corner inside the margins, and ok is shifted one
        // button width plus one gap to its left.
        e.cancel = { qw - k * (q::marginX + q::buttonWidth), qh - k * (q::marginY + q::buttonHeight), k * q::buttonWidth, k * q::buttonHeight };
        e.ok = e.cancel.translated (-k * (q::buttonWidth + q::buttonGap), 0);
        return e;
    }
}

TEST_F (BrowserWindow, ItsUnitIsTwoDesignUnitsOfTheWindow)
{
    // The browser's design size is its unit size times designUnitsPerUnit, so one browser unit
    // equals that many design pixels.
    EXPECT_EQ (EditorLayout::browser.getWidth(), layout::width * layout::designUnitsPerUnit);
    EXPECT_EQ (EditorLayout::browser.getHeight(), layout::height * layout::designUnitsPerUnit);

    // The panels' own spaces are the parts of the browser that they cover: at the design size
    // one of their units is a browser unit.
    auto& b = makeBrowser (EditorLayout::browser.getWidth(), EditorLayout::browser.getHeight());
    EXPECT_EQ (b.getPanels().savePanel().getWidth(), layout::form::width * layout::designUnitsPerUnit);
    EXPECT_EQ (b.getPanels().confirmation().getWidth(), layout::question::width * layout::designUnitsPerUnit);
    // At the design size the preset list must be taller than ten of its rows.
    EXPECT_GT (b.getPresetList().list().getHeight(), 10 * b.getPresetList().list().getRowHeight()) << "room for ten rows";
}

TEST_F (BrowserWindow, LayoutInUnitsOfTheWidth)
{
    // k is the expected whole number of pixels per browser unit for that window size.
    struct Case
    {
        int w, h, k;
    };

    // Widths of whole pixels per unit: 1, 2 (the design size, and a taller one) and 3.
    const Case cases[] = {
        { 720, 405, 1 },
        { 720, 368, 1 },
        { 1440, 810, 2 },
        { 1440, 736, 2 },
        { 2160, 1104, 3 },
    };

    // One browser is resized through every case, so each setSize has to produce the whole layout
    // afresh with nothing left over from the previous size.
    auto& b = makeBrowser();
    for (const auto& c : cases)
    {
        // Labels any failure in this pass with the size being tested.
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        b.setSize (c.w, c.h);
        const auto e = placesAt (c.k, c.w, c.h);
        EXPECT_EQ (b.searchBox.getBounds(), e.search);
        EXPECT_EQ (b.tagsButton.getBounds(), e.tags);
        EXPECT_EQ (b.starButton.getBounds(), e.star);
        EXPECT_EQ (b.countLabel.getBounds(), e.count);
        EXPECT_EQ (b.getFolderList().list().getBounds(), e.cats);
        EXPECT_EQ (b.getPresetList().list().getBounds(), e.files);
        EXPECT_EQ (b.statusStripArea(), e.strip);
        EXPECT_EQ (b.getPanels().savePanel().getBounds(), e.savePanel);
        EXPECT_EQ (b.getPanels().confirmation().getBounds(), e.warning);
        EXPECT_EQ (b.getPanels().confirmation().getQuestionArea(), e.question);
        EXPECT_EQ (b.getPanels().confirmation().okButton.getBounds(), e.ok);
        EXPECT_EQ (b.getPanels().confirmation().cancelButton.getBounds(), e.cancel);
        // allButtons is matched in order against the slots from left to right, and a failure
        // prints the text of the button that failed.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (b.allButtons()[i]->getBounds(), e.buttons[i]) << b.allButtons()[i]->getButtonText();
        EXPECT_EQ (b.getPresetList().list().getRowHeight(), e.rowHeight);
        EXPECT_EQ (b.getFolderList().list().getRowHeight(), e.rowHeight);
        // Font heights scale linearly with k, exactly like the geometry.
        EXPECT_FLOAT_EQ (b.searchBox.getFont().getHeight(), layout::top::searchFontHeight * (float) c.k);
        EXPECT_FLOAT_EQ (b.countLabel.getFont().getHeight(), layout::top::countFontHeight * (float) c.k);
    }

    // Very narrow: nothing goes below zero, rows stay at least one pixel high.
    for (const auto& size : { juce::Point<int> (40, 30), juce::Point<int> (8, 8), juce::Point<int> (0, 0) })
    {
        b.setSize (size.x, size.y);
        for (auto* child : b.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        // The row height is kept at one pixel or more even when the unit scales to zero.
        EXPECT_GE (b.getPresetList().list().getRowHeight(), 1);
    }
}

TEST_F (BrowserWindow, PaintsItsBorderAndStatusStripFromThePalette)
{
    auto& b = makeBrowser();
    const auto& p = vorn::palette();
    // The snapshot is taken at the fixture's default size with children included, at scale 1, so
    // pixel coordinates match the component's local bounds.
    const auto image = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);

    const auto middle = b.getWidth() / 2;
    const auto strip = b.statusStripArea();
    // Half a margin down from the top lies inside the margin band, which shows the background
    // fill.
    EXPECT_EQ (image.getPixelAt (middle, layout::margin / 2), p.aboutFill);    // background, above the top row
    // Row 0 must differ from the fill because the outline is drawn over the outermost pixels.
    EXPECT_NE (image.getPixelAt (middle, 0), p.aboutFill);                     // the outline on the edge
    // The status strip, left of its text.
    EXPECT_EQ (image.getPixelAt (strip.getX() + layout::strip::textInsetX / 2, strip.getCentreY()), p.barFill);
}

// The clock starts at 5000 and a message lasts 4000, so its deadline is 9000.
TEST_F (BrowserWindow, StatusLineLastsFourSecondsOnTheInjectedClock)
{
    TestSupport::ManualClock clock (5000);
    auto& b = makeBrowser();
    b.setVisible (true);

    b.setStatus ("Saved \"Kit\".");
    EXPECT_EQ (b.shownStatusText(), "Saved \"Kit\".");
    EXPECT_EQ (b.statusStrip().messageDeadline(), 9000u);

    clock.advance (4000);
    b.timerCallback();
    // At exactly 9000 the message still shows, so a deadline equal to the current time has not yet
    // expired.
    EXPECT_EQ (b.shownStatusText(), "Saved \"Kit\".") << "still showing at its deadline";

    clock.advance (1);
    b.timerCallback();
    // One tick past the deadline clears the message. A deadline of 0 means no message is pending,
    // and the shown text falls back to statusText.
    EXPECT_EQ (b.statusStrip().messageDeadline(), 0u);
    EXPECT_EQ (b.shownStatusText(), b.statusText());

    // A newer message replaces the old one and restarts the time.
    b.setStatus ("one");
    clock.advance (3000);
    // "one" is set at 9001 with a deadline of 13001, and "two" at 12001 with a deadline of 16001.
    // The tick at 15001 would find nothing to show if the first deadline had been kept.
    b.setStatus ("two");
    clock.advance (3000);
    b.timerCallback();
    EXPECT_EQ (b.shownStatusText(), "two");

    // Across the counter's wrap.
    clock.set (0xffffffffu - 1000u);
    b.setStatus ("wrapping");
    clock.advance (3500);
    b.timerCallback();
    EXPECT_EQ (b.shownStatusText(), "wrapping");
    clock.advance (600);
    b.timerCallback();
    EXPECT_NE (b.shownStatusText(), "wrapping");
}

TEST_F (BrowserWindow, StatusWhileHiddenGoesToTheEditorAndNeverShowsLater)
{
    TestSupport::ManualClock clock (100);
    auto& b = makeBrowser();
    juce::StringArray toasts;
    b.onStatus = [&] (const juce::String& s) { toasts.add (s); };

    b.setStatus ("The bank has no presets.");
    // While the browser is closed, a status is handed straight to onStatus and is not queued.
    EXPECT_EQ (toasts, juce::StringArray ("The bank has no presets."));

    b.setOpen (true);
    // Opening afterwards does not replay the message that went to the editor.
    EXPECT_NE (b.shownStatusText(), "The bank has no presets.");

    b.setOpen (false);
    b.onStatus = nullptr;
    // With neither a visible browser nor a callback, the message is discarded, and the next open
    // shows nothing of it.
    b.setStatus ("dropped");   // no editor callback: dropped without effect
    b.setOpen (true);
    EXPECT_NE (b.shownStatusText(), "dropped");
}

TEST_F (BrowserWindow, StatusIsCopiedIntoAnOpenSavePanelThenHintsReturn)
{
    TestSupport::ManualClock clock (1000);
    HelpOff help;
    auto& b = makeBrowser();
    b.setOpen (true);
    // Help is off and the save panel is open, so the status is mirrored into the panel as well as
    // the strip.
    b.openSavePanel ({ vorn::OVBankBrowser::PanelMode::saveAs });

    b.setStatus ("A preset named \"Kit\" already exists here.");
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "A preset named \"Kit\" already exists here.");
    EXPECT_EQ (b.shownStatusText(), "A preset named \"Kit\" already exists here.");

    clock.advance (4000);
    b.timerCallback();
    // The panel's copy keeps the same four-second deadline as the strip: it is still present at
    // 5000.
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "A preset named \"Kit\" already exists here.");

    clock.advance (1);
    b.timerCallback();
    // With help off there is no field hint to return to, so the copy goes to an empty string.
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "") << "help is off: no field hint replaces it";
    EXPECT_NE (b.shownStatusText(), "A preset named \"Kit\" already exists here.");

    // With the panel hidden, the tick empties the panel's copy at once.
    b.setStatus ("again");
    // The clock has not moved, so this checks that closing the panel, not expiry, empties its copy
    // and zeroes its deadline on the next tick.
    b.closeSavePanel();
    b.timerCallback();
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "");
    EXPECT_EQ (b.getPanels().statusDeadline(), 0u);
}

TEST_F (BrowserWindow, MissingFileMessages)
{
    const auto kit = writePreset ("Kit");
    const auto folder = inBank ("Folder");
    ASSERT_TRUE (folder.createDirectory());

    // An existing file that cannot be read gets its own text. A missing file, a directory or a
    // default File all get the "Moved or vanished" form with the caller's phrase and a full stop
    // added.
    EXPECT_EQ (vorn::OVBankBrowser::missingFileText (kit, "nothing loaded"), "Could not read that file.");
    EXPECT_EQ (vorn::OVBankBrowser::missingFileText (inBank ("Gone.VORNPreset"), "nothing loaded"), "Moved or vanished; nothing loaded.");
    EXPECT_EQ (vorn::OVBankBrowser::missingFileText (folder, "nothing renamed"), "Moved or vanished; nothing renamed.");
    EXPECT_EQ (vorn::OVBankBrowser::missingFileText (juce::File(), "nothing changed"), "Moved or vanished; nothing changed.");
}

TEST_F (BrowserWindow, HoverHintsForRowsAndControls)
{
    const auto kit = writePreset ("Kit", "Punchy.", { "warm", "dark" });
    writePreset ("Plain");
    inBank ("Broken.VORNPreset").replaceWithText ("not a preset");

    auto& b = makeBrowser();
    b.setOpen (true);
    // Row order puts Default first and then sorts the rest by name, so Broken, Kit and Plain are
    // rows 1 to 3.
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Default", "Broken", "Kit", "Plain" }));

    auto rowPoint = [&] (int row)
    {
        // Aims 60 pixels into the list and 5 pixels into the given row, in the browser's
        // coordinates.
        return b.getPresetList().list().getPosition() + juce::Point<int> (60, row * b.getPresetList().list().getRowHeight() + 5);
    };

    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    EXPECT_EQ (b.hintAt (rowPoint (1)), "Broken  (unreadable preset)");
    // The separator string joins the name, the comma-separated tags and the description.
    EXPECT_EQ (b.hintAt (rowPoint (2)), "Kit" + dot + "warm, dark" + dot + "Punchy.");
    EXPECT_EQ (b.hintAt (rowPoint (3)), "Plain  (no description)");

    struct Case
    {
        juce::Component* control;
        juce::String hint;
    };

    const Case cases[] = {
        { &b.getFolderList().list(), "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, or delete." },
        { &b.newFolderButton, "Creates a folder inside the selected folder." },
        { &b.saveButton, "Overwrites the preset you loaded, in its own folder, keeping its name and description. Nothing loaded? Use SAVE AS." },
        { &b.saveAsButton, "Names a new preset." },
        { &b.renameButton, "Renames the selected preset and re-edits its description. Click a folder on the left first if you mean to rename the folder." },
        { &b.deleteButton, "Moves the selected preset to the Trash." },
        { &b.closeButton, "Closes the browser. Nothing is saved or discarded by closing." },
        { &b.searchBox, "Search names, folders, descriptions, and tags. Start a word with # to search tags only." },
        { &b.tagsButton, "Add or remove tags for this preset. Choose New tag... to create one." },
        { &b.starButton, "While lit, search results are restricted to favorites. It stacks with the search box; nothing else does." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (b.hintAt (centreOf (*c.control)), c.hint);

    // Four pixels above the bottom of the list, below the last of the few rows, hovering gives the
    // list's general hint.
    const auto belowRows = b.getPresetList().list().getPosition() + juce::Point<int> (60, b.getPresetList().list().getHeight() - 4);
    EXPECT_EQ (b.hintAt (belowRows), "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.");
    b.showFavourites();
    // The favourites view has its own empty-area hint.
    EXPECT_EQ (b.hintAt (belowRows), "Starred presets from across the bank. Click a preset's star to unstar it.");

    // Once the folder list has been used last, rename and delete describe the folder action
    // instead of the preset action.
    b.setFolderListUsedLast (true);
    EXPECT_EQ (b.hintAt (centreOf (b.renameButton)), "Renames the FOLDER highlighted on the left, because that is what you clicked last. The presets inside keep their own names untouched.");
    EXPECT_EQ (b.hintAt (centreOf (b.deleteButton)), "Moves the selected folder and everything in it to the Trash.");

    HelpOff help;
    // With help off, control hints become empty.
    EXPECT_EQ (b.hintAt (centreOf (b.closeButton)), "");
    b.selectFolder (0);
    // Row hints still show with help off, and they survive selectFolder rebuilding the rows.
    EXPECT_EQ (b.hintAt (rowPoint (3)), "Plain  (no description)") << "rows show their text whatever the help switch says";
}

TEST_F (BrowserWindow, HoverTextsAreReadOncePerModificationTime)
{
    const auto kit = writePreset ("Kit", "First.");
    // The hover text is cached per file and keyed by its write time, so a rewrite that keeps the
    // same time is not noticed.
    setWriteTimeMs (kit, 1'600'000'000'000);
    auto& b = makeBrowser();
    b.setOpen (true);
    const auto first = b.hoverRowText (kit);
    EXPECT_TRUE (first.endsWith ("First."));

    // Rewritten behind the browser's back with the same time: the cached text stays.
    writePreset ("Kit", "Second.");
    setWriteTimeMs (kit, 1'600'000'000'000);
    EXPECT_EQ (b.hoverRowText (kit), first);

    // Moving the time by one millisecond is enough to make the cache read the file again.
    setWriteTimeMs (kit, 1'600'000'000'001);
    EXPECT_TRUE (b.hoverRowText (kit).endsWith ("Second."));

    b.rebuildLists();
    // Rebuilding the lists empties the hover cache entirely.
    EXPECT_EQ (b.getPresetList().cachedHoverTexts(), 0u);
}

TEST_F (BrowserWindow, OpeningSelectsTheLoadedPresetInItsFolderAndClosingClearsTheSearch)
{
    writePreset ("Drums/Alpha");
    const auto kit = writePreset ("Drums/Kit", "Punchy.");
    writePreset ("Drums/Zeta");
    processor().setLoadedPreset (kit, "Kit");

    auto& b = makeBrowser();
    // Opening finds the loaded preset's folder, selects it, and selects Kit at row 1, between
    // Alpha and Zeta.
    b.setOpen (true);
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()), inBank ("Drums"));
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 1);
    EXPECT_EQ (b.statusStrip().getInfo(), "Punchy.");
    // The stepper anchors are the loaded row's neighbours, so stepping still works if Kit leaves
    // the list.
    EXPECT_EQ (b.getStepper().anchors().previous, inBank ("Drums/Alpha.VORNPreset").getFullPathName());
    EXPECT_EQ (b.getStepper().anchors().next, inBank ("Drums/Zeta.VORNPreset").getFullPathName());
    EXPECT_EQ (b.getStepper().anchors().scope, "walk");

    b.searchBox.setText ("kit", true);
    b.openSavePanel ({ vorn::OVBankBrowser::PanelMode::saveAs });
    // Closing clears the search text and hides both panels, but keeps the folder view.
    b.setOpen (false);
    EXPECT_FALSE (b.isVisible());
    EXPECT_EQ (b.searchBox.getText(), "");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);

    // CLOSE does the same.
    b.setOpen (true);
    b.openSavePanel ({ vorn::OVBankBrowser::PanelMode::saveAs });
    b.closeButton.triggerClick();
    // Lets the click's queued work run before visibility is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (b.isVisible());
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
}

TEST_F (BrowserWindow, StepsThroughFavoritesWithWrapAndFromAPresetThatLeftTheList)
{
    const auto a = writePreset ("A");
    const auto bFile = writePreset ("Sub/B");
    const auto c = writePreset ("C");
    juce::String error;
    for (const auto& f : { a, bFile, c })
        PresetStore::toggleFavourite (f, error);
    ASSERT_EQ (error, "");

    auto& b = makeBrowser();
    b.showFavourites();
    // Favourites list top-level presets first, so B from Sub comes last.
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "A", "C", "B" }));

    juce::StringArray loaded;
    b.onPresetLoaded = [&] (const juce::String& name) { loaded.add (name); };

    // Loading the last row and stepping forward wraps to row 0, and stepping back from row 0 wraps
    // to the end.
    b.loadRow (2, false);           // B, the last row
    b.stepPreset (1);
    EXPECT_EQ (processor().getLoadedName(), "A") << "forward from the last row wraps to row 0";
    b.stepPreset (-1);
    EXPECT_EQ (processor().getLoadedName(), "B") << "back from row 0 wraps to the last row";

    // C loaded, then un-starred elsewhere: it leaves the list, its neighbours are the anchors.
    b.loadRow (1, false);
    PresetStore::toggleFavourite (c, error);
    b.showFavourites();
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "A", "B" }));
    // C is no longer listed, so the step starts from its stored anchors: C's next neighbour was B.
    b.stepPreset (1);
    EXPECT_EQ (processor().getLoadedName(), "B");

    // With only two rows, both neighbours of B are A.
    b.loadRow (1, false);           // B: anchors A and A
    PresetStore::toggleFavourite (bFile, error);
    b.showFavourites();
    b.stepPreset (-1);
    EXPECT_EQ (processor().getLoadedName(), "A");

    PresetStore::toggleFavourite (a, error);
    b.showFavourites();
    juce::StringArray toasts;
    b.onStatus = [&] (const juce::String& s) { toasts.add (s); };
    b.stepPreset (1);
    // With nothing starred, a step reports through onStatus and loads nothing.
    EXPECT_EQ (toasts.joinIntoString ("|"), "Favorites is empty. Pick a folder.");
}

TEST_F (BrowserWindow, StepsInTheSearchViewFindTheLoadedPresetByNameAfterAnOutsideMove)
{
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Kit 2");
    inBank ("Archive").createDirectory();
    ASSERT_TRUE (kit.moveFileTo (inBank ("Archive/Kit.VORNPreset")));
    auto& b = makeBrowser();
    // The browser is already visible, so the step uses the list as shown and does not re-read it.
    b.setVisible (true);            // shown: the lists are not re-read before the step
    ASSERT_TRUE (passAndWait (b));
    b.searchBox.setText ("Kit", false);
    b.runSearch();
    ASSERT_EQ (b.currentView(), OVBankBrowser::View::search);
    ASSERT_EQ (b.getPresetList().all(), juce::Array<juce::File> ({ inBank ("Archive/Kit.VORNPreset"), inBank ("Drums/Kit 2.VORNPreset") }));
    processor().setLoadedPreset (kit, "Kit");
    b.setCurrentName ("Kit");

    // The loaded file's old path is no longer listed, so the step matches the current name Kit at
    // row 0 and moves to row 1.
    b.stepPreset (1);
    EXPECT_EQ (processor().getLoadedFile(), inBank ("Drums/Kit 2.VORNPreset"));
}

TEST_F (BrowserWindow, OwnDeletionMarksEveryBankBarAtOnce)
{
    const auto kit = writePreset ("Kit");
    processor().setLoadedPreset (kit, "Kit");
    auto& b = makeBrowser();
    EXPECT_FALSE (bar->isMissing());

    ASSERT_TRUE (kit.deleteFile());
    // A delete made by the browser itself marks the bar at once, clears the loaded file and
    // records the path as missing.
    b.noteOwnDelete (kit, "Kit");
    EXPECT_TRUE (bar->isMissing());
    EXPECT_EQ (processor().getLoadedFile(), juce::File());
    EXPECT_EQ (processor().getMissingLoadedPath(), kit);
}

TEST_F (BrowserWindow, TheFavoritesViewCarriesIntoTheNextBrowser)
{
    makeBrowser().showFavourites();
    destroyBrowser();
    // Destroying the browser saves the favourites view on the processor, so the next browser opens
    // in it.
    EXPECT_TRUE (processor().isBrowserInFavourites());

    auto& next = makeBrowser();
    EXPECT_EQ (next.currentView(), OVBankBrowser::View::favourites);
    next.selectFolder (0);
    destroyBrowser();
    // Choosing a folder clears that saved state.
    EXPECT_FALSE (processor().isBrowserInFavourites());
}

TEST_F (BrowserWindow, TagsWithoutASelectionAsksForOneAndWithOneShowsTheMenuUnderTheButton)
{
    writePreset ("Kit", {}, { "Dark" });
    auto& b = makeBrowser();
    b.setOpen (true);

    b.getPresetList().list().deselectAllRows();
    b.tagsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // With no row selected, TAGS only posts a status and shows no menu.
    EXPECT_EQ (b.shownStatusText(), "Select a preset first; TAGS edits the tags of one preset.");
    EXPECT_EQ (editor->menusShown, 0);

    b.getPresetList().list().selectRow (1);
    b.tagsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (editor->menusShown, 1);
    EXPECT_EQ (editor->lastMenuComponent, &b.tagsButton);
    // The menu anchors at the button's bottom-left corner, in the button's own coordinates, and
    // its first item is a header naming the preset.
    EXPECT_EQ (editor->lastMenuAnchor, juce::Point<int> (0, b.tagsButton.getHeight()));
    EXPECT_EQ (editor->lastMenu[0].text, "Kit - tags");

    // No editor above the browser: nothing at all.
    editor->removeChildComponent (&b);
    b.tagsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (editor->menusShown, 1);
}
