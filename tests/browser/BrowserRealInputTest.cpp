#include "browser/BrowserFixture.h"
#include "support/IsolatedHome.h"
#include "support/ManualClock.h"
#include "support/XvfbSession.h"

using namespace vorn;

/** The browser driven as a person drives it: a real window on a private X server, real clicks
    on the bank bar and the buttons, real keys typed into the panel. */
using BrowserRealInput = BrowserTest;

TEST_F (BrowserRealInput, OpenTypeCancelWithEscapeConfirmWithEnterAndClose)
{
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();

    writePreset ("Kit", "Punchy.");
    auto& b = makeBrowser (720, 405);
    bar->onNameClicked = [&] { b.setOpen (! b.isVisible()); };

    juce::StringArray saved;
    b.saveAsButton.onClick = [&]
    {
        vorn::OVBankBrowser::PanelSetup setup (vorn::OVBankBrowser::PanelMode::saveAs);
        setup.onOk = [&]
        {
            saved.add (b.getPanels().savePanel().nameField.getText());
            b.closeSavePanel();
        };
        b.openSavePanel (setup);
    };

    editor->setTopLeftPosition (100, 100);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (x.waitForWindow (*editor));

    auto screen = [] (juce::Component& c) { return c.localPointToGlobal (c.getLocalBounds().getCentre()); };

    // Open from the bank bar's name.
    ASSERT_TRUE (x.click (bar->localPointToGlobal (bar->getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return b.getPresetList().list().hasKeyboardFocus (true); }));

    // SAVE AS opens the panel with the keyboard in the name field.
    ASSERT_TRUE (x.click (screen (b.saveAsButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isShowing(); }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    EXPECT_TRUE (b.getPanels().backdrop().isVisible());

    x.pressKey ("k", true);
    x.pressKey ("i");
    x.pressKey ("t");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.getText() == "Kit"; }));

    // Escape closes the panel and nothing else.
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().savePanel().isVisible(); }));
    EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (b.getPanels().backdrop().isVisible());
    EXPECT_TRUE (saved.isEmpty());

    // Again, and Enter confirms.
    ASSERT_TRUE (x.click (screen (b.saveAsButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "") << "SAVE AS starts from an empty name";
    x.pressKey ("p", true);
    x.pressKey ("a");
    x.pressKey ("d");
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().descriptionField.hasKeyboardFocus (false); }));
    x.pressKey ("w");
    x.pressKey ("Return");                  // a new line in the description, not OK
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().tagsField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), "w\n");
    EXPECT_TRUE (saved.isEmpty());
    x.pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return saved.size() == 1; }));
    EXPECT_EQ (saved[0], "Pad");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());

    // A confirmation: Escape cancels, Enter confirms.
    int trashed = 0;
    b.getPanels().confirm ("Move \"Kit\" to the Trash?", [&] { ++trashed; });
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().confirmation().isVisible(); }));
    b.getPanels().confirm ("Move \"Kit\" to the Trash?", [&] { ++trashed; });
    b.getPanels().confirmation().okButton.setWantsKeyboardFocus (true);
    b.getPanels().confirmation().okButton.grabKeyboardFocus();
    x.pressKey ("space");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return trashed == 1; })) << "space clicks the focused OK";
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());

    // A click on a preset row loads it; CLOSE hides the browser.
    ASSERT_TRUE (x.click (b.getPresetList().list().localPointToGlobal (juce::Point<int> (80, b.getPresetList().list().getRowHeight() + 8))));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit"; }));
    ASSERT_TRUE (x.click (screen (b.closeButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));

    // The bank bar's name opens it again, and Escape closes it.
    ASSERT_TRUE (x.click (bar->localPointToGlobal (bar->getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing() && b.getPresetList().list().hasKeyboardFocus (true); }));
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));

    editor->removeFromDesktop();
}

/** The bank operations under real clicks and keys: SAVE AS typed and confirmed with Enter,
    RENAME from its button and from the status strip, DELETE confirmed into the Trash, and
    NEW FOLDER. */
TEST_F (BrowserRealInput, SaveAsRenameDeleteAndNewFolderByMouseAndKeys)
{
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();
    TestSupport::ManualClock clock (10000);

    const auto kit = writePreset ("Drums/Kit", "Punchy.");
    auto& b = makeBrowser (720, 405);

    editor->setTopLeftPosition (100, 100);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (x.waitForWindow (*editor));
    b.setOpen (true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));

    auto screen = [] (juce::Component& c) { return c.localPointToGlobal (c.getLocalBounds().getCentre()); };
    auto typeText = [&] (const juce::String& text)
    {
        for (auto c : text)
        {
            const auto upper = juce::CharacterFunctions::isUpperCase (c);
            x.pressKey (juce::String::charToString (juce::CharacterFunctions::toLowerCase (c)), upper);
        }
    };
    auto rowCentre = [] (juce::ListBox& list, int row)
    {
        return list.localPointToGlobal (juce::Point<int> (60, row * list.getRowHeight() + list.getRowHeight() / 2));
    };

    // The folder Drums, clicked in the folder list.
    const auto drums = b.getFolderList().indexOf (inBank ("Drums").getFullPathName());
    ASSERT_GE (drums, 1);
    ASSERT_TRUE (x.click (rowCentre (b.getFolderList().list(), drums + 2)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().selectedIndex() == drums && b.getPresetList().size() == 1; }));

    // SAVE AS: typed, Tab to the description, Enter there is a new line, Enter in the tags saves.
    ASSERT_TRUE (x.click (screen (b.saveAsButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    typeText ("Pad");
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().descriptionField.hasKeyboardFocus (false); }));
    typeText ("wide");
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().tagsField.hasKeyboardFocus (false); }));
    typeText ("warm");
    x.pressKey ("Return");
    const auto pad = inBank ("Drums/Pad.VORNPreset");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().savePanel().isVisible(); }));
    EXPECT_TRUE (pad.existsAsFile());
    EXPECT_EQ (b.shownStatusText(), "Saved Pad");
    EXPECT_EQ (processor().getLoadedFile(), pad);
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit", "Pad" }));
    {
        PresetRecord r;
        ASSERT_TRUE (PresetStore::readPresetFile (pad, r));
        EXPECT_EQ (r.note, "wide");
        EXPECT_EQ (r.tags, juce::StringArray ({ "warm" }));
    }

    // RENAME from its button: the name is selected, typing replaces it, Enter renames.
    ASSERT_TRUE (x.click (screen (b.renameButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Pad");
    typeText ("Lead");
    x.pressKey ("Return");
    const auto lead = inBank ("Drums/Lead.VORNPreset");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return lead.existsAsFile(); }));
    EXPECT_FALSE (pad.exists());
    EXPECT_EQ (b.shownStatusText(), "Renamed to Lead");
    EXPECT_EQ (processor().getLoadedFile(), lead);

    // DELETE: the question, then a click on its OK; the file goes to the Trash with its record.
    ASSERT_TRUE (x.click (screen (b.deleteButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().confirmation().isShowing(); }));
    EXPECT_EQ (b.getPanels().confirmation().question, "Delete \"Lead\"?");
    ASSERT_TRUE (x.click (screen (b.getPanels().confirmation().okButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! lead.exists(); }));
    const auto trash = TestSupport::isolatedHome().getChildFile (".local/share/Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Lead.VORNPreset").existsAsFile());
    const auto info = trash.getChildFile ("info/Lead.VORNPreset.trashinfo");
    ASSERT_TRUE (info.existsAsFile());
    EXPECT_TRUE (info.loadFileAsString().startsWith ("[Trash Info]"));
    EXPECT_TRUE (info.loadFileAsString().contains ("Path=" + lead.getFullPathName()));
    EXPECT_EQ (b.shownStatusText(), "Deleted (moved to the Trash).");
    EXPECT_TRUE (bar->isMissing());
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit" }));

    // NEW FOLDER inside Drums.
    ASSERT_TRUE (x.click (screen (b.newFolderButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "FOLDER NAME");
    typeText ("Kicks");
    x.pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return inBank ("Drums/Kicks").isDirectory(); }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().savePanel().isVisible(); }));
    EXPECT_EQ (b.shownStatusText(), "Folder \"Kicks\" ready; Save will put presets in it.");
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()), inBank ("Drums/Kicks"));

    // Back in Drums, a click on Kit loads it; once the status line is gone, the strip shows
    // the pointing hand and a click on it opens RENAME.
    ASSERT_TRUE (x.click (rowCentre (b.getFolderList().list(), drums + 2)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().selectedIndex() == drums; }));
    ASSERT_TRUE (x.click (rowCentre (b.getPresetList().list(), 0)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedFile() == kit; }));
    clock.advance (4001);
    b.timerCallback();
    const auto strip = b.localPointToGlobal (b.statusStripArea().getCentre());
    ASSERT_TRUE (x.moveMouse (strip));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor); }));
    ASSERT_TRUE (x.click (strip));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isShowing() && b.getPanels().isRenamingPreset(); }));
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().savePanel().isVisible(); }));
    EXPECT_TRUE (kit.existsAsFile());

    editor->removeFromDesktop();
}
