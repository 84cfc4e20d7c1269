// The browser's input in the real editor window on a private X server, driven by real presses,
// drags, clicks and keys: the long press, the click outside, drag and drop, both context menus
// and the keyboard. Time for the long press and the click guard runs on a hand-driven clock.

#include "browser/BrowserFixture.h"
#include "editor/PluginEditor.h"
#include "platform/Platform.h"
#include "support/ManualClock.h"
#include "support/XvfbSession.h"
#include "ui/Palette.h"

using namespace vorn;

namespace
{
    juce::Point<int> centreOf (juce::Component& c)
    {
        return c.localPointToGlobal (c.getLocalBounds().getCentre());
    }

    /** The screen point of a row of a list, at x in the list. */
    juce::Point<int> rowPoint (juce::ListBox& list, int row, int x = 80)
    {
        return list.localPointToGlobal (juce::Point<int> (x, row * list.getRowHeight() + list.getRowHeight() / 2));
    }

    /** A control of the editor that the browser does not cover: counts its clicks. */
    struct Probe : public juce::Component
    {
        int downs = 0;
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
    };

    /** Runs the message loop for a while, for checks that something did not happen. */
    void settle (int ms = 80)
    {
        TestSupport::pumpUntil ([] { return false; }, ms);
    }
}

class BrowserInputReal : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        Platform::setOpenFunction ([this] (const juce::String& what) { opened.add (what); return true; });
    }

    void TearDown() override
    {
        Platform::setOpenFunction ({});
        window.reset();
        BrowserTest::TearDown();
    }

    /** The editor on screen at x, with its browser open. */
    vorn::OVBankBrowser& openEditor (int screenX = 0)
    {
        window = std::make_unique<vorn::PluginEditor> (processor());
        window->setTopLeftPosition (screenX, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        EXPECT_TRUE (x().waitForWindow (*window));
        auto& b = *window->browser;
        b.setOpen (true);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing() && b.getOutsideCatcher().isVisible(); }));
        return b;
    }

    static TestSupport::XvfbSession& x() { return TestSupport::XvfbSession::shared(); }

    vorn::InlineMenu& menu() { return window->inlineMenu; }
    bool menuShowing() { return menu().isVisible() && menu().isShowingPages(); }
    juce::String menuHeader() { return menuShowing() ? menu().getPages()[0][0].text : juce::String(); }

    /** The screen point of the row with id on the menu's page. */
    juce::Point<int> menuRow (int id)
    {
        const auto& page = menu().getPages()[(size_t) menu().getPage()];
        int y = 4;
        for (const auto& item : page)
        {
            const int h = item.separator ? 7 : item.header ? 18 : 22;
            if (! item.separator && ! item.header && item.id == id)
                return menu().localPointToGlobal (juce::Point<int> (menu().getWidth() / 2, y + h / 2));
            y += h;
        }

        ADD_FAILURE() << "no row " << id << " in the menu";
        return {};
    }

    /** Right-clicks at a screen point and waits for the menu. */
    bool rightClick (juce::Point<int> p)
    {
        return x().click (p, 3) && TestSupport::pumpUntil ([&] { return menuShowing(); });
    }

    /** Clicks the menu's row id and waits for the menu to go. */
    bool choose (int id)
    {
        const auto p = menuRow (id);
        return x().click (p) && TestSupport::pumpUntil ([&] { return ! menu().isVisible() || menu().getPages().empty(); });
    }

    /** Chooses the menu's row id and waits for panel to show. */
    bool chooseOpens (int id, juce::Component& panel)
    {
        return choose (id) && TestSupport::pumpUntil ([&] { return panel.isVisible(); });
    }

    /** Presses a key and waits for panel to go. */
    static bool keyCloses (juce::Component& panel, const juce::String& key = "Escape")
    {
        x().pressKey (key);
        return TestSupport::pumpUntil ([&] { return ! panel.isVisible(); });
    }

    /** Presses a key (with modifiers) and waits for condition. */
    static bool keyLeadsTo (const juce::String& key, const std::function<bool()>& condition, bool shift = false, bool ctrl = false)
    {
        x().pressKey (key, shift, ctrl);
        return TestSupport::pumpUntil (condition);
    }

    static juce::String textOf (const vorn::OVBankBrowser& b) { return b.shownStatusText(); }

    /** A drag with the left button from one screen point to another; returns once the drag
        image window is gone again (the pointer belongs to it while it fades). */
    static bool dragAndDrop (juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        const auto windows = juce::Desktop::getInstance().getNumComponents();
        const bool dragged = x().drag (from, to, steps);
        return TestSupport::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windows; }) && dragged;
    }

    /** After a drag held by hand: waits for its image window to go. */
    static bool dragImageGone (int windows)
    {
        return TestSupport::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windows; });
    }

    std::unique_ptr<vorn::PluginEditor> window;
    juce::StringArray opened;
};

//==============================================================================
TEST_F (BrowserInputReal, HoldingAPresetOpensItsMenuAndTheReleaseClicksNothing)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    writePreset ("Drums/Tom");
    TestSupport::ManualClock clock (20000);
    auto& b = openEditor();
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);
    b.getPresetList().list().selectRow (1);      // selected, not loaded: the release would click it

    ASSERT_TRUE (x().moveMouse (rowPoint (b.getPresetList().list(), 1)));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (b.getPresetList().hold().isPending());
    clock.advance (999);
    settle();
    EXPECT_FALSE (menuShowing()) << "not before a full second";

    clock.advance (1);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menuShowing(); }));
    EXPECT_EQ (menuHeader(), "Snare");
    EXPECT_EQ (window->inlineMenu.getAnchor(), (rowPoint (b.getPresetList().list(), 1) - window->getScreenPosition()));

    ASSERT_TRUE (x().releaseButton (1));
    settle();
    EXPECT_TRUE (menuShowing()) << "the release does not choose a row of the menu";
    EXPECT_EQ (processor().getLoadedFile(), juce::File()) << "the release does not click the row";
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 1);

    // The menu the press opened works like the right-click menu.
    ASSERT_TRUE (choose (1));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Snare"; }));
    EXPECT_FALSE (b.isVisible()) << "Load preset loads and closes";
}

TEST_F (BrowserInputReal, AMoveOfMoreThanSixPixelsIsNoHold)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    TestSupport::ManualClock clock (20000);
    auto& b = openEditor();
    const auto favorites = rowPoint (b.getFolderList().list(), 0);

    // Six pixels away (Favorites cannot be dragged, so the press stays a press): the menu opens.
    ASSERT_TRUE (x().moveMouse (favorites));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (x().moveMouse (favorites + juce::Point<int> (6, 0)));
    clock.advance (1000);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menuShowing(); }));
    EXPECT_EQ (menuHeader(), "Favorites");
    ASSERT_TRUE (x().releaseButton (1));
    ASSERT_TRUE (keyCloses (menu()));

    // Seven pixels: no menu, however long the button stays down.
    ASSERT_TRUE (x().moveMouse (favorites));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (x().moveMouse (favorites + juce::Point<int> (7, 0)));
    EXPECT_FALSE (b.getFolderList().hold().isPending());
    clock.advance (5000);
    settle();
    EXPECT_FALSE (menu().isVisible());
    ASSERT_TRUE (x().releaseButton (1));

    // A press that became a drag of a preset (the list starts one after 4 pixels) is a drag, not
    // a hold: no menu opens under the dragged preset.
    b.selectFolder (0);
    ASSERT_EQ (b.getPresetList().size(), 1);
    const auto preset = rowPoint (b.getPresetList().list(), 0);
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    ASSERT_TRUE (x().moveMouse (preset));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (x().moveMouse (preset + juce::Point<int> (5, 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isDragAndDropActive(); }));
    EXPECT_TRUE (b.getPresetList().hold().isPending()) << "five pixels are within the hold's reach";
    clock.advance (1000);
    settle();
    EXPECT_FALSE (menu().isVisible());
    EXPECT_FALSE (b.getPresetList().hold().hasFired());
    ASSERT_TRUE (x().releaseButton (1));
    ASSERT_TRUE (dragImageGone (windows));

    // A press on the list's scroll bar is never timed.
    for (int i = 0; i < 30; ++i)
        inBank ("Folder " + juce::String (i)).createDirectory();
    ASSERT_TRUE (rereadLists (b));
    auto& scrollBar = b.getFolderList().list().getVerticalScrollBar();
    ASSERT_TRUE (scrollBar.isShowing());
    ASSERT_TRUE (x().moveMouse (centreOf (scrollBar)));
    ASSERT_TRUE (x().pressButton (1));
    EXPECT_FALSE (b.getFolderList().hold().isPending());
    ASSERT_TRUE (x().releaseButton (1));
}

TEST_F (BrowserInputReal, AClickOutsideClosesTheBrowserAndNothingElseWithinTheGuard)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Kit");
    TestSupport::ManualClock clock (20000);

    window = std::make_unique<vorn::PluginEditor> (processor());
    Probe probe;
    window->addAndMakeVisible (probe);
    probe.setBounds (20, 440, 60, 40);      // a control of the panel beside the browser
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (x().waitForWindow (*window));
    auto& b = *window->browser;
    ASSERT_FALSE (b.getBounds().intersects (probe.getBounds()));

    // Hidden browser: the catcher is out of the way.
    ASSERT_TRUE (x().click (centreOf (probe)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return probe.downs == 1; }));

    b.setOpen (true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));
    auto& children = window->getChildren();
    EXPECT_EQ (children.indexOf (&b.getOutsideCatcher()) + 1, children.indexOf (&b)) << "directly below the browser";
    EXPECT_EQ (b.getOutsideCatcher().getBounds(), window->getLocalBounds());

    // A click inside the browser is the browser's.
    ASSERT_TRUE (x().click (rowPoint (b.getPresetList().list(), 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Default"; }));
    EXPECT_TRUE (b.isVisible());

    // Outside: the browser closes and the control hears nothing, nor for 400 ms.
    ASSERT_TRUE (x().click (centreOf (probe)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));
    EXPECT_EQ (probe.downs, 1);
    clock.advance (399);
    ASSERT_TRUE (x().click (centreOf (probe)));
    settle();
    EXPECT_EQ (probe.downs, 1) << "a second click within the guard is swallowed";
    EXPECT_TRUE (b.getOutsideCatcher().isVisible());

    clock.advance (1);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getOutsideCatcher().isVisible(); }));
    ASSERT_TRUE (x().click (centreOf (probe)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return probe.downs == 2; }));

    // With a panel showing, a click outside is caught and does nothing: the panel stays.
    b.setOpen (true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing() && b.getOutsideCatcher().isVisible(); }));
    int cancelled = 0;
    b.getPanels().confirm ("Delete \"Kit\"?", [&] { ++cancelled; });
    ASSERT_TRUE (x().click (centreOf (probe)));
    settle();
    EXPECT_TRUE (b.isVisible());
    EXPECT_TRUE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (probe.downs, 2);
    EXPECT_EQ (cancelled, 0);
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));

    // With an inline menu open, clicks reach the menu (also outside the browser) and the browser stays.
    ASSERT_TRUE (rightClick (b.getPresetList().list().localPointToGlobal (juce::Point<int> (b.getPresetList().list().getWidth() - 10, 10))));
    const auto menuBox = menu().getScreenBounds();
    ASSERT_GT (menuBox.getRight(), b.getScreenBounds().getRight()) << "the menu reaches past the browser";
    const auto outsideBrowser = window->getLocalPoint (nullptr, juce::Point<int> (b.getScreenBounds().getRight() + 20, menuBox.getCentreY()));
    EXPECT_FALSE (b.getOutsideCatcher().hitTest (outsideBrowser.x, outsideBrowser.y)) << "the catcher lets the menu have its clicks";
    const auto showRow = menuRow (5);
    ASSERT_TRUE (x().click ({ b.getScreenBounds().getRight() + 20, showRow.y }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], root().getFullPathName());
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (probe.downs, 2);

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, TheBankBarArrowsStepWithTheBrowserOpenAlsoInSearch)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Kit A");
    writePreset ("Kit B");
    writePreset ("Pad");
    auto& b = openEditor();
    auto& editorBar = *window->bankBar;
    const auto left = editorBar.localPointToGlobal (editorBar.getLeftArrowArea().getCentre());
    const auto right = editorBar.localPointToGlobal (editorBar.getRightArrowArea().getCentre());
    ASSERT_FALSE (b.getScreenBounds().contains (left));
    ASSERT_FALSE (b.getScreenBounds().contains (right));

    // Stepping through the results of a search, with the browser open.
    ASSERT_TRUE (passAndWait (b));
    b.searchBox.setText ("kit", false);
    b.runSearch();
    b.getPresetList().list().updateContent();
    ASSERT_EQ (b.currentView(), OVBankBrowser::View::search);
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit A", "Kit B" }));
    b.loadRow (0, false);
    ASSERT_EQ (processor().getLoadedName(), "Kit A");

    ASSERT_TRUE (x().click (right));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit B"; }));
    EXPECT_TRUE (b.isVisible()) << "the arrow steps; it does not close the browser";
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::search);
    EXPECT_EQ (editorBar.getPresetName(), "Kit B");

    ASSERT_TRUE (x().click (left));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit A"; }));
    EXPECT_TRUE (b.isVisible());

    // The name between the arrows is still outside the browser: a click there closes it.
    ASSERT_TRUE (x().click (editorBar.localPointToGlobal (editorBar.getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));
    EXPECT_EQ (processor().getLoadedName(), "Kit A");

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, DragsOfPresetsAndFoldersOntoFolderRowsFavoritesAndSearch)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    writePreset ("Keys/Piano");
    auto& b = openEditor();
    ASSERT_EQ (b.getFolderList().size(), 3);     // root, Drums, Keys
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);

    // Over Search the row is drawn, and the drop is refused.
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    ASSERT_TRUE (x().moveMouse (rowPoint (b.getPresetList().list(), 0)));
    ASSERT_TRUE (x().pressButton (1));
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE (x().moveMouse (rowPoint (b.getPresetList().list(), 0) + (rowPoint (b.getFolderList().list(), 1) - rowPoint (b.getPresetList().list(), 0)) * step / 6));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().dropRow() == 1; }));
    ASSERT_TRUE (x().releaseButton (1));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().dropRow() == -1; }));
    ASSERT_TRUE (dragImageGone (windows));
    EXPECT_EQ (textOf (b), "Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
    EXPECT_TRUE (kit.existsAsFile());

    // On Favorites: starred where it is.
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getPresetList().list(), 0), rowPoint (b.getFolderList().list(), 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return PresetStore::isFavourite (kit); }));
    EXPECT_EQ (textOf (b), "\"Kit\" is now a favorite; the file did not move.");
    EXPECT_TRUE (kit.existsAsFile());

    // On a folder row: moved there, its star with it.
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getPresetList().list(), 0), rowPoint (b.getFolderList().list(), 4)));
    const auto movedKit = inBank ("Keys/Kit.VORNPreset");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return movedKit.existsAsFile(); }));
    EXPECT_FALSE (kit.exists());
    EXPECT_TRUE (PresetStore::isFavourite (movedKit));
    EXPECT_EQ (textOf (b), "Moved \"Kit\" to \"Keys\".");

    // A folder onto Favorites is refused; onto another folder it moves with everything in it.
    ASSERT_TRUE (rereadLists (b));
    const auto drumsRow = 2 + b.getFolderList().indexOf (inBank ("Drums").getFullPathName());
    const auto keysRow = 2 + b.getFolderList().indexOf (inBank ("Keys").getFullPathName());
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getFolderList().list(), keysRow), rowPoint (b.getFolderList().list(), 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return textOf (b) == "Folders cannot be favorites. Star the presets inside it instead."; }));
    EXPECT_TRUE (inBank ("Keys").isDirectory());

    ASSERT_TRUE (dragAndDrop (rowPoint (b.getFolderList().list(), keysRow), rowPoint (b.getFolderList().list(), drumsRow)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return inBank ("Drums/Keys/Piano.VORNPreset").existsAsFile(); }));
    EXPECT_FALSE (inBank ("Keys").exists());
    EXPECT_TRUE (PresetStore::isFavourite (inBank ("Drums/Keys/Kit.VORNPreset"))) << "the star followed the folder";
    EXPECT_EQ (textOf (b), "Moved folder \"Keys\" to \"Drums\", with everything in it.");

    // The bank root's row takes drops too ("the top of the bank").
    ASSERT_TRUE (rereadLists (b));
    const auto innerRow = 2 + b.getFolderList().indexOf (inBank ("Drums/Keys").getFullPathName());
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getFolderList().list(), innerRow), rowPoint (b.getFolderList().list(), 2)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return inBank ("Keys/Piano.VORNPreset").existsAsFile(); }));
    EXPECT_EQ (textOf (b), "Moved folder \"Keys\" to the top of the bank, with everything in it.");

    // Below the last row: refused by the move.
    b.rebuildLists();
    b.selectFolder (1);
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Snare" }));
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getPresetList().list(), 0), b.getFolderList().list().localPointToGlobal (juce::Point<int> (40, b.getFolderList().list().getHeight() - 6))));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return textOf (b) == "That folder is no longer in the bank. Nothing was moved."; }));
    EXPECT_TRUE (inBank ("Drums/Snare.VORNPreset").existsAsFile());

    // The startup Default stays in the bank root, but can be starred.
    b.selectFolder (0);
    ASSERT_EQ (b.getPresetList().at (0), PresetStore::defaultPresetFile());
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getPresetList().list(), 0), rowPoint (b.getFolderList().list(), drumsRow)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return textOf (b) == "\"Default\" is the startup preset and stays in the bank root. Nothing was moved."; }));
    ASSERT_TRUE (dragAndDrop (rowPoint (b.getPresetList().list(), 0), rowPoint (b.getFolderList().list(), 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return PresetStore::isFavourite (PresetStore::defaultPresetFile()); }));
    EXPECT_TRUE (PresetStore::defaultPresetFile().existsAsFile());

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, EveryActionOfThePresetMenu)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit", "Punchy.", { "drums" });
    writePreset ("Drums/Snare", "Crack.");
    auto& b = openEditor();
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);
    const auto drums = inBank ("Drums");

    auto onSnare = [&] { return rightClick (rowPoint (b.getPresetList().list(), 1)); };

    // Save here... opens SAVE AS into the folder shown.
    ASSERT_TRUE (onSnare());
    EXPECT_EQ (menuHeader(), "Snare");
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 1) << "the right-click selected the row";
    EXPECT_EQ (processor().getLoadedFile(), juce::File()) << "and loaded nothing";
    ASSERT_TRUE (chooseOpens (2, b.getPanels().savePanel()));
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME");
    EXPECT_TRUE (b.getPanels().savePanel().nameField.getText().isEmpty());
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Rename...
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (chooseOpens (3, b.getPanels().savePanel()));
    EXPECT_TRUE (b.getPanels().isRenamingPreset());
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Snare");
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Edit description and tags...
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (chooseOpens (7, b.getPanels().savePanel()));
    EXPECT_TRUE (b.getPanels().isEditingMetadata());
    EXPECT_TRUE (b.getPanels().savePanel().nameField.isReadOnly());
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), "Crack.");
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Tags: the tag menu of that preset, where the file menu opened.
    ASSERT_TRUE (onSnare());
    const auto fileMenuAt = menu().getPosition();
    ASSERT_TRUE (x().click (menuRow (8)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menuHeader() == "Snare - tags"; }));
    EXPECT_EQ (menu().getPosition().y, fileMenuAt.y);
    ASSERT_TRUE (keyCloses (menu()));

    // Delete asks first.
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (chooseOpens (4, b.getPanels().confirmation()));
    EXPECT_EQ (b.getPanels().confirmation().question, "Delete \"Snare\"?");
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));
    EXPECT_TRUE (inBank ("Drums/Snare.VORNPreset").existsAsFile());

    // Save these settings as the startup default.
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (choose (6));
    EXPECT_EQ (textOf (b), "Saved as the startup default (in the bank root); every new insert of Vorn starts here. Save over it again to change it.");

    // Show in the file manager: the preset's folder; from the empty area, the folder shown.
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (choose (5));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], drums.getFullPathName());
    ASSERT_TRUE (rightClick (b.getPresetList().list().localPointToGlobal (juce::Point<int> (80, b.getPresetList().list().getHeight() - 8))));
    EXPECT_EQ (menuHeader(), "Drums");
    EXPECT_FALSE (menu().getPages()[0][1].enabled) << "Load preset needs a preset";
    ASSERT_TRUE (choose (5));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 2; }));
    EXPECT_EQ (opened[1], drums.getFullPathName());

    // Load preset loads and closes.
    ASSERT_TRUE (onSnare());
    ASSERT_TRUE (choose (1));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Snare"; }));
    EXPECT_FALSE (b.isVisible());

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, EveryActionOfTheFolderMenu)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    writePreset ("Keys/Piano");
    auto& b = openEditor();
    ASSERT_EQ (b.getFolderList().size(), 3);

    // Favorites and Search: only the bank in the file manager.
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 0)));
    EXPECT_EQ (menuHeader(), "Favorites");
    ASSERT_TRUE (choose (4));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], root().getFullPathName());
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 1)));
    EXPECT_EQ (menuHeader(), "Search");
    ASSERT_TRUE (keyCloses (menu()));

    // A right-click on a folder selects it first: New folder... goes inside it.
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 4)));
    EXPECT_EQ (menuHeader(), "Keys");
    EXPECT_EQ (b.getFolderList().selectedIndex(), 2);
    ASSERT_TRUE (chooseOpens (1, b.getPanels().savePanel()));
    EXPECT_TRUE (b.getPanels().isFolderForm());
    EXPECT_EQ (b.getPanels().newFolderParent(), inBank ("Keys").getFullPathName());
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Rename folder...
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 3)));
    EXPECT_EQ (menuHeader(), "Drums");
    ASSERT_TRUE (chooseOpens (2, b.getPanels().savePanel()));
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "RENAME FOLDER");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Drums");
    EXPECT_EQ (b.getPanels().folderRenamed(), inBank ("Drums").getFullPathName());
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Delete folder (2 presets)... asks first.
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 3)));
    ASSERT_EQ (menu().getPages()[0][3].text, "Delete folder (2 presets)...");
    ASSERT_TRUE (chooseOpens (3, b.getPanels().confirmation()));
    EXPECT_TRUE (b.getPanels().confirmation().question.startsWith ("Move the folder \"Drums\" to the Trash?"));
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));
    EXPECT_TRUE (inBank ("Drums").isDirectory());

    // Show in the file manager: that folder.
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 3)));
    ASSERT_TRUE (choose (4));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 2; }));
    EXPECT_EQ (opened[1], inBank ("Drums").getFullPathName());

    // The bank root: no Rename or Delete, and its header is the bank's.
    ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), 2)));
    EXPECT_EQ (menuHeader(), "Preset bank");
    EXPECT_EQ (menu().getPages()[0].size(), 4u);
    ASSERT_TRUE (chooseOpens (1, b.getPanels().savePanel()));
    EXPECT_EQ (b.getPanels().newFolderParent(), root().getFullPathName());
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, KeysMoveThroughTheListsTheSearchFieldAndThePanels)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    writePreset ("Keys/Piano");
    auto& b = openEditor();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPresetList().list().hasKeyboardFocus (true); }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getIndex() != nullptr; }));

    // Left: to the folder list, on the view's row; Down: the next folder; Right: its first preset, loaded.
    x().pressKey ("Left");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().list().hasKeyboardFocus (true); }));
    EXPECT_TRUE (b.folderListUsedLast());
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), 2);
    EXPECT_EQ (b.getPresetList().list().getNumSelectedRows(), 0);
    x().pressKey ("Down");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().selectedIndex() == 1; }));
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit", "Snare" }));
    x().pressKey ("Right");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit"; }));
    EXPECT_TRUE (b.getPresetList().list().hasKeyboardFocus (true));
    EXPECT_FALSE (b.folderListUsedLast());

    // Down and Up move through the presets and load each; Up on the first row stays in a folder view.
    x().pressKey ("Down");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Snare"; }));
    x().pressKey ("Up");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit"; }));
    x().pressKey ("Up");
    settle();
    EXPECT_TRUE (b.getPresetList().list().hasKeyboardFocus (true));

    // Ctrl+S: SAVE of the loaded preset; Escape closes only the panel. Ctrl+Shift+S: SAVE AS.
    x().pressKey ("s", false, true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isVisible(); }));
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME (fixed - a different name is SAVE AS or RENAME)");
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));
    EXPECT_TRUE (b.isVisible());
    b.getPresetList().list().grabKeyboardFocus();
    x().pressKey ("s", true, true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isVisible() && b.getPanels().savePanel().nameLabel.getText() == "NAME"; }));
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // Delete in the folder list asks to delete the folder; Escape runs the confirmation's cancel.
    b.getPresetList().list().grabKeyboardFocus();
    x().pressKey ("Left");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().list().hasKeyboardFocus (true); }));
    x().pressKey ("Delete");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().confirmation().isVisible(); }));
    EXPECT_TRUE (b.getPanels().confirmation().question.startsWith ("Move the folder \"Drums\" to the Trash?"));
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));
    EXPECT_TRUE (b.isVisible());

    // The search field: typing searches, Down goes to the results, Up on the first comes back.
    ASSERT_TRUE (x().click (centreOf (b.searchBox)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.searchBox.hasKeyboardFocus (true); }));
    x().pressKey ("p");
    x().pressKey ("i");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.currentView() == OVBankBrowser::View::search && b.getPresetList().size() == 1; }));
    x().pressKey ("Down");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPresetList().list().hasKeyboardFocus (true); }));
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 0);
    x().pressKey ("Up");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.searchBox.hasKeyboardFocus (true); }));
    x().pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPresetList().list().hasKeyboardFocus (true); }));

    // Return in the results loads and closes.
    x().pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));
    EXPECT_EQ (processor().getLoadedName(), "Piano");

    // Escape in the search field: the first clears it, the second closes the browser.
    b.setOpen (true);
    ASSERT_TRUE (x().click (centreOf (b.searchBox)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.searchBox.hasKeyboardFocus (true); }));
    x().pressKey ("k");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.currentView() == OVBankBrowser::View::search; }));
    x().pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.searchBox.getText().isEmpty() && b.currentView() == OVBankBrowser::View::folder; }));
    EXPECT_TRUE (b.isVisible());
    ASSERT_TRUE (keyCloses (b));

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, KeysInsideThePanelsGoNowhereElse)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    auto& b = openEditor();
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);
    b.getPresetList().list().selectRow (0);
    b.getPresetList().list().grabKeyboardFocus();
    auto focused = [] (juce::Component& c) { return [&c] { return c.hasKeyboardFocus (false); }; };

    // Backspace asks to delete the preset. While the question shows, no other key reaches the
    // lists or the host: Ctrl+S opens no save panel, Delete asks nothing new, Down moves nothing.
    ASSERT_TRUE (keyLeadsTo ("BackSpace", [&] { return b.getPanels().confirmation().isVisible(); }));
    EXPECT_EQ (b.getPanels().confirmation().question, "Delete \"Kit\"?");
    EXPECT_TRUE (b.keyStateChanged (true)) << "key state changes stay in the browser too";
    x().pressKey ("s", false, true);
    x().pressKey ("Delete");
    x().pressKey ("Down");
    settle();
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 0);
    EXPECT_EQ (processor().getLoadedFile(), juce::File());

    // Tab and Shift+Tab go round the two buttons; Return runs OK whichever has the focus.
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().confirmation().okButton)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().confirmation().cancelButton)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().confirmation().okButton)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().confirmation().cancelButton), true));
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation(), "Return"));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! kit.exists(); }));
    EXPECT_EQ (textOf (b), "Deleted (moved to the Trash).");
    EXPECT_FALSE (b.keyStateChanged (true));

    // SAVE AS: Shift+Tab from the name goes round backwards to CANCEL, Tab forwards to the name.
    b.getPresetList().list().grabKeyboardFocus();
    ASSERT_TRUE (keyLeadsTo ("s", [&] { return b.getPanels().savePanel().isVisible(); }, true, true));
    ASSERT_TRUE (TestSupport::pumpUntil (focused (b.getPanels().savePanel().nameField)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().cancelButton), true));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().okButton), true));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().tagsField), true));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().okButton)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().cancelButton)));
    ASSERT_TRUE (keyLeadsTo ("Tab", focused (b.getPanels().savePanel().nameField)));
    x().pressKey ("Delete");
    settle();
    EXPECT_FALSE (b.getPanels().confirmation().isVisible()) << "Delete in the panel asks nothing";
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));
    EXPECT_TRUE (b.isVisible()) << "Escape closed only the panel";

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, TheRestOfTheKeyMap)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    inBank ("Empty").createDirectory();
    auto& b = openEditor();
    ASSERT_EQ (b.getFolderList().size(), 3);     // root, Drums, Empty
    auto focused = [] (juce::Component& c) { return [&c] { return c.hasKeyboardFocus (true); }; };

    // In the folder list, Up onto Search changes nothing, Up onto Favorites shows them.
    b.getPresetList().list().grabKeyboardFocus();
    ASSERT_TRUE (keyLeadsTo ("Left", focused (b.getFolderList().list())));
    ASSERT_EQ (b.getFolderList().list().getSelectedRow(), 2);
    ASSERT_TRUE (keyLeadsTo ("Up", [&] { return b.getFolderList().list().getSelectedRow() == 1; }));
    settle();
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);
    ASSERT_TRUE (keyLeadsTo ("Up", [&] { return b.currentView() == OVBankBrowser::View::favourites; }));

    // Return in the folder list: to the presets, the first one loaded.
    ASSERT_TRUE (keyLeadsTo ("Down", [&] { return b.getFolderList().list().getSelectedRow() == 1; }));
    ASSERT_TRUE (keyLeadsTo ("Down", [&] { return b.getFolderList().list().getSelectedRow() == 2 && b.currentView() == OVBankBrowser::View::folder; }));
    ASSERT_TRUE (keyLeadsTo ("Down", [&] { return b.getFolderList().selectedIndex() == 1; }));
    ASSERT_TRUE (keyLeadsTo ("Return", [&] { return processor().getLoadedName() == "Kit"; }));
    EXPECT_TRUE (b.getPresetList().list().hasKeyboardFocus (true));
    EXPECT_TRUE (b.isVisible()) << "from the folder list Return loads without closing";

    // Ctrl+Alt+S is not the browser's.
    x().setKeyDown ("Alt_L", true);
    x().pressKey ("s", false, true);
    x().setKeyDown ("Alt_L", false);
    settle();
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());

    // Return with no preset selected is taken and loads nothing.
    b.getPresetList().list().deselectAllRows();
    x().pressKey ("Return");
    settle();
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (processor().getLoadedName(), "Kit");

    // Delete in an empty preset list asks about the folder.
    ASSERT_TRUE (keyLeadsTo ("Left", focused (b.getFolderList().list())));
    ASSERT_TRUE (keyLeadsTo ("Down", [&] { return b.getFolderList().selectedIndex() == 2 && b.getPresetList().isEmpty(); }));
    ASSERT_TRUE (keyLeadsTo ("Right", focused (b.getPresetList().list())));
    ASSERT_TRUE (keyLeadsTo ("Delete", [&] { return b.getPanels().confirmation().isVisible(); }));
    EXPECT_EQ (b.getPanels().confirmation().question, "Move the folder \"Empty\" to the Trash?\n\nIt is empty.");
    ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));

    // Up in an empty Search list goes back to the search field.
    ASSERT_TRUE (x().click (centreOf (b.searchBox)));
    ASSERT_TRUE (TestSupport::pumpUntil (focused (b.searchBox)));
    x().pressKey ("q");
    ASSERT_TRUE (keyLeadsTo ("z", [&] { return b.currentView() == OVBankBrowser::View::search && b.getPresetList().isEmpty(); }));
    ASSERT_TRUE (keyLeadsTo ("Down", focused (b.getPresetList().list())));
    ASSERT_TRUE (keyLeadsTo ("Up", focused (b.searchBox)));

    // Hidden, the browser takes no key at all.
    ASSERT_TRUE (keyLeadsTo ("Escape", [&] { return b.searchBox.isEmpty() && b.currentView() == OVBankBrowser::View::folder; }));
    b.setOpen (false);
    for (const auto& key : { juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::deleteKey),
                             juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0), juce::KeyPress (juce::KeyPress::returnKey) })
    {
        EXPECT_FALSE (b.getKeys().handleKey (key, &b.getPresetList().list())) << key.getTextDescription();
        EXPECT_FALSE (b.getKeys().handleKey (key, nullptr)) << key.getTextDescription();
    }
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_FALSE (b.keyStateChanged (true));

    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, ListsRebuiltUnderAHeldPressAndUnderAnOpenMenu)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    for (auto name : { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" })
        writePreset (juce::String ("Drums/") + name);
    writePreset ("Keys/Piano");
    TestSupport::ManualClock clock (20000);
    auto& b = openEditor();
    b.selectFolder (1);
    b.getFolderList().list().selectRow (3);

    // A press held on row 8 while the bank shrinks under it (the list's own component for a row
    // deleted under a held press is shown without a display, in BrowserInputTest).
    ASSERT_TRUE (x().moveMouse (rowPoint (b.getPresetList().list(), 8)));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (b.getPresetList().hold().isPending());
    for (auto name : { "E", "F", "G", "H", "I", "J" })
        ASSERT_TRUE (inBank ("Drums/" + juce::String (name) + ".VORNPreset").deleteFile());
    b.rebuildLists();
    ASSERT_EQ (b.getPresetList().size(), 4);
    clock.advance (1000);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menuShowing(); }));
    EXPECT_EQ (menuHeader(), "Drums") << "the row is gone: the list's own menu";
    ASSERT_TRUE (x().releaseButton (1));
    ASSERT_TRUE (keyCloses (menu()));

    // A menu open on C while A vanishes: Rename still takes C, at its new row.
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "A", "B", "C", "D" }));
    ASSERT_TRUE (rightClick (rowPoint (b.getPresetList().list(), 2)));
    ASSERT_TRUE (inBank ("Drums/A.VORNPreset").deleteFile());
    b.rebuildLists();
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "B", "C", "D" }));
    ASSERT_TRUE (choose (3));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isVisible(); }));
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "C");
    ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));

    // The preset itself vanishes while its menu is open: each action says so and does nothing
    // (the file menu's rebuild put it off the list, or the pick does).
    struct Case { int id; const char* message; bool rebuild; };
    for (const auto& c : { Case { 4, "Moved or vanished; nothing deleted.", true }, Case { 3, "Moved or vanished; nothing renamed.", true },
                           Case { 7, "Moved or vanished; nothing changed.", true }, Case { 1, "Moved or vanished; nothing loaded.", true },
                           Case { 5, "Moved or vanished; nothing shown.", false }, Case { 8, "Moved or vanished; nothing changed.", false } })
    {
        writePreset ("Drums/C");
        b.rebuildLists();
        ASSERT_TRUE (rightClick (rowPoint (b.getPresetList().list(), 1)));
        ASSERT_EQ (menuHeader(), "C");
        ASSERT_TRUE (inBank ("Drums/C.VORNPreset").deleteFile());
        if (c.rebuild)
            b.rebuildLists();
        ASSERT_TRUE (choose (c.id));
        EXPECT_EQ (textOf (b), c.message) << c.id;
        EXPECT_FALSE (menu().isVisible()) << c.id;
        EXPECT_FALSE (b.getPanels().savePanel().isVisible());
        EXPECT_FALSE (b.getPanels().confirmation().isVisible());
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "B", "D" })) << "taken off the list at once";
    }
    EXPECT_TRUE (opened.isEmpty());

    // A folder menu stays with its folder when a rebuild moves its row.
    ASSERT_TRUE (rereadLists (b));
    auto rowOf = [&] (const juce::String& folder) { return 2 + b.getFolderList().indexOf (inBank (folder).getFullPathName()); };
    const auto keysRow = rowOf ("Keys");
    for (int id : { 2, 3 })
    {
        ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), keysRow)));
        ASSERT_EQ (menuHeader(), "Keys");
        ASSERT_TRUE (inBank ("Bass").createDirectory());
        ASSERT_TRUE (rereadLists (b));
        ASSERT_EQ (rowOf ("Keys"), keysRow + 1);
        if (id == 2)
        {
            ASSERT_TRUE (chooseOpens (2, b.getPanels().savePanel()));
            EXPECT_EQ (b.getPanels().folderRenamed(), inBank ("Keys").getFullPathName());
            EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Keys");
            ASSERT_TRUE (keyCloses (b.getPanels().savePanel()));
        }
        else
        {
            ASSERT_TRUE (chooseOpens (3, b.getPanels().confirmation()));
            EXPECT_TRUE (b.getPanels().confirmation().question.startsWith ("Move the folder \"Keys\" to the Trash?"));
            ASSERT_TRUE (keyCloses (b.getPanels().confirmation()));
        }
        ASSERT_TRUE (inBank ("Bass").deleteRecursively());
        ASSERT_TRUE (rereadLists (b));
    }

    // A folder that vanishes while its menu is open: each action says so and does nothing.
    struct FolderCase { int id; const char* consequence; };
    int n = 0;
    for (const auto& c : { FolderCase { 1, "Nothing was created." }, FolderCase { 2, "Nothing was renamed." },
                           FolderCase { 3, "Nothing was deleted." }, FolderCase { 4, "Nothing was shown." } })
    {
        const auto name = "Gone " + juce::String (++n);
        ASSERT_TRUE (inBank (name).createDirectory());
        ASSERT_TRUE (rereadLists (b));
        ASSERT_TRUE (rightClick (rowPoint (b.getFolderList().list(), rowOf (name))));
        ASSERT_EQ (menuHeader(), name);
        ASSERT_TRUE (inBank (name).deleteRecursively());
        ASSERT_TRUE (choose (c.id));
        EXPECT_EQ (textOf (b), "The folder \"" + name + "\" is gone (renamed, moved or deleted outside Vorn). " + c.consequence);
        EXPECT_FALSE (b.getPanels().savePanel().isVisible()) << c.id;
        EXPECT_FALSE (b.getPanels().confirmation().isVisible()) << c.id;
        EXPECT_LT (b.getFolderList().indexOf (inBank (name).getFullPathName()), 0) << "taken off the list at once";
    }
    EXPECT_TRUE (opened.isEmpty());

    // A press held on the folder list while folders go: past the last row, the list's own menu.
    const auto lastRow = b.getFolderList().model().getNumRows() - 1;
    ASSERT_TRUE (x().moveMouse (rowPoint (b.getFolderList().list(), lastRow)));
    ASSERT_TRUE (x().pressButton (1));
    ASSERT_TRUE (b.getFolderList().hold().isPending());
    ASSERT_TRUE (inBank ("Keys").deleteRecursively());
    ASSERT_TRUE (rereadLists (b));
    clock.advance (1000);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menuShowing(); }));
    EXPECT_EQ (menuHeader(), "Preset bank");
    ASSERT_TRUE (x().releaseButton (1));
    ASSERT_TRUE (keyCloses (menu()));

    window->removeFromDesktop();
}

namespace
{
    /** A window of something else in the same process that drags a text, as another plug-in or
        the host could. */
    struct ForeignSource : public juce::Component,
                           public juce::DragAndDropContainer
    {
        juce::String description;
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (! isDragAndDropActive() && e.getDistanceFromDragStart() > 4)
                startDragging (description, this, juce::ScaledImage(), true);
        }
    };
}

TEST_F (BrowserInputReal, DragsFromAnotherWindowAreTakenOnlyFromInsideTheBank)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Kit");
    writePreset ("Keys/Piano");
    auto& b = openEditor();

    // A second instance's editor beside the first, its browser open on Drums.
    TestHost secondHost;
    vorn::PluginEditor second (secondHost.processor());
    second.setTopLeftPosition (window->getWidth() + 20, 0);
    second.addToDesktop (0);
    second.setVisible (true);
    ASSERT_TRUE (x().waitForWindow (second));
    auto& other = *second.browser;
    other.setOpen (true);
    other.selectFolder (1);
    ASSERT_EQ (namesOf (other.getPresetList().all()), juce::StringArray ({ "Kit" }));

    ForeignSource source;
    source.setBounds (0, 600, 200, 120);
    source.addToDesktop (0);
    source.setVisible (true);
    ASSERT_TRUE (x().waitForWindow (source));

    // Its preset dropped on this instance's Keys row moves in the shared bank.
    const auto keysRow = 2 + b.getFolderList().indexOf (inBank ("Keys").getFullPathName());
    ASSERT_TRUE (dragAndDrop (rowPoint (other.getPresetList().list(), 0), rowPoint (b.getFolderList().list(), keysRow), 12));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return inBank ("Keys/Kit.VORNPreset").existsAsFile(); }));
    EXPECT_EQ (textOf (b), "Moved \"Kit\" to \"Keys\".");

    // A preset or folder path from outside the bank is not taken at all: no highlight, no message.
    const auto outside = root().getParentDirectory().getChildFile ("Elsewhere");
    const auto stray = outside.getChildFile ("Stray.VORNPreset");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (stray.replaceWithText ("x"));


    const auto windows = juce::Desktop::getInstance().getNumComponents();
    for (const auto& description : { stray.getFullPathName(), "VORNFOLDER:" + outside.getFullPathName() })
    {
        source.description = description;
        const auto before = textOf (b);
        ASSERT_TRUE (x().moveMouse (centreOf (source)));
        ASSERT_TRUE (x().pressButton (1));
        const auto from = centreOf (source);
        const auto to = rowPoint (b.getFolderList().list(), keysRow);
        for (int step = 1; step <= 8; ++step)
            ASSERT_TRUE (x().moveMouse (from + (to - from) * step / 8));
        ASSERT_TRUE (source.isDragAndDropActive());
        settle();
        EXPECT_EQ (b.getFolderList().dropRow(), -1) << description;
        ASSERT_TRUE (x().releaseButton (1));
        ASSERT_TRUE (dragImageGone (windows));
        EXPECT_EQ (textOf (b), before) << description;
    }

    EXPECT_TRUE (stray.existsAsFile());
    EXPECT_FALSE (inBank ("Keys/Stray.VORNPreset").exists());
    EXPECT_FALSE (inBank ("Keys/Elsewhere").exists());

    // A drag of this bank's preset from that foreign window is taken.
    source.description = inBank ("Keys/Kit.VORNPreset").getFullPathName();
    ASSERT_TRUE (dragAndDrop (centreOf (source), rowPoint (b.getFolderList().list(), 0), 12));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return PresetStore::isFavourite (inBank ("Keys/Kit.VORNPreset")); }));

    source.removeFromDesktop();
    second.removeFromDesktop();
    window->removeFromDesktop();
}

TEST_F (BrowserInputReal, PictureOfThePresetMenu)
{
    ASSERT_TRUE (x().isRunning()) << x().getError();
    writePreset ("Drums/Crunchy Kit", "Tight and punchy: 12 bits at 26 kHz. Best on drum busses.", { "drums", "punchy" });
    writePreset ("Drums/Snare Crush", "Crushed snare with a short hold.", { "drums" });
    writePreset ("Drums/Tape Hats", "Soft hats, a little grit.", { "drums", "warm" });
    writePreset ("Drums/Acoustic/Room Kit", "A live room, gently reduced.");
    writePreset ("Keys/Lofi Keys", "Warm and wobbly keys for late nights.", { "lofi", "warm" });
    writePreset ("Bass/Sub Grit", "Sub bass with the M.93's grit.", { "bass" });
    juce::String error;
    PresetStore::toggleFavourite (inBank ("Drums/Crunchy Kit.VORNPreset"), error);

    auto& b = openEditor();
    const auto drums = b.getFolderList().indexOf (inBank ("Drums").getFullPathName());
    b.selectFolder (drums);
    b.getFolderList().list().selectRow (drums + 2);
    ASSERT_TRUE (rightClick (rowPoint (b.getPresetList().list(), 1, 140)));
    ASSERT_EQ (menuHeader(), "Snare Crush");
    ASSERT_TRUE (x().moveMouse (menuRow (3)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu().getHoveredRow() == 4; }));

    // Once the server shows what the menu paints, the picture is taken from the screen.
    const juce::Rectangle<int> area (window->getScreenPosition(), window->getScreenPosition() + juce::Point<int> (window->getWidth(), window->getHeight()));
    const auto box = menu().getBoundsInParent();
    juce::Image shot;
    ASSERT_TRUE (TestSupport::pumpUntil ([&]
    {
        const auto expected = window->createComponentSnapshot (box, true, 1.0f);
        shot = x().grabScreen (area);
        double difference = 0.0;
        for (int py = 0; py < box.getHeight(); ++py)
            for (int px = 0; px < box.getWidth(); ++px)
                difference += std::abs (shot.getPixelAt (box.getX() + px, box.getY() + py).getBrightness()
                                        - expected.getPixelAt (px, py).getBrightness());
        const auto hovered = shot.getPixelAt (box.getX() + 6, window->getLocalPoint (nullptr, menuRow (3)).y);
        return difference / (double) (box.getWidth() * box.getHeight()) < 0.01 && hovered != vorn::palette().menuFill;
    }, 10000));

    EXPECT_EQ (shot.getPixelAt (box.getRight() - 12, box.getBottom() - 5), vorn::palette().menuFill);

    const auto dir = juce::SystemStats::getEnvironmentVariable ("VORN_SCREENSHOT_DIR", VORN_BINARY_DIR "/docs");
    const auto file = juce::File (dir).getChildFile ("browser-menu.png");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    window->removeFromDesktop();
}
