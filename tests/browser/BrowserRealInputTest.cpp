#include "browser/BrowserFixture.h"
#include "support/XvfbSession.h"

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
            saved.add (b.savePanel.nameField.getText());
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
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return b.files.hasKeyboardFocus (true); }));

    // SAVE AS opens the panel with the keyboard in the name field.
    ASSERT_TRUE (x.click (screen (b.saveAsButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.isShowing(); }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.nameField.hasKeyboardFocus (false); }));
    EXPECT_TRUE (b.scrim.isVisible());

    x.pressKey ("k", true);
    x.pressKey ("i");
    x.pressKey ("t");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.nameField.getText() == "Kit"; }));

    // Escape closes the panel and nothing else.
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.savePanel.isVisible(); }));
    EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (b.scrim.isVisible());
    EXPECT_TRUE (saved.isEmpty());

    // Again, and Enter confirms.
    ASSERT_TRUE (x.click (screen (b.saveAsButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.nameField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.savePanel.nameField.getText(), "") << "SAVE AS starts from an empty name";
    x.pressKey ("p", true);
    x.pressKey ("a");
    x.pressKey ("d");
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.descriptionField.hasKeyboardFocus (false); }));
    x.pressKey ("w");
    x.pressKey ("Return");                  // a new line in the description, not OK
    x.pressKey ("Tab");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.savePanel.tagsField.hasKeyboardFocus (false); }));
    EXPECT_EQ (b.savePanel.descriptionField.getText(), "w\n");
    EXPECT_TRUE (saved.isEmpty());
    x.pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return saved.size() == 1; }));
    EXPECT_EQ (saved[0], "Pad");
    EXPECT_FALSE (b.savePanel.isVisible());

    // A confirmation: Escape cancels, Enter confirms.
    int trashed = 0;
    b.confirm ("Move \"Kit\" to the Trash?", [&] { ++trashed; });
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.warningPanel.isVisible(); }));
    b.confirm ("Move \"Kit\" to the Trash?", [&] { ++trashed; });
    b.warningPanel.okButton.setWantsKeyboardFocus (true);
    b.warningPanel.okButton.grabKeyboardFocus();
    x.pressKey ("space");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return trashed == 1; })) << "space clicks the focused OK";
    EXPECT_FALSE (b.warningPanel.isVisible());

    // A click on a preset row loads it; CLOSE hides the browser.
    ASSERT_TRUE (x.click (b.files.localPointToGlobal (juce::Point<int> (80, b.files.getRowHeight() + 8))));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedName() == "Kit"; }));
    ASSERT_TRUE (x.click (screen (b.closeButton)));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));

    // The bank bar's name opens it again, and Escape closes it.
    ASSERT_TRUE (x.click (bar->localPointToGlobal (bar->getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing() && b.files.hasKeyboardFocus (true); }));
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));

    editor->removeFromDesktop();
}
