// What the save panel holds when each mode opens, and what OK writes from it: one row per mode,
// opened the way the user opens it, in a real window on a private X server. A preset's
// description is shown as OK writes it back untouched: a mode label at its head goes, anything
// else (words at its end that look like a name's mode label included) is the user's and stays.
// CANCEL, after typing into every field, leaves every byte on disk as it was.

#include "browser/BrowserFixture.h"
#include "presets/TextRules.h"
#include "support/IsolatedHome.h"
#include "support/XvfbSession.h"
#include "ui/Palette.h"

#include <map>

namespace
{
    using Mode = vorn::OVBankBrowser::PanelMode;

    const juce::String emDash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));

    /** Every file and folder in the isolated home (the bank, the settings, the Trash), with
        the bytes of each file. */
    std::map<juce::String, juce::MemoryBlock> diskImage()
    {
        std::map<juce::String, juce::MemoryBlock> image;
        const auto home = TestSupport::isolatedHome();
        for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            juce::MemoryBlock bytes;
            if (! f.isDirectory())
                f.loadFileAsData (bytes);
            image[f.getRelativePathFrom (home) + (f.isDirectory() ? "/" : "")] = bytes;
        }
        return image;
    }

    struct Row
    {
        const char* what;
        Mode mode;

        // Before opening: the preset loaded, the preset row selected, the folder selected (all
        // below the bank root; empty for none, or for the root's folder), and whether the
        // folder list was the last list used.
        juce::String loaded, selectedRow, folder;
        bool folderListLast;

        // On opening.
        juce::String title, name;
        bool nameReadOnly, allRows;
        juce::String description, tags, modeNote;
        bool focusOnName;

        // Typed into the name field before OK (nothing when empty).
        juce::String typed;

        // After OK: the status line, the preset written (with its description and tags) or the
        // folder made, and what is gone.
        juce::String status, written, writtenNote;
        juce::StringArray writtenTags;
        juce::String folderMade, gone;
    };
}

class SavePanelFill : public BrowserTest
{
protected:
    /** A fresh bank: Drums holds Kit (an older file whose description still begins with a mode
        label and ends in words that look like one) and Lead, whose file name ends in a mode
        label. A browser in a window, open, with nothing loaded. */
    vorn::OVBankBrowser& freshBank (TestSupport::XvfbSession& x)
    {
        destroyBrowser();
        processor().clearLoadedPreset();
        wipeHome();
        EXPECT_TRUE (root().createDirectory().wasOk());
        writePreset ("Drums/Kit", "Saved in MID mode. Punchy kit" + emDash + "L", { "warm", "dark" });
        writePreset ("Drums/Lead" + emDash + "MID", "Bright", { "lead" });

        auto& b = makeBrowser();
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        EXPECT_TRUE (x.waitForWindow (*editor));
        b.setOpen (true);
        return b;
    }

    void arrange (vorn::OVBankBrowser& b, const Row& row)
    {
        if (row.loaded.isNotEmpty())
        {
            const auto file = inBank (row.loaded + ".VORNPreset");
            b.showFolderOf (file);
            ASSERT_TRUE (b.selectFileRow (file.getFullPathName()));
            b.loadRow (b.getPresetList().list().getSelectedRow(), false);
            ASSERT_EQ (processor().getLoadedFile(), file);
        }

        const auto i = b.getFolderList().indexOf (row.folder.isEmpty() ? root().getFullPathName() : inBank (row.folder).getFullPathName());
        ASSERT_GE (i, 0);
        if (i != b.getFolderList().selectedIndex())
            b.selectFolder (i);
        b.getFolderList().list().selectRow (i + 2);

        if (row.selectedRow.isNotEmpty())
        {
            ASSERT_TRUE (b.selectFileRow (inBank (row.selectedRow + ".VORNPreset").getFullPathName()));
        }
        else if (row.loaded.isEmpty())
        {
            b.getPresetList().list().deselectAllRows();
        }

        b.setFolderListUsedLast (row.folderListLast);
    }

    /** Opens the row's mode as the user does: a bottom button, or the file menu's entry. */
    void start (vorn::OVBankBrowser& b, TestSupport::XvfbSession& x, Mode mode)
    {
        auto click = [&] (juce::Component& c) { ASSERT_TRUE (x.click (c.localPointToGlobal (c.getLocalBounds().getCentre()))); };
        switch (mode)
        {
            case Mode::save:            click (b.saveButton); break;
            case Mode::saveAs:          click (b.saveAsButton); break;
            case Mode::renamePreset:
            case Mode::renameFolder:    click (b.renameButton); break;
            case Mode::metadata:        b.getActions().doEditMetadata(); break;
            case Mode::newFolder:       click (b.newFolderButton); break;
        }
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().isShowing(); })) << b.shownStatusText();
    }
};

TEST_F (SavePanelFill, EachModeOpensWithOneRuleAndOkWritesWhatTheFieldsHold)
{
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();

    const juce::String saveTitle ("NAME (fixed - a different name is SAVE AS or RENAME)");
    const juce::String metadataTitle ("NAME (fixed - this edits the description and tags only)");
    const juce::String kitNote ("Punchy kit" + emDash + "L");
    const juce::StringArray kitTags { "warm", "dark" };

    const Row rows[] = {
        { "SAVE of the loaded preset", Mode::save, "Drums/Kit", "", "Drums", false,
          saveTitle, "Kit", true, true, kitNote, "warm, dark", "", false,
          "",
          "Saved Kit", "Drums/Kit", kitNote, kitTags, "", "" },
        { "SAVE of a loaded preset whose file name ends in a mode label", Mode::save, "Drums/Lead" + emDash + "MID", "", "Drums", false,
          saveTitle, "Lead", true, true, "Bright", "lead", "", false,
          "",
          "Saved Lead", "Drums/Lead", "Bright", { "lead" }, "", "Drums/Lead" + emDash + "MID.VORNPreset" },
        { "SAVE AS with a preset loaded elsewhere", Mode::saveAs, "Drums/Kit", "", "", false,
          "NAME", "", false, true, "", "", "", true,
          "Pad",
          "Saved Pad", "Pad", "", {}, "", "" },
        { "RENAME of the selected preset", Mode::renamePreset, "", "Drums/Kit", "Drums", false,
          "NAME", "Kit", false, true, kitNote, "warm, dark", "", true,
          "Snare",
          "Renamed to Snare", "Drums/Snare", kitNote, kitTags, "", "Drums/Kit.VORNPreset" },
        { "description and tags of the selected preset", Mode::metadata, "", "Drums/Kit", "Drums", false,
          metadataTitle, "Kit", true, true, kitNote, "warm, dark", "", false,
          "",
          "Description and tags updated for \"Kit\".", "Drums/Kit", kitNote, kitTags, "", "" },
        { "NEW FOLDER in the selected folder", Mode::newFolder, "", "", "Drums", false,
          "FOLDER NAME", "", false, false, "", "",
          "The new folder goes inside \"Drums\". Right-click a folder to create one inside that folder instead.", true,
          "Bass",
          "Folder \"Bass\" ready; Save will put presets in it.", "", "", {}, "Drums/Bass", "" },
        { "RENAME with the folder list last used", Mode::renameFolder, "", "", "Drums", true,
          "RENAME FOLDER", "Drums", false, false, "", "",
          "Rename the folder. The presets inside keep their own names untouched.", true,
          "Perc",
          "Folder renamed to \"Perc\".", "", "", {}, "Perc", "Drums" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto& b = freshBank (x);
        arrange (b, row);
        auto& p = b.getPanels().savePanel();

        // Opened, typed into and cancelled: nothing on disk changes.
        const auto before = diskImage();
        start (b, x, row.mode);
        for (auto* field : { &p.nameField, &p.descriptionField, &p.tagsField })
            if (field->isVisible() && ! field->isReadOnly())
                field->setText ("typed, then cancelled", true);
        ASSERT_TRUE (x.click (p.cancelButton.localPointToGlobal (p.cancelButton.getLocalBounds().getCentre())));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! p.isVisible(); }));
        EXPECT_FALSE (b.getPanels().isRenamingPreset() || b.getPanels().isEditingMetadata() || b.getPanels().isFolderForm());
        EXPECT_TRUE (diskImage() == before) << "CANCEL changed the disk";

        // Opened again: what each field holds comes from the disk, never from the cancelled text.
        start (b, x, row.mode);
        EXPECT_EQ (p.nameLabel.getText(), row.title);
        EXPECT_EQ (p.nameField.getText(), row.name);
        EXPECT_EQ (p.nameField.isReadOnly(), row.nameReadOnly);
        EXPECT_EQ (p.nameField.findColour (juce::TextEditor::textColourId),
                   row.nameReadOnly ? vorn::palette().labelFaint : vorn::palette().text);
        EXPECT_EQ (p.descriptionField.isVisible(), row.allRows);
        EXPECT_EQ (p.tagsField.isVisible(), row.allRows);
        EXPECT_EQ (p.descriptionField.getText(), row.description);
        EXPECT_EQ (p.tagsField.getText(), row.tags);
        EXPECT_EQ (p.descriptionCounter.getText(), juce::String (200 - row.description.length()));
        EXPECT_EQ (p.tagsCounter.getText(), juce::String (vorn::PresetStore::splitTags (row.tags).size()) + " / 12");
        EXPECT_EQ (p.getModeNote(), row.modeNote);
        EXPECT_EQ (b.getPanels().isRenamingPreset(), row.mode == Mode::renamePreset);
        EXPECT_EQ (b.getPanels().isEditingMetadata(), row.mode == Mode::metadata);
        EXPECT_EQ (b.getPanels().isFolderForm(), row.mode == Mode::newFolder || row.mode == Mode::renameFolder);
        EXPECT_EQ (b.getPanels().folderRenamed(), row.mode == Mode::renameFolder ? inBank (row.folder).getFullPathName() : juce::String());
        auto& focused = row.focusOnName ? p.nameField : p.descriptionField;
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return focused.hasKeyboardFocus (false); }));

        // OK writes what the fields hold.
        if (row.typed.isNotEmpty())
            p.nameField.setText (row.typed, true);
        ASSERT_TRUE (x.click (p.okButton.localPointToGlobal (p.okButton.getLocalBounds().getCentre())));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! p.isVisible(); })) << b.shownStatusText();
        EXPECT_EQ (b.shownStatusText(), row.status);

        if (row.written.isNotEmpty())
        {
            vorn::PresetRecord written;
            ASSERT_TRUE (vorn::PresetStore::readPresetFile (inBank (row.written + ".VORNPreset"), written));
            EXPECT_EQ (written.note, row.writtenNote);
            EXPECT_EQ (written.tags, row.writtenTags);
        }
        if (row.folderMade.isNotEmpty())
        {
            EXPECT_TRUE (inBank (row.folderMade).isDirectory());
        }
        if (row.gone.isNotEmpty())
        {
            EXPECT_FALSE (inBank (row.gone).exists());
        }
    }

    // The renamed folder took its preset along.
    EXPECT_TRUE (inBank ("Perc/Kit.VORNPreset").existsAsFile());
}
