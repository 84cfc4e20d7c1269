#include "browser/BrowserFixture.h"
#include "support/ManualClock.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"

using namespace vorn;

using Rect = juce::Rectangle<int>;

namespace
{
    /** Help off for the life of the object. */
    struct HelpOff
    {
        HelpOff() { vorn::tooltipsEnabledProvider() = [] { return false; }; }
        ~HelpOff() { vorn::tooltipsEnabledProvider() = nullptr; }
    };

    juce::Point<int> centreOf (juce::Component& c)
    {
        return c.getBounds().getCentre();
    }
}

using BrowserWindow = BrowserTest;

TEST_F (BrowserWindow, LayoutInUnitsOfTheWidth)
{
    struct Case
    {
        int w, h;
        Rect search, tags, star, count, cats, files, strip, savePanel, warning;
        std::array<Rect, 6> buttons;
        int rowHeight;
    };

    const Case cases[] = {
        { 720, 405,
          { 10, 10, 474, 22 }, { 492, 10, 90, 22 }, { 590, 10, 22, 22 }, { 620, 10, 90, 22 },
          { 10, 38, 190, 283 }, { 208, 38, 502, 283 }, { 10, 327, 700, 38 },
          { 120, 50, 480, 305 }, { 72, 122, 576, 162 },
          { Rect { 10, 371, 111, 24 }, { 127, 371, 111, 24 }, { 244, 371, 111, 24 }, { 361, 371, 111, 24 },
            { 478, 371, 111, 24 }, { 595, 371, 111, 24 } },
          24 },
        { 1440, 810,
          { 20, 20, 948, 44 }, { 984, 20, 180, 44 }, { 1180, 20, 44, 44 }, { 1240, 20, 180, 44 },
          { 20, 76, 380, 566 }, { 416, 76, 1004, 566 }, { 20, 654, 1400, 76 },
          { 240, 101, 960, 608 }, { 144, 243, 1152, 324 },
          { Rect { 20, 742, 223, 48 }, { 255, 742, 223, 48 }, { 490, 742, 223, 48 }, { 725, 742, 223, 48 },
            { 960, 742, 223, 48 }, { 1195, 742, 223, 48 } },
          48 },
    };

    auto& b = makeBrowser();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        b.setSize (c.w, c.h);
        EXPECT_EQ (b.searchBox.getBounds(), c.search);
        EXPECT_EQ (b.tagsButton.getBounds(), c.tags);
        EXPECT_EQ (b.starButton.getBounds(), c.star);
        EXPECT_EQ (b.countLabel.getBounds(), c.count);
        EXPECT_EQ (b.getFolderList().list().getBounds(), c.cats);
        EXPECT_EQ (b.getPresetList().list().getBounds(), c.files);
        EXPECT_EQ (b.statusStripArea(), c.strip);
        EXPECT_EQ (b.getPanels().savePanel().getBounds(), c.savePanel);
        EXPECT_EQ (b.getPanels().confirmation().getBounds(), c.warning);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (b.allButtons()[i]->getBounds(), c.buttons[i]) << b.allButtons()[i]->getButtonText();
        EXPECT_EQ (b.getPresetList().list().getRowHeight(), c.rowHeight);
        EXPECT_EQ (b.getFolderList().list().getRowHeight(), c.rowHeight);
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
        EXPECT_GE (b.getPresetList().list().getRowHeight(), 1);
    }
}

TEST_F (BrowserWindow, PaintsItsBorderAndStatusStripFromThePalette)
{
    auto& b = makeBrowser();
    const auto& p = vorn::palette();
    const auto image = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (360, 4), p.aboutFill);          // background, above the top row
    EXPECT_NE (image.getPixelAt (360, 0), p.aboutFill);           // the outline on the edge
    EXPECT_EQ (image.getPixelAt (15, 360), p.barFill);           // status strip, clear of its text
}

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
    EXPECT_EQ (b.shownStatusText(), "Saved \"Kit\".") << "still showing at its deadline";

    clock.advance (1);
    b.timerCallback();
    EXPECT_EQ (b.statusStrip().messageDeadline(), 0u);
    EXPECT_EQ (b.shownStatusText(), b.statusText());

    // A newer message replaces the old one and restarts the time.
    b.setStatus ("one");
    clock.advance (3000);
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
    EXPECT_EQ (toasts, juce::StringArray ("The bank has no presets."));

    b.setOpen (true);
    EXPECT_NE (b.shownStatusText(), "The bank has no presets.");

    b.setOpen (false);
    b.onStatus = nullptr;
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
    b.openSavePanel ({ vorn::OVBankBrowser::PanelMode::saveAs });

    b.setStatus ("A preset named \"Kit\" already exists here.");
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "A preset named \"Kit\" already exists here.");
    EXPECT_EQ (b.shownStatusText(), "A preset named \"Kit\" already exists here.");

    clock.advance (4000);
    b.timerCallback();
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "A preset named \"Kit\" already exists here.");

    clock.advance (1);
    b.timerCallback();
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), "") << "help is off: no field hint replaces it";
    EXPECT_NE (b.shownStatusText(), "A preset named \"Kit\" already exists here.");

    // With the panel hidden, the tick empties the panel's copy at once.
    b.setStatus ("again");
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
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Default", "Broken", "Kit", "Plain" }));

    auto rowPoint = [&] (int row)
    {
        return b.getPresetList().list().getPosition() + juce::Point<int> (60, row * b.getPresetList().list().getRowHeight() + 5);
    };

    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    EXPECT_EQ (b.hintAt (rowPoint (1)), "Broken  (unreadable preset)");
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

    const auto belowRows = b.getPresetList().list().getPosition() + juce::Point<int> (60, b.getPresetList().list().getHeight() - 4);
    EXPECT_EQ (b.hintAt (belowRows), "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.");
    b.showFavourites();
    EXPECT_EQ (b.hintAt (belowRows), "Starred presets from across the bank. Click a preset's star to unstar it.");

    b.setFolderListUsedLast (true);
    EXPECT_EQ (b.hintAt (centreOf (b.renameButton)), "Renames the FOLDER highlighted on the left, because that is what you clicked last. The presets inside keep their own names untouched.");
    EXPECT_EQ (b.hintAt (centreOf (b.deleteButton)), "Moves the selected folder and everything in it to the Trash.");

    HelpOff help;
    EXPECT_EQ (b.hintAt (centreOf (b.closeButton)), "");
    b.selectFolder (0);
    EXPECT_EQ (b.hintAt (rowPoint (3)), "Plain  (no description)") << "rows show their text whatever the help switch says";
}

TEST_F (BrowserWindow, HoverTextsAreReadOncePerModificationTime)
{
    const auto kit = writePreset ("Kit", "First.");
    setWriteTimeMs (kit, 1'600'000'000'000);
    auto& b = makeBrowser();
    b.setOpen (true);
    const auto first = b.hoverRowText (kit);
    EXPECT_TRUE (first.endsWith ("First."));

    // Rewritten behind the browser's back with the same time: the cached text stays.
    writePreset ("Kit", "Second.");
    setWriteTimeMs (kit, 1'600'000'000'000);
    EXPECT_EQ (b.hoverRowText (kit), first);

    setWriteTimeMs (kit, 1'600'000'000'001);
    EXPECT_TRUE (b.hoverRowText (kit).endsWith ("Second."));

    b.rebuildLists();
    EXPECT_EQ (b.getPresetList().cachedHoverTexts(), 0u);
}

TEST_F (BrowserWindow, OpeningSelectsTheLoadedPresetInItsFolderAndClosingClearsTheSearch)
{
    writePreset ("Drums/Alpha");
    const auto kit = writePreset ("Drums/Kit", "Punchy.");
    writePreset ("Drums/Zeta");
    processor().setLoadedPreset (kit, "Kit");

    auto& b = makeBrowser();
    b.setOpen (true);
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()), inBank ("Drums"));
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 1);
    EXPECT_EQ (b.statusStrip().getInfo(), "Punchy.");
    EXPECT_EQ (b.getStepper().anchors().previous, inBank ("Drums/Alpha.VORNPreset").getFullPathName());
    EXPECT_EQ (b.getStepper().anchors().next, inBank ("Drums/Zeta.VORNPreset").getFullPathName());
    EXPECT_EQ (b.getStepper().anchors().scope, "walk");

    b.searchBox.setText ("kit", true);
    b.openSavePanel ({ vorn::OVBankBrowser::PanelMode::saveAs });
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
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "A", "C", "B" }));

    juce::StringArray loaded;
    b.onPresetLoaded = [&] (const juce::String& name) { loaded.add (name); };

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
    b.stepPreset (1);
    EXPECT_EQ (processor().getLoadedName(), "B");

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
    EXPECT_EQ (toasts.joinIntoString ("|"), "Favorites is empty. Pick a folder.");
}

TEST_F (BrowserWindow, StepsInTheSearchViewFindTheLoadedPresetByNameAfterAnOutsideMove)
{
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Kit 2");
    inBank ("Archive").createDirectory();
    ASSERT_TRUE (kit.moveFileTo (inBank ("Archive/Kit.VORNPreset")));
    auto& b = makeBrowser();
    b.setVisible (true);            // shown: the lists are not re-read before the step
    ASSERT_TRUE (passAndWait (b));
    b.searchBox.setText ("Kit", false);
    b.runSearch();
    ASSERT_EQ (b.currentView(), OVBankBrowser::View::search);
    ASSERT_EQ (b.getPresetList().all(), juce::Array<juce::File> ({ inBank ("Archive/Kit.VORNPreset"), inBank ("Drums/Kit 2.VORNPreset") }));
    processor().setLoadedPreset (kit, "Kit");
    b.setCurrentName ("Kit");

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
    b.noteOwnDelete (kit, "Kit");
    EXPECT_TRUE (bar->isMissing());
    EXPECT_EQ (processor().getLoadedFile(), juce::File());
    EXPECT_EQ (processor().getMissingLoadedPath(), kit);
}

TEST_F (BrowserWindow, TheFavoritesViewCarriesIntoTheNextBrowser)
{
    makeBrowser().showFavourites();
    destroyBrowser();
    EXPECT_TRUE (processor().isBrowserInFavourites());

    auto& next = makeBrowser();
    EXPECT_EQ (next.currentView(), OVBankBrowser::View::favourites);
    next.selectFolder (0);
    destroyBrowser();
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
    EXPECT_EQ (b.shownStatusText(), "Select a preset first; TAGS edits the tags of one preset.");
    EXPECT_EQ (editor->menusShown, 0);

    b.getPresetList().list().selectRow (1);
    b.tagsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (editor->menusShown, 1);
    EXPECT_EQ (editor->lastMenuComponent, &b.tagsButton);
    EXPECT_EQ (editor->lastMenuAnchor, juce::Point<int> (0, b.tagsButton.getHeight()));
    EXPECT_EQ (editor->lastMenu[0].text, "Kit - tags");

    // No editor above the browser: nothing at all.
    editor->removeChildComponent (&b);
    b.tagsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (editor->menusShown, 1);
}
