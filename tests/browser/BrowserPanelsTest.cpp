/*
 * Tests the bank browser's modal panels: the save form in each of its modes, the confirmation
 * question, the blurred backdrop behind them, focus order, help texts and key handling.
 * formPlacesAt rebuilds every part of the save form from the BrowserLayout::form table at a given
 * scale. expectFormAt compares the panel's live bounds and font heights with those places, so the
 * layout is checked against the table rather than against fixed pixels. Each test builds a browser
 * through the fixture, opens it, and then opens a panel with a PanelSetup or with confirm. Button
 * clicks are delivered through the message loop, so tests run the loop briefly before checking
 * what a click did.
 */
#include "browser/BrowserFixture.h"
#include "support/ManualClock.h"
#include "ui/BrowserLayout.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"

using namespace vorn;

using Mode = vorn::OVBankBrowser::PanelMode;
using Rect = juce::Rectangle<int>;

using BrowserPanels = BrowserTest;

namespace
{
    namespace form = vorn::BrowserLayout::form;

    /** Where the save panel's parts lie in a panel w x h pixels at k pixels per unit of its
        space, worked out from the table: captions and fields from the top, the buttons and the
        one-line note from the bottom, the description between them. */
    struct FormPlaces
    {
        // All rectangles are in the panel's own pixel space.
        Rect nameLabel, nameField, lock, descriptionLabel, descriptionCounter, descriptionField, tagsLabel, tagsCounter,
            tagsField, ok, cancel, note, status;
    };

    // The note is placed first because both the description field and the status area take their
    // height from the note's top. Every table value is multiplied by k, so at k = 2 each margin,
    // height and width doubles.
    FormPlaces formPlacesAt (int k, int w, int h)
    {
        FormPlaces e;
        const auto x = k * form::marginX, width = w - 2 * x;
        const auto caption = k * form::captionHeight, field = k * form::fieldHeight, counter = k * form::counterWidth;
        // The note hangs from the bottom edge, noteTop above it, so a taller panel moves it down.
        e.note = { x, h - k * form::noteTop, width, k * form::noteHeight };

        e.nameLabel = { x, k * form::marginY, width, caption };
        // The name field gives up lockWidth on its right for the padlock, which sits flush against
        // the field's right edge at the same height.
        e.nameField = { x, e.nameLabel.getBottom(), width - k * form::lockWidth, field };
        e.lock = { e.nameField.getRight(), e.nameField.getY(), k * form::lockWidth, field };

        // Label and counter share one caption row, with the counter taking counterWidth at the
        // right end.
        e.descriptionLabel = { x, e.nameField.getBottom() + k * form::gap, width - counter, caption };
        e.descriptionCounter = { e.descriptionLabel.getRight(), e.descriptionLabel.getY(), counter, caption };
        const auto descriptionTop = e.descriptionLabel.getBottom();
        // The description is the only row that stretches. It takes everything between its top and
        // the note, less the room kept for the tags and status rows, so any extra panel height all
        // goes here.
        e.descriptionField = { x, descriptionTop, width, e.note.getY() - k * (form::statusRoom + form::tagsRoom) - descriptionTop };

        e.tagsLabel = { x, e.descriptionField.getBottom() + k * form::gap, width - counter, caption };
        e.tagsCounter = { e.tagsLabel.getRight(), e.tagsLabel.getY(), counter, caption };
        e.tagsField = { x, e.tagsLabel.getBottom(), width, field };

        const auto statusTop = e.tagsField.getBottom() + k * form::statusAbove;
        // The status area fills the gap from statusAbove below the tags field down to statusBelow
        // above the note.
        e.status = { x, statusTop, width, e.note.getY() - k * form::statusBelow - statusTop };

        // The buttons are anchored to the bottom-right corner. CANCEL sits against the right
        // margin, and OK is one button width plus the gap further left.
        const auto buttonY = h - k * (form::marginY + form::buttonHeight);
        e.cancel = { w - x - k * form::buttonWidth, buttonY, k * form::buttonWidth, k * form::buttonHeight };
        e.ok = e.cancel.translated (-k * (form::buttonWidth + form::buttonGap), 0);
        return e;
    }

    void expectFormAt (const vorn::SavePanel& panel, int k)
    {
        // The trace names the panel size, so a failure shows which size produced it.
        SCOPED_TRACE (juce::String (panel.getWidth()) + " x " + juce::String (panel.getHeight()));
        const auto e = formPlacesAt (k, panel.getWidth(), panel.getHeight());
        EXPECT_EQ (panel.nameLabel.getBounds(), e.nameLabel);
        EXPECT_EQ (panel.nameField.getBounds(), e.nameField);
        EXPECT_EQ (panel.getLockArea(), e.lock);
        EXPECT_EQ (panel.descriptionLabel.getBounds(), e.descriptionLabel);
        EXPECT_EQ (panel.descriptionCounter.getBounds(), e.descriptionCounter);
        EXPECT_EQ (panel.descriptionField.getBounds(), e.descriptionField);
        EXPECT_EQ (panel.tagsLabel.getBounds(), e.tagsLabel);
        EXPECT_EQ (panel.tagsCounter.getBounds(), e.tagsCounter);
        EXPECT_EQ (panel.tagsField.getBounds(), e.tagsField);
        EXPECT_EQ (panel.okButton.getBounds(), e.ok);
        EXPECT_EQ (panel.cancelButton.getBounds(), e.cancel);
        EXPECT_EQ (panel.getNoteArea(), e.note);
        EXPECT_EQ (panel.getStatusArea(), e.status);
        // Font heights scale linearly with k, like the bounds.
        EXPECT_FLOAT_EQ (panel.nameLabel.getFont().getHeight(), form::captionFontHeight * (float) k);
        EXPECT_FLOAT_EQ (panel.nameField.getFont().getHeight(), form::fieldFontHeight * (float) k);
    }
}

TEST_F (BrowserPanels, SavePanelLayoutAtUnitScale)
{
    vorn::SavePanel panel;
    // At form::width the panel is at unit scale, and 400 is tall enough for the table-derived
    // description height.
    panel.setSize (form::width, 400);
    expectFormAt (panel, 1);

    // A small panel keeps the description at its least height, within what is left.
    panel.setSize (form::width, 200);
    // At 200 pixels the description's height from the table would fall below the minimum, so only
    // that height is checked here.
    EXPECT_EQ (panel.descriptionField.getHeight(), form::descriptionMinHeight);

    // A note too wide for one line moves the note area up by a line.
    panel.setSize (form::width, 400);
    const auto oneLine = panel.getNoteArea();
    panel.setModeNote (juce::String::repeatedString ("A long sentence about the mode. ", 6));
    // The note's bottom stays put; only its top rises, by noteSecondLine.
    EXPECT_EQ (panel.getNoteArea(), oneLine.withTop (oneLine.getY() - form::noteSecondLine));
}

TEST_F (BrowserPanels, SavePanelLayoutInTheBrowserAtItsDesignSize)
{
    // The browser at the editor's browser-area size puts the save panel at designUnitsPerUnit
    // pixels per unit, the k used for the check.
    auto& b = makeBrowser (vorn::EditorLayout::browser.getWidth(), vorn::EditorLayout::browser.getHeight());
    b.setOpen (true);
    b.openSavePanel ({ Mode::saveAs });
    expectFormAt (b.getPanels().savePanel(), vorn::BrowserLayout::designUnitsPerUnit);
}

TEST_F (BrowserPanels, EachModeOpensWithItsTextsRowsAndCounters)
{
    // The mode label at the head of the description is not shown: OK would not write it back.
    const auto kit = writePreset ("Drums/Kit", "Saved in MID mode. Punchy kit", { "warm", "dark" });
    auto& b = makeBrowser();
    b.setOpen (true);

    // The expected state of the panel for one mode. readOnly also decides the padlock and the
    // faint name colour, and allRows decides whether the description and tags rows show.
    struct Case
    {
        Mode mode;
        juce::String label, name;
        bool readOnly, allRows;
        juce::String note;
        bool renameMode, metadataMode, folderMode;
    };

    // In the save and metadata modes the name is fixed. The two folder modes drop the description
    // and tags rows and add a note naming the folder.
    const Case cases[] = {
        { Mode::save, "NAME (fixed - a different name is SAVE AS or RENAME)", "Kit", true, true, "", false, false, false },
        { Mode::saveAs, "NAME", "", false, true, "", false, false, false },
        { Mode::renamePreset, "NAME", "Kit", false, true, "", true, false, false },
        { Mode::metadata, "NAME (fixed - this edits the description and tags only)", "Kit", true, true, "", false, true, false },
        { Mode::newFolder, "FOLDER NAME", "", false, false,
          "The new folder goes inside \"Drums\". Right-click a folder to create one inside that folder instead.", false, false, true },
        { Mode::renameFolder, "RENAME FOLDER", "Drums", false, false,
          "Rename the folder. The presets inside keep their own names untouched.", false, false, true },
    };

    int oks = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        vorn::OVBankBrowser::PanelSetup setup;
        setup.mode = c.mode;
        // The folder modes act on the Drums folder; every other mode acts on the Kit preset.
        setup.subject = c.mode == Mode::newFolder || c.mode == Mode::renameFolder ? inBank ("Drums") : kit;
        setup.onOk = [&] { ++oks; };
        b.openSavePanel (setup);

        EXPECT_TRUE (b.getPanels().savePanel().isVisible());
        EXPECT_FALSE (b.getPanels().confirmation().isVisible());
        EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), c.label);
        EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), c.name);
        EXPECT_EQ (b.getPanels().savePanel().nameField.isReadOnly(), c.readOnly);
        EXPECT_EQ (b.getPanels().savePanel().isNameLocked(), c.readOnly);
        // A fixed name is drawn in the faint label colour, an editable one in the normal text
        // colour.
        EXPECT_EQ (b.getPanels().savePanel().nameField.findColour (juce::TextEditor::textColourId),
                   c.readOnly ? vorn::palette().labelFaint : vorn::palette().text);
        EXPECT_EQ (b.getPanels().savePanel().descriptionField.isVisible(), c.allRows);
        EXPECT_EQ (b.getPanels().savePanel().tagsField.isVisible(), c.allRows);
        EXPECT_EQ (b.getPanels().savePanel().getModeNote(), c.note);
        EXPECT_EQ (b.getPanels().isRenamingPreset(), c.renameMode);
        EXPECT_EQ (b.getPanels().isEditingMetadata(), c.metadataMode);
        EXPECT_EQ (b.getPanels().isFolderForm(), c.folderMode);

        // Modes that edit an existing preset preload its description and tags; SAVE AS and the
        // folder modes start blank.
        const bool filled = c.mode == Mode::save || c.mode == Mode::renamePreset || c.mode == Mode::metadata;
        EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), filled ? "Punchy kit" : "");
        EXPECT_EQ (b.getPanels().savePanel().tagsField.getText(), filled ? "warm, dark" : "");
        // The counter shows characters left: 200 minus the 10 of "Punchy kit" gives 190.
        EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.getText(), juce::String (filled ? 190 : 200));
        EXPECT_EQ (b.getPanels().savePanel().tagsCounter.getText(), filled ? "2 / 12" : "0 / 12");

        // The click is delivered through the message loop, so the loop runs before the next case
        // reopens the panel.
        b.getPanels().savePanel().okButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // OK ran in all six modes, including those with a fixed name or hidden rows.
    EXPECT_EQ (oks, 6);
    // Only the last case, RENAME FOLDER, leaves a renamed folder behind, recorded by its full
    // path.
    EXPECT_EQ (b.getPanels().folderRenamed(), inBank ("Drums").getFullPathName());

    b.openSavePanel ({ Mode::newFolder });
    // With no subject, the note names the top of the bank instead of a folder.
    EXPECT_EQ (b.getPanels().savePanel().getModeNote(),
               "The new folder goes inside the top of the bank. Right-click a folder to create one inside that folder instead.");
    EXPECT_EQ (b.getPanels().folderRenamed(), "") << "every opening starts from a reset panel";

    b.getPanels().savePanel().cancelButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    // Cancelling also leaves folder-form mode.
    EXPECT_FALSE (b.getPanels().isFolderForm());
}

TEST_F (BrowserPanels, CountersFollowTheFields)
{
    // Text editors report changes through the message loop.
    auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
    auto& b = makeBrowser();
    b.setOpen (true);
    b.openSavePanel ({ Mode::saveAs });
    const auto& p = vorn::palette();

    b.getPanels().savePanel().descriptionField.setText ("   " + juce::String::repeatedString ("x", 205) + "  ", true);
    settle();
    // The 3 leading and 2 trailing spaces are not counted: 200 minus 205 gives -5.
    EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.getText(), "-5");
    // A negative count turns the counter to the accent colour.
    EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.findColour (juce::Label::textColourId), p.accent);

    // Characters, not bytes.
    b.getPanels().savePanel().descriptionField.setText (juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 200), true);
    settle();
    // Exactly at the limit the counter reads 0 and stays dim; only going below 0 changes its
    // colour.
    EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.getText(), "0");
    EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.findColour (juce::Label::textColourId), p.textDim);

    b.getPanels().savePanel().tagsField.setText ("warm, , dark,warm", true);
    settle();
    // The empty entry between the commas is not counted, but the repeated "warm" is: warm, dark,
    // warm gives 3.
    EXPECT_EQ (b.getPanels().savePanel().tagsCounter.getText(), "3 / 12");
    EXPECT_EQ (b.getPanels().savePanel().tagsCounter.findColour (juce::Label::textColourId), p.textDim);

    b.getPanels().savePanel().tagsField.setText ("a,b,c,d,e,f,g,h,i,j,k,l,m", true);
    settle();
    // Thirteen single-letter tags are one over the limit of 12, so the counter turns accent.
    EXPECT_EQ (b.getPanels().savePanel().tagsCounter.getText(), "13 / 12");
    EXPECT_EQ (b.getPanels().savePanel().tagsCounter.findColour (juce::Label::textColourId), p.accent);
}

TEST_F (BrowserPanels, ConfirmationHidesTheSavePanelAndRunsOnlyOnOk)
{
    auto& b = makeBrowser();
    b.setOpen (true);
    b.openSavePanel ({ Mode::saveAs });

    int deleted = 0;
    b.getPanels().confirm ("Move \"Kit\" to the Trash?", [&] { ++deleted; });
    // A confirmation takes the save panel's place rather than stacking on top of it.
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (b.getPanels().confirmation().question, "Move \"Kit\" to the Trash?");
    EXPECT_TRUE (b.getPanels().backdrop().isVisible());
    // The backdrop leaves a hole exactly where the visible panel sits.
    EXPECT_EQ (b.getPanels().backdrop().hole, b.getPanels().confirmation().getBounds());

    b.getPanels().confirmation().cancelButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (deleted, 0);
    EXPECT_FALSE (b.getPanels().backdrop().isVisible()) << "no panel left: the snapshot is dropped";
    EXPECT_FALSE (b.getPanels().backdrop().snapshot.isValid());

    // A newer confirmation replaces the older one's text and actions.
    b.getPanels().confirm ("first", [&] { deleted += 10; });
    b.getPanels().confirm ("second", [&] { deleted += 1; });
    EXPECT_EQ (b.getPanels().confirmation().question, "second");
    b.getPanels().confirmation().okButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (deleted, 1);
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());

    // An action that replaces the panel's callbacks while it runs (a confirmation from inside
    // a confirmation) runs safely: the panel called a copy.
    b.getPanels().confirm ("outer", [&] { b.getPanels().confirm ("inner", [&] { deleted += 100; }); });
    // runOk calls the action directly, without the message loop.
    b.getPanels().confirmation().runOk();
    EXPECT_TRUE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (b.getPanels().confirmation().question, "inner");
    b.getPanels().confirmation().runOk();
    // The inner action added 100 to the 1 left from before; the outer action added nothing itself.
    EXPECT_EQ (deleted, 101);

    // CANCEL without an action only hides the panel.
    b.getPanels().confirm ("third", nullptr);
    // Both the OK action and the CANCEL action are now empty.
    b.getPanels().confirmation().onCancel = nullptr;
    b.getPanels().confirmation().runCancel();
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
}

TEST_F (BrowserPanels, ScrimIsABlurredQuarterSizeSnapshotBehindThePanel)
{
    auto& b = makeBrowser (720, 405);
    b.setOpen (true);
    b.openSavePanel ({ Mode::saveAs });

    ASSERT_TRUE (b.getPanels().backdrop().isVisible());
    EXPECT_EQ (b.getPanels().backdrop().getBounds(), b.getLocalBounds());
    // The snapshot is a quarter of the browser's size, rounded down: 720 / 4 = 180 and 405 / 4 =
    // 101.
    EXPECT_EQ (b.getPanels().backdrop().snapshot.getWidth(), 180);
    EXPECT_EQ (b.getPanels().backdrop().snapshot.getHeight(), 101);
    EXPECT_EQ (b.getPanels().backdrop().hole, b.getPanels().savePanel().getBounds());

    const auto& children = b.getChildren();
    // The backdrop is the child just below the panel in z-order, so it covers the rest of the
    // browser but not the panel.
    EXPECT_EQ (children.indexOf (&b.getPanels().backdrop()) + 1, children.indexOf (&b.getPanels().savePanel())) << "directly behind the panel";

    // Retaken on resize.
    b.setSize (1440, 810);
    // 1440 / 4 = 360.
    EXPECT_EQ (b.getPanels().backdrop().snapshot.getWidth(), 360);
    EXPECT_EQ (b.getPanels().backdrop().hole, b.getPanels().savePanel().getBounds());

    // The snapshot shows the browser: its status strip is dark, its background lighter.
    const auto& p = vorn::palette();
    const auto image = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
    // Expected colour at a bare background spot: the about fill veiled by the shade colour at this
    // alpha.
    const auto veiled = p.aboutFill.overlaidWith (p.shade.withAlpha ((juce::uint8) 0x73));
    const auto atCorner = image.getPixelAt (700, 100);
    EXPECT_NEAR (atCorner.getBrightness(), veiled.getBrightness(), 0.05f);

    // A browser of zero size snapshots a 1 x 1 image.
    b.setSize (0, 0);
    // A zero-size browser would give a 0 x 0 quarter, so the width is held at 1.
    EXPECT_EQ (b.getPanels().backdrop().snapshot.getWidth(), 1);
}

TEST_F (BrowserPanels, FocusOrderSkipsWhatCannotBeTyped)
{
    auto& b = makeBrowser();
    b.setOpen (true);

    // With no panel open there is nothing to focus.
    EXPECT_EQ (b.getPanels().focusNext (nullptr, true), nullptr);

    b.openSavePanel ({ Mode::saveAs });
    auto& sp = b.getPanels().savePanel();
    // From nothing, forward gives the first field and backward the last button.
    EXPECT_EQ (b.getPanels().focusNext (nullptr, true), &sp.nameField);
    EXPECT_EQ (b.getPanels().focusNext (nullptr, false), &sp.cancelButton);
    EXPECT_EQ (b.getPanels().focusNext (&sp.nameField, true), &sp.descriptionField);
    EXPECT_EQ (b.getPanels().focusNext (&sp.tagsField, true), &sp.okButton);
    EXPECT_EQ (b.getPanels().focusNext (&sp.okButton, true), &sp.cancelButton);
    // Focus wraps from CANCEL back to the name field.
    EXPECT_EQ (b.getPanels().focusNext (&sp.cancelButton, true), &sp.nameField);
    EXPECT_EQ (b.getPanels().focusNext (&sp.nameField, false), &sp.cancelButton);

    vorn::OVBankBrowser::PanelSetup save { Mode::save };
    save.subject = inBank ("Kit.VORNPreset");
    b.openSavePanel (save);
    // The padlocked name is skipped, so wrapping from CANCEL lands on the description.
    EXPECT_EQ (b.getPanels().focusNext (&sp.cancelButton, true), &sp.descriptionField) << "the padlocked name is skipped";

    b.openSavePanel ({ Mode::newFolder });
    EXPECT_EQ (b.getPanels().focusNext (&sp.nameField, true), &sp.okButton) << "hidden rows are skipped";

    b.getPanels().confirm ("sure?", [] {});
    auto& wp = b.getPanels().confirmation();
    // The confirmation has only its two buttons in the cycle, and they wrap onto each other.
    EXPECT_EQ (b.getPanels().focusNext (nullptr, true), &wp.okButton);
    EXPECT_EQ (b.getPanels().focusNext (&wp.okButton, true), &wp.cancelButton);
    EXPECT_EQ (b.getPanels().focusNext (&wp.cancelButton, true), &wp.okButton);
}

TEST_F (BrowserPanels, HelpTextsOfTheFields)
{
    // Each index has its own text; index 4 has none.
    EXPECT_EQ (vorn::PanelController::helpText (0), "The name of the new preset. It is also its file name.");
    EXPECT_EQ (vorn::PanelController::helpText (1), "The folder is created inside whichever folder is selected on the left.");
    EXPECT_EQ (vorn::PanelController::helpText (2), "Edit the description and tags here. Use Rename to change the name.");
    EXPECT_EQ (vorn::PanelController::helpText (3), "Up to 200 characters, read in the browser before loading.");
    EXPECT_EQ (vorn::PanelController::helpText (5), "Up to 12 tags, 24 characters each, comma separated. Search #warm to find them.");
    EXPECT_EQ (vorn::PanelController::helpText (4), "");
}

TEST_F (BrowserPanels, SpaceClicksAPanelButtonAndOtherKeysGoOn)
{
    auto& b = makeBrowser();
    int clicks = 0;
    b.getPanels().confirmation().okButton.onClick = [&] { ++clicks; };
    // Space is consumed and clicks the button; Return and letters are not consumed, so they pass
    // on to other handlers.
    EXPECT_TRUE (b.getPanels().confirmation().okButton.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (b.getPanels().confirmation().okButton.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (b.getPanels().confirmation().okButton.keyPressed (juce::KeyPress ('a')));

    b.getPanels().confirmation().okButton.setEnabled (false);
    // On a disabled button, space is still consumed but no click follows.
    EXPECT_TRUE (b.getPanels().confirmation().okButton.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (clicks, 1) << "disabled: used, but not clicked";
}

TEST_F (BrowserPanels, EscapeAndReturnActOnThePanelAsAWhole)
{
    auto& b = makeBrowser();
    b.setOpen (true);

    int oks = 0;
    vorn::OVBankBrowser::PanelSetup setup { Mode::saveAs };
    setup.onOk = [&] { ++oks; };
    b.openSavePanel (setup);
    // While a panel shows, a letter is consumed even when it is aimed at the preset list.
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress ('x'), &b.getPresetList().list())) << "every key is used while a panel shows";
    // Return triggers OK. This onOk does not close the panel, so Escape then has a panel to close.
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::returnKey), nullptr));
    EXPECT_EQ (oks, 1);
    // Escape closes only the panel; the browser stays open.
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.isVisible());

    int confirmed = 0;
    b.getPanels().confirm ("sure?", [&] { ++confirmed; });
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (confirmed, 0);
    b.getPanels().confirm ("sure?", [&] { ++confirmed; });
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::returnKey), nullptr));
    EXPECT_EQ (confirmed, 1);

    // No panel: Escape closes the browser; hidden, nothing is used.
    EXPECT_TRUE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::escapeKey), &b.getPresetList().list()));
    EXPECT_FALSE (b.isVisible());
    // Once the browser is hidden, it no longer consumes keys.
    EXPECT_FALSE (b.getKeys().handleKey (juce::KeyPress (juce::KeyPress::escapeKey), &b.getPresetList().list()));
}
