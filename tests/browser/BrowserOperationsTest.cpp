// The bank operations through the browser: each button, menu entry or drop opens its panel with
// the mode's texts, and OK brings the four records in step with the disk (the favourites, the
// processor's loaded preset and its bank bar, the hidden paths, the lists and their
// selections). Between the opening and OK another program changes the disk; the OK half sees
// the disk as it is then.

#include "browser/BrowserFixture.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "presets/BankWalker.h"
#include "support/IsolatedHome.h"
#include "ui/Palette.h"

#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

using namespace vorn;

namespace
{
    // The trash under the isolated home uses the freedesktop layout: a moved item lands in files,
    // with a matching .trashinfo record in info.
    juce::File trashFiles() { return TestSupport::isolatedHome().getChildFile (".local/share/Trash/files"); }
    juce::File trashInfo() { return TestSupport::isolatedHome().getChildFile (".local/share/Trash/info"); }

    // Builds a mouse event on c with the current time for both the event and the press. downAt is
    // where the press began, so a mouseUp whose downAt lies elsewhere counts as a press that
    // started outside the target. The left button is the default; pressure, orientation, rotation
    // and tilt are zero, and the click count is 1.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at, juce::Point<int> downAt,
                              juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &c, &c, now, downAt.toFloat(), now, 1, false);
    }
}

/** An open browser whose callbacks are recorded, with helpers that act as the user does. */
class BrowserOps : public BrowserTest
{
protected:
    // Builds the browser through the fixture and records every name the two browser hooks report,
    // so tests can check how often and with what the browser reported. The hooks are set before
    // setOpen, so reports made while opening are recorded too.
    vorn::OVBankBrowser& open()
    {
        auto& b = makeBrowser();
        b.onPresetLoaded = [this] (const juce::String& n) { presetLoaded.add (n); };
        b.onLoadedPresetRenamed = [this] (const juce::String& n) { presetRenamed.add (n); };
        b.setOpen (true);
        return b;
    }

    /** Shows the folder (by its path below the bank root; empty for the root). */
    void showFolder (const juce::String& relative)
    {
        // Folder list entries are keyed by full path, and the bank root is the entry for an empty
        // relative path. A folder that is not listed fails the test here, before selectFolder
        // could be given -1.
        const auto i = browser->getFolderList().indexOf (relative.isEmpty() ? root().getFullPathName() : inBank (relative).getFullPathName());
        ASSERT_GE (i, 0) << relative;
        browser->selectFolder (i);
        // The list box shows two rows ahead of the folders, so folder index i sits at row i + 2.
        // selectFolder changes the browser's folder, and selectRow moves the visible highlight to
        // match.
        browser->getFolderList().list().selectRow (i + 2);
    }

    /** Selects the preset row of file, as a click on it would (without loading it). */
    void selectRow (const juce::File& file)
    {
        // selectFileRow reports whether the file has a row in the current list; the path is added
        // to the failure text.
        ASSERT_TRUE (browser->selectFileRow (file.getFullPathName())) << file.getFullPathName();
    }

    // Fills the save panel as the user would. Description and tags are written only when those
    // fields are shown, because folder forms hide them.
    void type (const juce::String& name, const juce::String& description = {}, const juce::String& tags = {})
    {
        auto& p = browser->getPanels().savePanel();
        p.nameField.setText (name, false);
        if (p.descriptionField.isVisible())
        {
            p.descriptionField.setText (description, false);
            p.tagsField.setText (tags, false);
        }
    }

    /** OK of the save panel, as its button runs it. */
    void ok()
    {
        // Runs the button's handler directly instead of clicking. It first checks that the panel
        // is up and the handler is set, so a missing handler fails the test instead of crashing.
        ASSERT_TRUE (browser->getPanels().savePanel().isVisible());
        ASSERT_NE (browser->getPanels().savePanel().okButton.onClick, nullptr);
        browser->getPanels().savePanel().okButton.onClick();
    }

    juce::String status() const { return browser->shownStatusText(); }

    juce::StringArray rowNames() const { return namesOf (browser->getPresetList().all()); }

    juce::String selectedRowName() const
    {
        const auto row = browser->getPresetList().list().getSelectedRow();
        // A selected row of -1, or one at or past the list size, reads as "(none)" instead of
        // indexing out of range.
        return juce::isPositiveAndBelow (row, browser->getPresetList().size()) ? browser->getPresetList().at (row).getFileNameWithoutExtension() : "(none)";
    }

    juce::File selectedFolder() const { return browser->getFolderList().at (browser->getFolderList().selectedIndex()); }

    /** Loads file as a click on its row does (the processor remembers its time). */
    void load (const juce::File& file)
    {
        // Shows the file's folder first so that its row exists, then selects and loads that row.
        // The final check confirms the processor took exactly this file.
        browser->showFolderOf (file);
        selectRow (file);
        browser->loadRow (browser->getPresetList().list().getSelectedRow(), false);
        ASSERT_EQ (processor().getLoadedFile(), file);
    }

    static void star (const juce::File& f)
    {
        juce::String error;
        // This toggles, so calling it on a starred preset would remove the star; the tests call it
        // once, on unstarred files.
        ASSERT_TRUE (PresetStore::toggleFavourite (f, error)) << error;
    }

    /** What another instance or the file manager does: a new write, a second later. */
    static void rewriteOutside (const juce::File& f, const juce::String& note)
    {
        // Writes a fresh record with the given note and a mix value of 20. It then stamps the
        // write time 2000 ms past what the write left, so the file's time cannot equal any time
        // recorded before the call.
        PresetRecord r;
        r.name = f.getFileNameWithoutExtension();
        r.note = note;
        r.params["ov_vorn_mix_s"] = 20.0f;
        ASSERT_TRUE (PresetStore::writePresetFile (f, r, nullptr));
        juce::int64 ms = 0;
        ASSERT_TRUE (Platform::lastWriteTimeMs (f, ms));
        setWriteTimeMs (f, ms + 2000);
    }

    static juce::String noteOf (const juce::File& f)
    {
        PresetRecord r;
        // Returns "(unreadable)" when the read fails, so a missing or broken file shows up in the
        // failure text instead of as an empty note.
        return PresetStore::readPresetFile (f, r) ? r.note : "(unreadable)";
    }

    // The names the two browser hooks reported, in order; tests clear them to count only later
    // reports.
    juce::StringArray presetLoaded, presetRenamed;
};

//==============================================================================
TEST_F (BrowserOps, SaveAsTypedIntoAFolderWritesSelectsAndLoads)
{
    // Drums already holds Kit, so the list order and selection after the save can be checked
    // against an existing row.
    writePreset ("Drums/Kit");
    auto& b = open();
    showFolder ("Drums");

    // SAVE AS opens with an empty, editable name and with description and tags shown; none of the
    // other panel modes is set.
    b.saveAsButton.onClick();
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "");
    EXPECT_FALSE (b.getPanels().savePanel().nameField.isReadOnly());
    EXPECT_TRUE (b.getPanels().savePanel().descriptionField.isVisible());
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText() + b.getPanels().savePanel().tagsField.getText(), "");
    EXPECT_FALSE (b.getPanels().isRenamingPreset() || b.getPanels().isEditingMetadata() || b.getPanels().isFolderForm());

    // The typed name carries a mode label after the name, which the stored file name drops. The
    // tag text holds an empty entry and trailing spaces, which the stored list drops and trims to
    // "warm" and "soft".
    type (juce::CharPointer_UTF8 ("Pad \xe2\x80\x94 MID"), "Warm pad", "warm, , soft ");
    ok();

    const auto pad = inBank ("Drums/Pad.VORNPreset");
    ASSERT_TRUE (pad.existsAsFile()) << "the mode label is not part of the name";
    PresetRecord r;
    ASSERT_TRUE (PresetStore::readPresetFile (pad, r));
    EXPECT_EQ (r.note, "Warm pad");
    EXPECT_EQ (r.tags, juce::StringArray ({ "warm", "soft" }));

    // After OK the panel closes, and the new file becomes the loaded preset. onPresetLoaded fires
    // once with "Pad", the folder and row selections point at it, and Kit sorts before Pad.
    EXPECT_EQ (status(), "Saved Pad");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (processor().getLoadedFile(), pad);
    EXPECT_EQ (processor().getLoadedName(), "Pad");
    // The stored time equals the disk's write time, so a SAVE right after this finds no outside
    // change.
    EXPECT_EQ (processor().getLoadedMtimeMs(), vorn::BankDisk::writeTimeMs (pad));
    EXPECT_EQ (b.getCurrentName(), "Pad");
    EXPECT_EQ (presetLoaded, juce::StringArray ({ "Pad" }));
    EXPECT_EQ (selectedFolder(), inBank ("Drums"));
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Kit", "Pad" }));
    EXPECT_EQ (selectedRowName(), "Pad");

    // The same name again: refused, the panel keeps what was typed and shows why.
    b.saveAsButton.onClick();
    // "kit" differs from Kit only in letter case and is refused as taken. The panel stays open,
    // keeping the typed text and showing the same message, and no file is written.
    type ("kit", "Another");
    ok();
    const juce::String taken ("\"kit\" is taken here. Pick another name, or rename the other one first.");
    EXPECT_EQ (status(), taken);
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (b.getPanels().savePanel().getPanelStatus(), taken);
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "kit");
    EXPECT_FALSE (inBank ("Drums/kit.VORNPreset").exists());

    // "pad" matches the loaded preset's own name regardless of case, which SAVE AS refuses with a
    // pointer to SAVE; the file keeps its old note.
    type ("pad", "Another");
    ok();
    EXPECT_EQ (status(), "That IS the loaded preset. Use SAVE.");
    EXPECT_EQ (noteOf (pad), "Warm pad");

    // A name the rules refuse is reported capitalised.
    type ("  ");
    ok();
    EXPECT_EQ (status(), "The name is empty.");
    b.closeSavePanel();

    // A view is no place to save into; SAVE still works there.
    b.showFavourites();
    b.saveAsButton.onClick();
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (status(), "Pick a folder on the left to save into; Favorites is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
    b.saveButton.onClick();
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Pad");
}

TEST_F (BrowserOps, SaveOverwritesTheLoadedPresetAfterLookingAtTheDiskAgain)
{
    // Kit has a description and two tags so that the SAVE panel's prefill and counters can be
    // checked.
    const auto kit = writePreset ("Drums/Kit", "Punchy", { "warm", "dark" });
    auto& b = open();

    // With nothing loaded, SAVE refuses and opens no panel.
    b.saveButton.onClick();
    EXPECT_EQ (status(), "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());

    load (kit);
    // Clears the load report so that the later check counts only the load that a successful OK
    // triggers.
    presetLoaded.clear();
    b.saveButton.onClick();
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    // SAVE locks the name: the field shows Kit in the faint label colour, and a different name has
    // to go through SAVE AS or RENAME.
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME (fixed - a different name is SAVE AS or RENAME)");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");
    EXPECT_TRUE (b.getPanels().savePanel().isNameLocked());
    EXPECT_EQ (b.getPanels().savePanel().nameField.findColour (juce::TextEditor::textColourId), vorn::palette().labelFaint);
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), "Punchy");
    EXPECT_EQ (b.getPanels().savePanel().tagsField.getText(), "warm, dark");
    // The counters show what is left: 200 minus the 6 characters of "Punchy" is 194, and 2 of 12
    // tags are used.
    EXPECT_EQ (b.getPanels().savePanel().descriptionCounter.getText(), "194");
    EXPECT_EQ (b.getPanels().savePanel().tagsCounter.getText(), "2 / 12");

    // Another instance saves over it while the panel is open: never written over.
    rewriteOutside (kit, "theirs");
    b.getPanels().savePanel().descriptionField.setText ("mine", false);
    ok();
    EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (noteOf (kit), "theirs");
    // A refused save reloads nothing, so no load is reported.
    EXPECT_TRUE (presetLoaded.isEmpty());

    // Loaded again, saved.
    load (kit);
    presetLoaded.clear();
    b.saveButton.onClick();
    b.getPanels().savePanel().descriptionField.setText ("mine", false);
    ok();
    EXPECT_EQ (status(), "Saved Kit");
    EXPECT_EQ (noteOf (kit), "mine");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (processor().getLoadedMtimeMs(), vorn::BankDisk::writeTimeMs (kit));
    EXPECT_EQ (presetLoaded, juce::StringArray ({ "Kit" }));
    EXPECT_EQ (selectedRowName(), "Kit");

    // The file goes away under the open panel.
    b.saveButton.onClick();
    ASSERT_TRUE (kit.deleteFile());
    ok();
    EXPECT_EQ (status(), "The loaded preset's file is gone (moved or deleted outside Vorn). Use SAVE AS.");
    EXPECT_FALSE (kit.exists());
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    b.closeSavePanel();

    // The host restores a state under the open panel: nothing is loaded any more.
    const auto pad = writePreset ("Pad");
    load (pad);
    b.saveButton.onClick();
    // Clearing the loaded preset while the panel is open leaves OK nothing to save to. It closes
    // the panel and leaves no panel mode set.
    processor().clearLoadedPreset();
    ok();
    EXPECT_EQ (status(), "There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isRenamingPreset() || b.getPanels().isEditingMetadata() || b.getPanels().isFolderForm());
}

TEST_F (BrowserOps, SaveOfADefaultLookalikeAndTheStartupDefault)
{
    // "Default 2" is not the startup Default, so saving it reports that the startup preset was
    // left unchanged.
    const auto lookalike = writePreset ("Default 2");
    auto& b = open();
    load (lookalike);
    b.saveButton.onClick();
    ok();
    EXPECT_EQ (status(), "Saved Default 2 - your startup Default is kept unchanged");

    // With the root shown and no row selected, saveAsStartupDefault writes
    // PresetStore::defaultPresetFile and selects it: folder index 0 is the root, shown at list row
    // 2.
    showFolder ("");
    b.getPresetList().list().deselectAllRows();
    b.getActions().saveAsStartupDefault();
    EXPECT_EQ (status(), "Saved as the startup default (in the bank root); every new insert of Vorn starts here. Save over it again to change it.");
    EXPECT_EQ (b.getFolderList().selectedIndex(), 0);
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), 2);
    EXPECT_EQ (selectedRowName(), "Default");
    PresetRecord r;
    ASSERT_TRUE (PresetStore::readPresetFile (PresetStore::defaultPresetFile(), r));
    EXPECT_EQ (r.name, "Default");
}

//==============================================================================
TEST_F (BrowserOps, RenameCarriesTheStarTheLoadedPresetTheHiddenPathAndTheSelection)
{
    // Kit is starred, loaded and shown by name, so the rename has to carry each of those records
    // to the new path.
    const auto kit = writePreset ("Drums/Kit", "Punchy", { "warm" });
    writePreset ("Drums/Snare");
    star (kit);
    auto& b = open();
    load (kit);
    b.setCurrentName ("Kit");

    // RENAME prefills the name, description and tags, and leaves the name editable.
    b.renameButton.onClick();
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().isRenamingPreset());
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");
    EXPECT_FALSE (b.getPanels().savePanel().nameField.isReadOnly());
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), "Punchy");
    EXPECT_EQ (b.getPanels().savePanel().tagsField.getText(), "warm");

    // A name already used in the folder is refused, and Kit stays where it was.
    type ("Snare", "Punchy", "warm");
    ok();
    EXPECT_EQ (status(), "\"Snare\" already exists there. Nothing was renamed.");
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (kit.existsAsFile());

    // A new name moves the file and writes the new note in the same OK.
    type ("Kick", "Harder", "warm, hard");
    ok();
    const auto kick = inBank ("Drums/Kick.VORNPreset");
    EXPECT_EQ (status(), "Renamed to Kick");
    EXPECT_FALSE (kit.exists());
    EXPECT_EQ (noteOf (kick), "Harder");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isRenamingPreset());

    // The four records.
    EXPECT_TRUE (PresetStore::isFavourite (kick));
    EXPECT_FALSE (PresetStore::isFavourite (kit));
    EXPECT_EQ (processor().getLoadedFile(), kick);
    EXPECT_EQ (processor().getLoadedName(), "Kick");
    EXPECT_EQ (b.getCurrentName(), "Kick");
    EXPECT_EQ (presetRenamed, juce::StringArray ({ "Kick" }));
    EXPECT_TRUE (b.isHidden (kit.getFullPathName()));
    EXPECT_FALSE (b.isHidden (kick.getFullPathName()));
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (selectedRowName(), "Kick");

    // A change of letter case alone; the path text changes, so the old spelling is hidden.
    b.renameButton.onClick();
    // A change of letter case alone is accepted, and the listing shows the new spelling.
    type ("KICK", "Harder", "warm, hard");
    ok();
    EXPECT_EQ (status(), "Renamed to KICK");
    EXPECT_EQ (rowNames(), juce::StringArray ({ "KICK", "Snare" }));

    // Renaming a preset that is not loaded leaves the shown name alone.
    presetRenamed.clear();
    selectRow (inBank ("Drums/Snare.VORNPreset"));
    b.renameButton.onClick();
    type ("Clap");
    ok();
    EXPECT_EQ (status(), "Renamed to Clap");
    EXPECT_EQ (b.getCurrentName(), "KICK");
    EXPECT_TRUE (presetRenamed.isEmpty());
}

TEST_F (BrowserOps, RenameLooksAtTheDiskAgainOnOk)
{
    // Each case changes the disk between opening RENAME and OK, and expects its own refusal text.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> meanwhile;
        juce::String status;
    };

    const Case cases[] = {
        { "another instance rewrote it", [] (const juce::File& f) { rewriteOutside (f, "theirs"); },
          "\"Kit\" changed on disk since you opened RENAME (another instance, or the file manager). Nothing was renamed - close this and reopen RENAME to work from the current contents." },
        { "deleted", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); },
          "\"Kit\" is gone (moved or deleted outside Vorn). Nothing was renamed." },
        { "a folder took its place", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); ASSERT_TRUE (f.createDirectory()); },
          "A folder now has the name \"Kit\". The preset file is gone. Nothing was renamed." },
        { "its folder went", [] (const juce::File& f) { ASSERT_TRUE (f.getParentDirectory().deleteRecursively()); },
          "The folder that held \"Kit\" was renamed, moved or deleted outside Vorn. Vorn does not guess which folder it became. Nothing was renamed - close this, find the preset in the browser and rename it there." },
    };

    // Each case starts from a fresh home and browser, because the previous case left the file
    // rewritten, deleted, replaced or without its folder.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        destroyBrowser();
        wipeHome();
        // The bank root is made again after the wipe, before the preset is written into it.
        ASSERT_TRUE (root().createDirectory().wasOk());
        const auto kit = writePreset ("Drums/Kit", "mine");
        auto& b = open();
        showFolder ("Drums");
        selectRow (kit);

        b.renameButton.onClick();
        ASSERT_TRUE (b.getPanels().savePanel().isVisible());
        // The change lands after the panel has read the file and before OK, so the OK half must
        // read the disk again.
        c.meanwhile (kit);
        type ("Kick", "new words");
        ok();

        EXPECT_EQ (status(), c.status);
        EXPECT_TRUE (b.getPanels().savePanel().isVisible()) << "a refusal keeps what was typed";
        EXPECT_FALSE (inBank ("Drums/Kick.VORNPreset").exists());
    }
}

TEST_F (BrowserOps, RenameDecidesItsTargetAndRefusesWhatItCannotRename)
{
    // Junk has the preset extension but not preset contents, which gives the unreadable-file
    // refusal.
    writePreset ("Drums/Kit");
    writeText (inBank ("Drums/Junk.VORNPreset"), "not a preset");
    auto& b = open();
    showFolder ("Drums");

    // With no row selected and the preset list used last, there is nothing to rename.
    b.getPresetList().list().deselectAllRows();
    b.renameButton.onClick();
    EXPECT_EQ (status(), "Select a preset to rename, or pick a folder on the left.");

    // An unreadable preset is refused before any panel opens.
    selectRow (inBank ("Drums/Junk.VORNPreset"));
    b.renameButton.onClick();
    EXPECT_EQ (status(), "Could not read that file.");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());

    // The folder list was used last, but a preset row is selected: the preset is renamed.
    selectRow (inBank ("Drums/Kit.VORNPreset"));
    b.setFolderListUsedLast (true);
    b.renameButton.onClick();
    EXPECT_TRUE (b.getPanels().isRenamingPreset());
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");

    // An open panel is closed by a refusal of the Default.
    showFolder ("");
    selectRow (PresetStore::defaultPresetFile());
    b.renameButton.onClick();
    EXPECT_EQ (status(), "\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isRenamingPreset());

    // With no row selected and the folder list last: the folder.
    b.getPresetList().list().deselectAllRows();
    b.setFolderListUsedLast (true);
    b.renameButton.onClick();
    EXPECT_EQ (status(), "That is the preset bank itself, not a folder. Select a folder to rename it.");
    showFolder ("Drums");
    b.getPresetList().list().deselectAllRows();
    b.setFolderListUsedLast (true);
    b.renameButton.onClick();
    // A real folder opens the folder form, with its full path recorded as the folder being
    // renamed.
    EXPECT_TRUE (b.getPanels().isFolderForm());
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "RENAME FOLDER");
    EXPECT_EQ (b.getPanels().folderRenamed(), inBank ("Drums").getFullPathName());
    b.closeSavePanel();

    // The favourites view has no folder to rename, even with the folder list used last.
    b.showFavourites();
    b.setFolderListUsedLast (true);
    b.renameButton.onClick();
    EXPECT_EQ (status(), "Favorites is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");
}

//==============================================================================
TEST_F (BrowserOps, DescriptionAndTagsFromTheTagMenu)
{
    // The stored note starts with a mode sentence that the panel leaves out: only "Punchy" reaches
    // the description field.
    const auto kit = writePreset ("Kit", "Saved in MID mode. Punchy", { "warm" });
    auto& b = open();
    load (kit);

    // doEditMetadata needs a selected row and refuses without one.
    b.getPresetList().list().deselectAllRows();
    b.getActions().doEditMetadata();
    EXPECT_EQ (status(), "Select a preset first, then EDIT DESCRIPTION AND TAGS.");

    // "New tag..." in the tag menu selects the preset and opens the panel.
    b.getMenus().chooseTagRow (kit, {}, (int) vorn::BrowserMenus::TagAction::editTags);
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().isEditingMetadata());
    EXPECT_EQ (selectedRowName(), "Kit");
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "NAME (fixed - this edits the description and tags only)");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");
    EXPECT_TRUE (b.getPanels().savePanel().isNameLocked());
    EXPECT_EQ (b.getPanels().savePanel().descriptionField.getText(), "Punchy");
    EXPECT_EQ (b.getPanels().savePanel().tagsField.getText(), "warm");

    // 201 characters against the 200 the strip shows: refused with the count over, and the panel
    // stays open.
    b.getPanels().savePanel().descriptionField.setText (juce::String::repeatedString ("x", 201), false);
    ok();
    EXPECT_EQ (status(), "Description is 1 character over; the strip shows 200.");
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());

    b.getPanels().savePanel().descriptionField.setText ("Thin", false);
    b.getPanels().savePanel().tagsField.setText ("warm, new", false);
    ok();
    EXPECT_EQ (status(), "Description and tags updated for \"Kit\".");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isEditingMetadata());
    EXPECT_EQ (noteOf (kit), "Thin");
    // The strip shows the tags, a separator, then the description.
    EXPECT_EQ (b.statusStrip().getInfo(), juce::String (juce::CharPointer_UTF8 ("warm, new  \xc2\xb7  Thin")));
    // Kit is loaded, so the browser's own metadata write updates the stored time.
    EXPECT_EQ (processor().getLoadedMtimeMs(), vorn::BankDisk::writeTimeMs (kit))
        << "the next SAVE must not find the browser's own edit changed on disk";

    // Gone, or rewritten by a program that does not write the root this one reads.
    b.getActions().doEditMetadata();
    ASSERT_TRUE (kit.deleteFile());
    ok();
    EXPECT_EQ (status(), "\"Kit\" is gone (moved or deleted outside Vorn). Nothing was written.");

    const auto pad = writePreset ("Pad", "Soft");
    showFolder ("");
    selectRow (pad);
    b.getActions().doEditMetadata();
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    {
        // While the panel is open, the XML root element is renamed; OK refuses the update and the
        // file's bytes stay identical.
        auto xml = PresetStore::readXmlFile (pad);
        ASSERT_NE (xml, nullptr);
        xml->setTagName ("vorn");
        ASSERT_TRUE (PresetStore::writeXmlFile (pad, *xml));
    }
    const auto before = bytesOf (pad);
    ok();
    EXPECT_EQ (status(), "Could not update that preset's description and tags.");
    EXPECT_EQ (bytesOf (pad), before);
}

TEST_F (BrowserOps, MetadataInTheFavoritesViewRefreshesTheView)
{
    // Kit is starred so that it appears in the favourites view, where the edit is made.
    const auto kit = writePreset ("Drums/Kit", "old");
    star (kit);
    auto& b = open();
    b.showFavourites();
    selectRow (kit);

    b.getActions().doEditMetadata();
    b.getPanels().savePanel().descriptionField.setText ("new", false);
    ok();
    EXPECT_EQ (status(), "Description and tags updated for \"Kit\".");
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::favourites);
    // Runs the message loop for 20 ms so that anything the edit queued runs; the view must still
    // be favourites afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Kit" }));
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::favourites);
}

//==============================================================================
TEST_F (BrowserOps, DeletePresetAsksThenMovesItToTheTrash)
{
    // Kit is starred and loaded, and Snare stays beside it so the list is not empty after the
    // deletion.
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    star (kit);
    auto& b = open();
    load (kit);
    // One timer tick brings the bank bar up to date, so it starts out showing the loaded file as
    // present.
    bar->timerCallback();
    EXPECT_FALSE (bar->isMissing());

    b.deleteButton.onClick();
    ASSERT_TRUE (b.getPanels().confirmation().isVisible());
    EXPECT_EQ (b.getPanels().confirmation().question, "Delete \"Kit\"?");

    // Cancel closes the question and leaves the file in place.
    b.getPanels().confirmation().runCancel();
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_TRUE (kit.existsAsFile());

    b.deleteButton.onClick();
    // OK moves the file into the trash, with an info record whose Path line holds the original
    // path with spaces written as %20.
    b.getPanels().confirmation().runOk();
    EXPECT_EQ (status(), "Deleted (moved to the Trash).");
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
    EXPECT_FALSE (kit.exists());
    EXPECT_TRUE (trashFiles().getChildFile ("Kit.VORNPreset").existsAsFile());
    const auto info = trashInfo().getChildFile ("Kit.VORNPreset.trashinfo");
    ASSERT_TRUE (info.existsAsFile());
    EXPECT_TRUE (info.loadFileAsString().contains ("Path=" + kit.getFullPathName().replace (" ", "%20")));

    // The deletion unstars Kit and unloads it while keeping its path as missing for the bar. It
    // also hides the old path and drops the row.
    EXPECT_FALSE (PresetStore::isFavourite (kit));
    EXPECT_TRUE (PresetStore::loadFavourites().isEmpty());
    EXPECT_EQ (processor().getLoadedFile(), juce::File());
    EXPECT_EQ (processor().getMissingLoadedPath(), kit);
    EXPECT_TRUE (bar->isMissing()) << "the bank bar shows the deletion at once";
    EXPECT_TRUE (b.isHidden (kit.getFullPathName()));
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Snare" }));

    // Gone between the question and OK: reported, nothing goes to the Trash.
    const auto snare = inBank ("Drums/Snare.VORNPreset");
    selectRow (snare);
    b.deleteButton.onClick();
    ASSERT_TRUE (snare.deleteFile());
    b.getPanels().confirmation().runOk();
    EXPECT_EQ (status(), "\"Snare\" is already gone (deleted or moved outside Vorn). It was NOT moved to the Trash.");
    EXPECT_FALSE (trashFiles().getChildFile ("Snare.VORNPreset").exists());
    EXPECT_TRUE (rowNames().isEmpty());

    // With no row left, DELETE has no target and asks nothing.
    b.deleteButton.onClick();
    EXPECT_EQ (status(), "Select a preset to delete, or pick a folder on the left.");
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());

    // The startup Default cannot be deleted from the browser.
    showFolder ("");
    selectRow (PresetStore::defaultPresetFile());
    b.deleteButton.onClick();
    EXPECT_EQ (status(), "\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with.");
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());
}

TEST_F (BrowserOps, DeleteFolderWhenTheFolderListWasUsedLast)
{
    // Drums holds two presets, one of them in Sub, plus a non-preset file that the question counts
    // separately. Snare in Sub is starred.
    const auto kit = writePreset ("Drums/Kit");
    const auto snare = writePreset ("Drums/Sub/Snare");
    writeText (inBank ("Drums/notes.txt"), "notes");
    writePreset ("Keys/Rhodes");
    star (snare);
    auto& b = open();
    load (kit);
    showFolder ("Drums");
    selectRow (kit);
    b.setFolderListUsedLast (true);   // a click on the folder list after the row

    b.deleteButton.onClick();
    ASSERT_TRUE (b.getPanels().confirmation().isVisible());
    // Counts span sub-folders: Kit and Sub/Snare make 2 presets, and notes.txt is 1 other file.
    EXPECT_EQ (b.getPanels().confirmation().question,
               "Move the folder \"Drums\" to the Trash?\n\nIt contains 2 presets and 1 other file, which go with it. You can put them back from the Trash.");

    // The whole folder goes to the trash with a single info record, for Drums.
    b.getPanels().confirmation().runOk();
    EXPECT_EQ (status(), "Folder \"Drums\" moved to the Trash.");
    EXPECT_FALSE (inBank ("Drums").exists());
    EXPECT_TRUE (trashFiles().getChildFile ("Drums/Sub/Snare.VORNPreset").existsAsFile());
    EXPECT_TRUE (trashInfo().getChildFile ("Drums.trashinfo").existsAsFile());

    // The star inside it is cleared, and the loaded Kit becomes missing. The folder leaves the
    // list, the selection falls back to the root, and the folder-list flag is reset.
    EXPECT_TRUE (PresetStore::loadFavourites().isEmpty());
    EXPECT_EQ (processor().getLoadedFile(), juce::File());
    EXPECT_EQ (processor().getMissingLoadedPath(), kit);
    EXPECT_TRUE (bar->isMissing());
    EXPECT_TRUE (b.isHidden (snare.getFullPathName()));
    EXPECT_EQ (b.getFolderList().indexOf (inBank ("Drums").getFullPathName()), -1);
    EXPECT_EQ (selectedFolder(), root());
    EXPECT_FALSE (b.folderListUsedLast());

    // The folder vanished between the question and OK.
    showFolder ("Keys");
    b.setFolderListUsedLast (true);
    b.deleteButton.onClick();
    // One preset and no other files give the singular wording.
    EXPECT_EQ (b.getPanels().confirmation().question,
               "Move the folder \"Keys\" to the Trash?\n\nIt contains 1 preset, which goes with it. You can put them back from the Trash.");
    // Keys vanishes after the question. OK refuses and changes no star, yet still hides its preset
    // and returns the selection to the root.
    ASSERT_TRUE (inBank ("Keys").deleteRecursively());
    b.getPanels().confirmation().runOk();
    EXPECT_EQ (status(), "The folder \"Keys\" is gone (renamed, moved or deleted outside Vorn). It was NOT moved to the Trash, and no stars were changed.");
    EXPECT_TRUE (b.isHidden (inBank ("Keys/Rhodes.VORNPreset").getFullPathName()));
    EXPECT_EQ (selectedFolder(), root());

    // The folder menu's "Delete folder..." of a folder that is gone, and the side refusals.
    b.getActions().deleteFolder (inBank ("Strings"));
    EXPECT_EQ (status(), "The folder \"Strings\" is gone (renamed, moved or deleted outside Vorn). Nothing was deleted.");
    EXPECT_FALSE (b.getPanels().confirmation().isVisible());

    // The root, selected now, and the favourites view are both refused as folders to delete.
    b.setFolderListUsedLast (true);
    b.deleteButton.onClick();
    EXPECT_EQ (status(), "That is the preset bank itself, not a folder. Select a folder to delete it.");
    b.showFavourites();
    b.setFolderListUsedLast (true);
    b.deleteButton.onClick();
    EXPECT_EQ (status(), "Favorites is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
}

//==============================================================================
TEST_F (BrowserOps, NewFolderInsideTheSelectedFolder)
{
    writePreset ("Drums/Kit");
    auto& b = open();

    // At the root, the mode note names the top of the bank as the place the folder goes.
    showFolder ("");
    b.newFolderButton.onClick();
    EXPECT_EQ (b.getPanels().savePanel().getModeNote(),
               "The new folder goes inside the top of the bank. Right-click a folder to create one inside that folder instead.");

    showFolder ("Drums");
    b.newFolderButton.onClick();
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().isFolderForm());
    // The form records the selected folder as the parent and hides description and tags.
    EXPECT_EQ (b.getPanels().newFolderParent(), inBank ("Drums").getFullPathName());
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "FOLDER NAME");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "");
    EXPECT_FALSE (b.getPanels().savePanel().descriptionField.isVisible());
    EXPECT_FALSE (b.getPanels().savePanel().tagsField.isVisible());
    EXPECT_EQ (b.getPanels().savePanel().getModeNote(),
               "The new folder goes inside \"Drums\". Right-click a folder to create one inside that folder instead.");

    // Spaces around the folder name are trimmed.
    type (" Kicks ");
    ok();
    EXPECT_EQ (status(), "Folder \"Kicks\" ready; Save will put presets in it.");
    EXPECT_TRUE (inBank ("Drums/Kicks").isDirectory());
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isFolderForm());
    // The new folder is added to the list and selected, with its list row two past its index.
    EXPECT_EQ (selectedFolder(), inBank ("Drums/Kicks"));
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), b.getFolderList().selectedIndex() + 2);
    EXPECT_TRUE (b.getFolderList().all().contains (inBank ("Drums/Kicks")));

    // Another program makes the same folder while the panel is open.
    showFolder ("Drums");
    b.newFolderButton.onClick();
    type ("Toms");
    ASSERT_TRUE (inBank ("Drums/Toms").createDirectory());
    ok();
    EXPECT_EQ (status(), "Folder \"Toms\" already exists.");
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());

    // A plain file named Notes blocks the directory, so the create fails and the file stays.
    type ("Notes");
    writeText (inBank ("Drums/Notes"), "a file, not a folder");
    ok();
    EXPECT_EQ (status(), "Could not create that folder (permissions?)");
    EXPECT_TRUE (inBank ("Drums/Notes").existsAsFile());
    b.closeSavePanel();

    // The favourites view has no folder to create inside.
    b.showFavourites();
    b.newFolderButton.onClick();
    EXPECT_EQ (status(), "Pick a folder on the left first; Favorites is a view, not a place a folder can go inside.");
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
}

// The lists an operation leaves behind come from the last walk at once, even while a pass is
// held in the disk (walking a large bank takes longer than a frame; a hung folder, forever):
// the folder the operation made is listed and selected, and what the held pass has still to
// bring (a folder another program added) shows once the listing that the re-read asked for
// has come.
TEST_F (BrowserOps, AnOperationsListsNeverWaitForAWalkAndTheListingFollows)
{
    writePreset ("Drums/Kit");
    writePreset ("Keys/Rhodes");
    auto& b = open();
    // A full pass first puts the lists in step with the disk.
    ASSERT_TRUE (passAndWait (b));

    juce::WaitableEvent entered, released;
    // The hook blocks the walker inside its first read until released is signalled, for up to 30
    // s. entered tells the test that the pass is held there.
    vorn::BankWalker::setReadHook ([&] (const juce::File&)
                                   {
                                       entered.signal();
                                       released.wait (30000);
                                   });
    // Pads is written after the settled pass, so only the held pass could list it.
    writePreset ("Pads/Warm");
    ASSERT_TRUE (b.getWatcher().startPass());
    ASSERT_TRUE (entered.wait (10000));

    showFolder ("Drums");
    b.newFolderButton.onClick();
    type ("Kicks");
    // Only OK is timed; it has to finish within listingWaitMs even though the pass cannot move on.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ok();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The time is printed for the log; the assertion below is the check.
    std::printf ("NEW FOLDER with a pass held in the disk: %.2f ms\n", elapsed);

    EXPECT_LT (elapsed, (double) vorn::BankWatcher::listingWaitMs) << "the lists waited for the held pass";
    EXPECT_TRUE (inBank ("Drums/Kicks").isDirectory());
    EXPECT_EQ (selectedFolder(), inBank ("Drums/Kicks"));
    // Pads stays absent while the pass is held, yet Kicks, made by the browser, is already listed
    // and selected.
    EXPECT_FALSE (b.getFolderList().all().contains (inBank ("Pads"))) << "not walked yet";
    EXPECT_TRUE (b.getWatcher().isPassRunning()) << "the pass is still held";

    released.signal();
    // Once released, pumpUntil runs the message loop until the listing includes Pads; Kicks and
    // its selection survive that refresh.
    EXPECT_TRUE (pumpUntil ([&] { return b.getFolderList().all().contains (inBank ("Pads")); }));
    EXPECT_TRUE (b.getFolderList().all().contains (inBank ("Drums/Kicks")));
    EXPECT_EQ (selectedFolder(), inBank ("Drums/Kicks"));
    // The browser's own new folder must not be reported as an outside change.
    EXPECT_NE (status(), vorn::BankWatcher::bankChangedText) << "the browser's own change is no outside change";
    // Waits for every pass to end before removing the hook.
    ASSERT_TRUE (waitForPasses (b));
    vorn::BankWalker::setReadHook ({});
}

TEST_F (BrowserOps, RenameFolderCarriesTheLoadedPresetStarsAndSelection)
{
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Keys/Rhodes");
    star (kit);
    auto& b = open();
    load (kit);

    // The folder menu's "Rename folder..." with a preset of it selected.
    b.getActions().doRenameFolder (inBank ("Drums"));
    ASSERT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().isFolderForm());
    EXPECT_EQ (b.getPanels().savePanel().nameLabel.getText(), "RENAME FOLDER");
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Drums");
    EXPECT_EQ (b.getPanels().savePanel().getModeNote(), "Rename the folder. The presets inside keep their own names untouched.");
    EXPECT_FALSE (b.getPanels().savePanel().descriptionField.isVisible());

    // Its own name: closes without a word.
    b.setStatus ({});
    ok();
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_FALSE (b.getPanels().isFolderForm());
    EXPECT_TRUE (inBank ("Drums").isDirectory());

    b.getActions().doRenameFolder (inBank ("Drums"));
    // "keys" differs from the existing Keys only in letter case and is refused.
    type ("keys");
    ok();
    EXPECT_EQ (status(), "\"keys\" already exists.");
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());

    // Beats moves every preset in the folder. The star, the loaded file, the hidden old path and
    // the folder and row selections all follow to the new path, and folderRenamed is cleared.
    type ("Beats");
    ok();
    const auto moved = inBank ("Beats/Kit.VORNPreset");
    EXPECT_EQ (status(), "Folder renamed to \"Beats\".");
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());
    EXPECT_EQ (b.getPanels().folderRenamed(), "");
    EXPECT_TRUE (PresetStore::isFavourite (moved));
    EXPECT_EQ (processor().getLoadedFile(), moved);
    EXPECT_EQ (processor().getLoadedName(), "Kit");
    EXPECT_TRUE (b.isHidden (kit.getFullPathName()));
    EXPECT_EQ (selectedFolder(), inBank ("Beats"));
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), b.getFolderList().selectedIndex() + 2);
    EXPECT_EQ (selectedRowName(), "Kit") << "the selected preset is selected again at its new path";

    // Removed by another program while the panel was open.
    b.getActions().doRenameFolder (inBank ("Keys"));
    ASSERT_TRUE (inBank ("Keys").deleteRecursively());
    type ("Pianos");
    ok();
    EXPECT_EQ (status(), "Could not rename that folder to \"Pianos\". Something took that name just now, or the bank refused the write.");
    EXPECT_FALSE (inBank ("Pianos").exists());
}

//==============================================================================
TEST_F (BrowserOps, DropsMovePresetsAndFolders)
{
    // Keys already holds a Kit, which makes the name clash below.
    const auto kit = writePreset ("Drums/Kit");
    writePreset ("Drums/Sub/Snare");
    writePreset ("Keys/Kit");
    star (kit);
    auto& b = open();
    load (kit);
    showFolder ("Drums");

    // Maps a relative folder to its index in the folder list, which is what the move calls take as
    // their target.
    const auto index = [&] (const juce::String& relative) { return b.getFolderList().indexOf (inBank (relative).getFullPathName()); };

    // Into Keys the move is refused by the clash; into Drums there is nothing to do.
    b.movePreset (kit.getFullPathName(), index ("Keys"));
    EXPECT_EQ (status(), "\"Keys\" already has a \"Kit\". Rename one of them first; nothing was moved.");
    EXPECT_TRUE (kit.existsAsFile());

    b.movePreset (kit.getFullPathName(), index ("Drums"));
    EXPECT_EQ (status(), "\"Kit\" is already in \"Drums\".");

    // Index 0 is the root. The loaded file, the star, the hidden old path and the selections
    // follow the moved preset there.
    b.movePreset (kit.getFullPathName(), 0);
    const auto atTop = inBank ("Kit.VORNPreset");
    EXPECT_EQ (status(), "Moved \"Kit\" to the top of the bank.");
    EXPECT_TRUE (atTop.existsAsFile());
    EXPECT_EQ (processor().getLoadedFile(), atTop);
    EXPECT_TRUE (PresetStore::isFavourite (atTop));
    EXPECT_TRUE (b.isHidden (kit.getFullPathName()));
    EXPECT_EQ (selectedFolder(), root());
    EXPECT_EQ (selectedRowName(), "Kit");

    // The startup Default, a path with no file, and an index past the list (99) are each refused.
    b.movePreset (PresetStore::defaultPresetFile().getFullPathName(), index ("Keys"));
    EXPECT_EQ (status(), "\"Default\" is the startup preset and stays in the bank root. Nothing was moved.");
    b.movePreset (inBank ("Drums/Gone.VORNPreset").getFullPathName(), index ("Keys"));
    EXPECT_EQ (status(), "\"Gone\" is gone (deleted or moved outside Vorn). Nothing was moved.");
    b.movePreset (atTop.getFullPathName(), 99);
    EXPECT_EQ (status(), "That folder is no longer in the bank. Nothing was moved.");

    // Folders.
    b.moveFolder (inBank ("Drums").getFullPathName(), index ("Drums/Sub"));
    EXPECT_EQ (status(), "Cannot move \"Drums\" inside itself.");
    b.moveFolder (inBank ("Drums").getFullPathName(), index ("Drums"));
    EXPECT_EQ (status(), "Cannot move \"Drums\" inside itself.");

    // Snare is loaded so that the folder move has to carry the loaded file along.
    load (inBank ("Drums/Sub/Snare.VORNPreset"));
    b.moveFolder (inBank ("Drums/Sub").getFullPathName(), index ("Keys"));
    EXPECT_EQ (status(), "Moved folder \"Sub\" to \"Keys\", with everything in it.");
    EXPECT_EQ (processor().getLoadedFile(), inBank ("Keys/Sub/Snare.VORNPreset"));
    EXPECT_TRUE (b.isHidden (inBank ("Drums/Sub/Snare.VORNPreset").getFullPathName()));
    EXPECT_EQ (selectedFolder(), inBank ("Keys"));

    // A folder already in its target, and a folder that does not exist, are both refused.
    b.moveFolder (inBank ("Keys/Sub").getFullPathName(), index ("Keys"));
    EXPECT_EQ (status(), "\"Sub\" is already in \"Keys\".");
    b.moveFolder (inBank ("Nowhere").getFullPathName(), 0);
    EXPECT_EQ (status(), "The folder \"Nowhere\" is gone (renamed, moved or deleted outside Vorn). Nothing was moved.");
}

//==============================================================================
TEST_F (BrowserOps, AClickOnTheStatusStripRenamesTheSelectedPreset)
{
    // The root is shown, and the status, message and hint are cleared, so the strip starts out
    // blank.
    const auto kit = writePreset ("Kit");
    auto& b = open();
    showFolder ("");
    b.setStatus ({});
    b.statusStrip().clearMessage();
    b.statusStrip().setHint ({});

    // Points inside and outside the strip; the one pixel up and to the left of its top-left corner
    // is outside.
    const auto strip = b.statusStripArea();
    const auto inStrip = strip.getCentre();
    const auto outside = b.getPresetList().list().getBounds().getCentre();

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool hotspot;
    };

    // Only a selected preset, with nothing else on the strip and no panel over it, makes the
    // strip's centre a rename hotspot. A message, a hint, the save panel or a confirmation each
    // turn it off.
    const Case cases[] = {
        { "a selected preset", [&] { selectRow (kit); }, true },
        { "no selected preset", [&] { b.getPresetList().list().deselectAllRows(); }, false },
        { "a status message", [&] { selectRow (kit); b.setStatus ("Saved Kit"); }, false },
        { "a hover hint", [&] { selectRow (kit); b.statusStrip().setHint ("Moves the selected preset to the Trash."); }, false },
        { "the save panel", [&] { selectRow (kit); b.saveAsButton.onClick(); }, false },
        { "the confirmation", [&] { selectRow (kit); b.getPanels().confirm ("Delete \"Kit\"?", {}); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case first clears panels, message and hint, so no case inherits the state of the
        // one before.
        b.getPanels().reset();
        b.statusStrip().clearMessage();
        b.statusStrip().setHint ({});
        c.arrange();
        EXPECT_EQ (b.isOverRenameHotspot (inStrip), c.hotspot);
        EXPECT_FALSE (b.isOverRenameHotspot (outside));
        EXPECT_FALSE (b.isOverRenameHotspot (strip.getTopLeft() - juce::Point<int> (1, 1)));
    }

    // The pointing hand over the strip, the normal cursor elsewhere; a click opens RENAME.
    b.getPanels().reset();
    b.statusStrip().clearMessage();
    selectRow (kit);
    // The folder-list flag is set so that the check after the click shows a strip click clearing
    // it.
    b.setFolderListUsedLast (true);
    // The cursor follows the hotspot on mouse moves.
    b.mouseMove (mouseAt (b, inStrip, inStrip));
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    b.mouseMove (mouseAt (b, outside, outside));
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // mouseUp opens RENAME only for a left-button press that began inside the strip.
    b.mouseUp (mouseAt (b, inStrip, outside));
    EXPECT_FALSE (b.getPanels().savePanel().isVisible()) << "a press that began elsewhere is no click on the strip";
    b.mouseUp (mouseAt (b, inStrip, inStrip, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE (b.getPanels().savePanel().isVisible());

    b.mouseUp (mouseAt (b, inStrip, inStrip));
    EXPECT_TRUE (b.getPanels().savePanel().isVisible());
    EXPECT_TRUE (b.getPanels().isRenamingPreset());
    EXPECT_FALSE (b.folderListUsedLast());
    EXPECT_EQ (b.getPanels().savePanel().nameField.getText(), "Kit");
}

//==============================================================================
TEST_F (BrowserOps, SearchNeverShowsWhatAnOperationRemovedWhileAPassWalkedTheBank)
{
    // Three presets carry the note "drum" and match the search; Pad does not.
    const auto kick = writePreset ("Kick", "drum");
    writePreset ("Drums/Snare", "drum");
    writePreset ("Drums/Hat", "drum");
    writePreset ("Elsewhere/Pad", "pad");
    auto& b = open();
    ASSERT_TRUE (passAndWait (b));

    // Searches for "drum" and collects the matches as bank-relative paths without extension,
    // sorted case-sensitively. It then clears the search so each call starts from the plain
    // listing.
    const auto search = [&]
    {
        b.searchBox.setText ("drum", false);
        b.runSearch();
        juce::StringArray found;
        for (const auto& f : b.getPresetList().all())
            found.add (f.getRelativePathFrom (root()).upToLastOccurrenceOf (".", false, false));
        found.sort (false);
        b.clearSearch();
        return found;
    };
    ASSERT_EQ (search(), juce::StringArray ({ "Drums/Hat", "Drums/Snare", "Kick" }));

    // A pass has walked the bank; before its result arrives, the browser moves Kick and
    // renames Drums. The result still holds the old paths.
    const auto before = b.getIndex();
    ASSERT_TRUE (b.getWatcher().startPass());
    // Busy-waits until the walk itself ends; its result is then waiting to be delivered, and still
    // holds the old paths.
    while (b.getWatcher().isPassRunning())
        std::this_thread::yield();

    // The move and the folder rename run after the walk but before its result is delivered.
    showFolder ("");
    b.movePreset (kick.getFullPathName(), b.getFolderList().indexOf (inBank ("Elsewhere").getFullPathName()));
    ASSERT_EQ (status(), "Moved \"Kick\" to \"Elsewhere\".");
    b.getActions().doRenameFolder (inBank ("Drums"));
    type ("Beats");
    ok();
    ASSERT_EQ (status(), "Folder renamed to \"Beats\".");

    // pumpUntil runs the message loop until the pass's result replaces the index.
    ASSERT_TRUE (pumpUntil ([&] { return b.getIndex() != before; }));
    ASSERT_NE (b.getIndex()->find (kick.getFullPathName()), nullptr) << "the result of the pass that ran before the changes";
    // The index came from the older walk, yet the search shows none of the moved or renamed paths.
    EXPECT_EQ (search(), juce::StringArray());

    // That pass found the bank changed, but its walk is older than the lists: they are read
    // from the disk again, not from its folders.
    EXPECT_GE (b.getFolderList().indexOf (inBank ("Beats").getFullPathName()), 0);
    EXPECT_EQ (b.getFolderList().indexOf (inBank ("Drums").getFullPathName()), -1);

    // A pass started after the changes: the disk decides.
    ASSERT_TRUE (passAndWait (b));
    EXPECT_EQ (search(), juce::StringArray ({ "Beats/Hat", "Beats/Snare", "Elsewhere/Kick" }));
}

//==============================================================================
// A tag toggled from the tag menu is an own change like any other: it never hides another
// program's change to the loaded preset from the next SAVE, and never undoes a rewrite that
// lands between its read and its write.
TEST_F (BrowserOps, TogglingATagNeverHidesAnotherProgramsChangeFromSave)
{
    // Kit starts with the tag Drums, and each case toggles warm onto it after another program's
    // write.
    const auto kit = writePreset ("Kit", "mine", { "Drums" });
    auto& b = open();

    struct Case
    {
        const char* what;
        juce::int64 laterByMs;   // how much later the other program's write is stamped
    };

    // One case stamps the outside write 2000 ms later, the other only 300 ms, inside the same
    // whole second as the load.
    for (const auto& c : { Case { "a second later", 2000 }, Case { "within the same second", 300 } })
    {
        SCOPED_TRACE (c.what);
        // Resets the file's contents to the starting note and tag, and fixes its time, before each
        // load.
        ASSERT_TRUE (PresetStore::rewriteNoteAndTags (kit, "mine", { "Drums" }));
        setWriteTimeMs (kit, 1700000000100);   // the toggle's own write can never land on it
        load (kit);
        const auto loadedTime = processor().getLoadedMtimeMs();
        ASSERT_EQ (loadedTime, 1700000000100);

        // The other program's write keeps the tag, changes the note and sets mix to 20, stamped
        // laterByMs after the loaded time.
        PresetRecord theirs;
        theirs.note = "theirs";
        theirs.tags = { "Drums" };
        theirs.params["ov_vorn_mix_s"] = 20.0f;
        ASSERT_TRUE (PresetStore::writePresetFile (kit, theirs, nullptr));
        setWriteTimeMs (kit, loadedTime + c.laterByMs);

        // The toggle writes the file, but the stored time has to stay the one from the load, so
        // that the SAVE below still detects the outside write.
        b.getActions().toggleTag (kit, "warm");
        EXPECT_EQ (status(), "\"warm\" added to \"Kit\".");
        EXPECT_EQ (processor().getLoadedMtimeMs(), loadedTime) << "the stored time stays the one of the load";

        b.saveButton.onClick();
        b.getPanels().savePanel().descriptionField.setText ("overwritten", false);
        ok();
        // SAVE refuses. The file keeps the other program's note and mix, with warm added by the
        // toggle.
        EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
        b.closeSavePanel();

        PresetRecord r;
        ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
        EXPECT_EQ (r.note, "theirs");
        EXPECT_EQ (r.params.at ("ov_vorn_mix_s"), 20.0f);
        EXPECT_EQ (r.tags, juce::StringArray ({ "Drums", "warm" }));
    }

    // As loaded, the stored time follows the toggle and SAVE goes through.
    load (kit);
    b.getActions().toggleTag (kit, "warm");
    EXPECT_EQ (status(), "\"warm\" removed from \"Kit\".");
    EXPECT_EQ (processor().getLoadedMtimeMs(), vorn::BankDisk::writeTimeMs (kit));
    b.saveButton.onClick();
    ok();
    EXPECT_EQ (status(), "Saved Kit");
}

TEST_F (BrowserOps, AnotherProgramsRewriteRacingATagToggleIsNotLost)
{
    const auto kit = writePreset ("Kit", "mine", { "Drums" });
    auto& b = open();

    int fired = 0;
    // The hook runs at the toggle's commit point. On its first call for kit it rewrites the file
    // from outside, so that write lands between the toggle's read and its commit.
    vorn::BankDisk::setCommitHook ([&] (const juce::File& f)
                                   {
                                       if (f == kit && fired++ == 0)
                                           rewriteOutside (kit, "theirs");
                                   });
    b.getActions().toggleTag (kit, "warm");
    vorn::BankDisk::setCommitHook ({});

    EXPECT_EQ (fired, 1) << "the toggle's write passes the commit point";
    // The toggle gives up instead of committing. The outside note and mix remain, the tags are
    // empty (rewriteOutside writes none), and no temporary file is left in the bank.
    EXPECT_EQ (status(), "Could not update that preset's tags.");
    PresetRecord r;
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_EQ (r.note, "theirs");
    EXPECT_EQ (r.params.at ("ov_vorn_mix_s"), 20.0f);
    EXPECT_TRUE (r.tags.isEmpty());
    EXPECT_EQ (temporaryFilesIn (root()), 0);

    // With the disk quiet again, the same toggle goes through.
    b.getActions().toggleTag (kit, "warm");
    EXPECT_EQ (status(), "\"warm\" added to \"Kit\".");
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_EQ (r.note, "theirs");
    EXPECT_EQ (r.tags, juce::StringArray ({ "warm" }));
}

//==============================================================================
// The loaded preset's stored time is the one of the version that was read: another program
// that rewrites the file between the read and the moment the load records it (here, while the
// values reach the parameters) is a change on disk for the next SAVE.
TEST_F (BrowserOps, ARewriteJustAfterALoadReadTheFileIsAChangeForSave)
{
    // The file is written directly, not through writePreset, with bits at 7 and a fixed write
    // time.
    const auto kit = inBank ("Kit.VORNPreset");
    PresetRecord mine;
    mine.note = "mine";
    mine.params["ov_vorn_bits_s"] = 7.0f;
    ASSERT_TRUE (PresetStore::writePresetFile (kit, mine, nullptr));
    setWriteTimeMs (kit, 1700000000100);
    auto& b = open();

    // Finds the bits parameter by id among the processor's ranged parameters.
    juce::RangedAudioParameter* bits = nullptr;
    for (auto* p : processor().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == "ov_vorn_bits_s")
            bits = ranged;
    ASSERT_NE (bits, nullptr);
    // If the parameter already held 7, the load would fire no change and the listener below would
    // never run.
    ASSERT_NE (bits->convertFrom0to1 (bits->getValue()), 7.0f) << "the load must change the value";

    // On the first value change during the load, the listener rewrites the file and stamps it 600
    // ms after the file's time, inside the same whole second.
    struct RewriteOnFirstChange : juce::AudioProcessorParameter::Listener
    {
        juce::File file;
        int rewrites = 0;

        void parameterValueChanged (int, float) override
        {
            if (rewrites++ == 0)
            {
                rewriteOutside (file, "theirs");
                setWriteTimeMs (file, 1700000000700);   // within the same second
            }
        }

        void parameterGestureChanged (int, bool) override {}
    } outside;
    outside.file = kit;

    // The listener is attached only around the load, so that later changes cause no further
    // rewrites.
    bits->addListener (&outside);
    load (kit);
    bits->removeListener (&outside);

    ASSERT_GE (outside.rewrites, 1) << "the rewrite lands between the read and the record of the load";
    // The recorded time is the one from before the outside rewrite, so SAVE refuses and the
    // outside note stays.
    EXPECT_EQ (processor().getLoadedMtimeMs(), 1700000000100) << "the time of the version read";

    b.saveButton.onClick();
    ok();
    EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
    EXPECT_EQ (noteOf (kit), "theirs");
}

//==============================================================================
// Another program that rewrites the loaded preset in place, with as many bytes, and then puts
// its last-write time back (as rsync --inplace -t can) leaves the file's object, size and time
// as they were. SAVE must still see the change: the bytes it loaded are not the bytes there.
TEST_F (BrowserOps, SaveRefusesAPresetRewrittenInPlaceWithItsSizeAndTimePutBack)
{
    // Each case swaps one string for another of equal length, so the file's size is kept.
    struct Case { const char* what; const char* from; const char* to; };
    const Case cases[] = {
        { "a value changed", "value=\"20", "value=\"30" },
        { "the description changed", "value=\"mine\"", "value=\"ours\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case rebuilds the browser and writes Kit from scratch.
        destroyBrowser();
        const auto kit = inBank ("Kit.VORNPreset");
        kit.deleteFile();
        PresetRecord mine;
        mine.note = "mine";
        mine.params["ov_vorn_mix_s"] = 20.0f;
        ASSERT_TRUE (PresetStore::writePresetFile (kit, mine, nullptr));

        auto& b = open();
        load (kit);

        // The other program: the same file, written over in place, its time put back.
        struct stat before {};
        // stat before the edit gives the inode, size and times to compare and put back.
        ASSERT_EQ (::stat (kit.getFullPathName().toRawUTF8(), &before), 0);
        const auto loaded = bytesOf (kit);
        std::string theirs (static_cast<const char*> (loaded.getData()), loaded.getSize());
        const auto at = theirs.find (c.from);
        ASSERT_NE (at, std::string::npos);
        theirs.replace (at, std::strlen (c.from), c.to);
        ASSERT_EQ (theirs.size(), loaded.getSize());
        {
            // Opens the existing file for writing without truncating it and writes at offset 0, so
            // the inode and the length stay the same.
            const int fd = ::open (kit.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE (fd, 0);
            ASSERT_EQ (::pwrite (fd, theirs.data(), theirs.size(), 0), (ssize_t) theirs.size());
            ASSERT_EQ (::close (fd), 0);
        }
        // utimensat with both times from before puts the access and modification times back, down
        // to the nanosecond.
        const timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ (::utimensat (AT_FDCWD, kit.getFullPathName().toRawUTF8(), times, 0), 0);

        struct stat after {};
        ASSERT_EQ (::stat (kit.getFullPathName().toRawUTF8(), &after), 0);
        // These confirm that inode, size and modification time look unchanged, leaving only the
        // bytes to tell the difference.
        ASSERT_EQ (after.st_ino, before.st_ino);
        ASSERT_EQ (after.st_size, before.st_size);
        ASSERT_EQ (after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        const auto onDisk = bytesOf (kit);

        // doSave opens the SAVE panel for the loaded Kit; OK must refuse even though inode, size
        // and time match.
        b.doSave (false);
        ok();
        EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
        EXPECT_TRUE (bytesOf (kit) == onDisk) << "the other program's bytes are kept";
        // The refused save leaves no temporary file in the bank.
        EXPECT_EQ (temporaryFilesIn (root()), 0);
    }
}
