// The bank operations one by one: each message word for word, and what each operation leaves
// for the browser's four records (favourites, the loaded preset, hidden paths, lists).

#include "presets/BankOpsFixture.h"

using namespace vorn;

namespace
{
    // File names shared by the tests. midPad carries escaped characters and " MID" after "Pad";
    // the saves and renames below expect only "Pad" to survive into the name and the file name.
    const juce::String pad ("Pad.VORNPreset");
    const juce::String lead ("Lead.VORNPreset");
    const juce::String midPad (juce::CharPointer_UTF8 ("Pad \xe2\x80\x94 MID.VORNPreset"));

    using View = vorn::BankOperations::View;
    using Notify = vorn::BankOutcome::Notify;
}

using BankSave = BankOpsTest;
using BankRename = BankOpsTest;
using BankMetadata = BankOpsTest;
using BankDelete = BankOpsTest;
using BankFolderOps = BankOpsTest;
using BankMoves = BankOpsTest;
using LoadedPresetTime = BankOpsTest;
using BankStars = BankOpsTest;

//==============================================================================
TEST_F (BankSave, OpeningRefusesWhatCannotBeSaved)
{
    // A true first argument opens SAVE AS, which the panel tests below confirm. From a view that
    // is not a folder it is refused. The status names the view and points out that plain SAVE
    // still works there.
    EXPECT_EQ (ops.openSave (true, View::favourites).status,
               "Pick a folder on the left to save into; Favorites is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
    EXPECT_EQ (ops.openSave (true, View::search).status,
               "Pick a folder on the left to save into; Search is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
    // Plain SAVE with nothing loaded is refused whatever the view. Search is shown here and a
    // folder view on the next line.
    EXPECT_TRUE (ops.openSave (false, View::search).status.startsWith ("Nothing loaded"));
    EXPECT_EQ (ops.openSave (false, View::folder).status, "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");

    // The loaded file points into a Drums folder that does not exist, so the folder-vanished
    // wording comes first. The next steps give Drums contents one at a time, so each of the three
    // messages is picked by what is left on disk.
    processor.loaded.file = inBank ("Drums/Gone.VORNPreset");
    EXPECT_EQ (ops.openSave (false, View::folder).status,
               "The folder that held the loaded preset was renamed, moved or deleted outside Vorn. Vorn does not guess which folder it became. Open the preset again, or use SAVE AS.");
    // This creates Drums too, so the check now finds a folder at the loaded file's exact path and
    // reports that case.
    folder ("Drums/Gone.VORNPreset");
    EXPECT_EQ (ops.openSave (false, View::folder).status, "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
    // Drums exists but Other.VORNPreset was never made, which leaves only the plain file-gone
    // message.
    processor.loaded.file = inBank ("Drums/Other.VORNPreset");
    EXPECT_EQ (ops.openSave (false, View::folder).status,
               "The loaded preset's file is gone (moved or deleted outside Vorn). Use SAVE AS.");
    // The refusal also reports open as false, so no panel is shown for it.
    EXPECT_FALSE (ops.openSave (false, View::folder).open);
}

TEST_F (BankSave, PanelsOfSaveAndSaveAs)
{
    // The stored description starts with a "Saved in MID mode." prefix. The tags hold an empty
    // entry and one padded with spaces. The panel shows both stripped, as "Warm" and "warm, lo
    // fi".
    processor.load (preset (midPad, "Saved in MID mode. Warm", { "warm", "", " lo fi " }));

    // SAVE opens even from Favorites, where only SAVE AS was refused. Its name field is fixed to
    // the loaded name without the escaped suffix, and focus does not go to the name.
    const auto save = ops.openSave (false, View::favourites);
    ASSERT_TRUE (save.open);
    EXPECT_EQ (save.title, "NAME (fixed - a different name is SAVE AS or RENAME)");
    EXPECT_EQ (save.nameText, "Pad");
    EXPECT_FALSE (save.nameEditable);
    EXPECT_EQ (save.description, "Warm");
    EXPECT_EQ (save.tags, "warm, lo fi");
    EXPECT_FALSE (save.focusOnName);

    // SAVE AS into a folder starts blank, with an editable, focused name and the description and
    // tag fields shown.
    const auto saveAs = ops.openSave (true, View::folder);
    ASSERT_TRUE (saveAs.open);
    EXPECT_EQ (saveAs.title, "NAME");
    EXPECT_TRUE (saveAs.nameText.isEmpty() && saveAs.description.isEmpty() && saveAs.tags.isEmpty());
    EXPECT_TRUE (saveAs.nameEditable && saveAs.focusOnName && saveAs.showDescriptionAndTags);
}

TEST_F (BankSave, FieldChecksComeFirst)
{
    // Field checks run before any disk work. A name of only spaces counts as empty. A
    // 201-character description is reported as 1 over the 200 the strip shows. Tags that differ
    // only in case are refused.
    EXPECT_EQ (ops.commitSave (true, "  ", {}, {}, root()).status, "The name is empty.");
    EXPECT_EQ (ops.commitSave (true, "Pad", juce::String::repeatedString ("x", 201), {}, root()).status,
               "Description is 1 character over; the strip shows 200.");
    EXPECT_EQ (ops.commitSave (true, "Pad", {}, "Warm, lofi, warm", root()).status,
               "\"warm\" and \"Warm\" are the same tag (case does not make two). Remove one.");

    // This is SAVE with nothing loaded at commit time, though a panel could have been opened
    // before. The outcome closes the panel, and no Pad file is written.
    const auto o = ops.commitSave (false, {}, {}, {}, {});
    EXPECT_EQ (o.status, "There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.");
    EXPECT_TRUE (o.closePanel);
    EXPECT_FALSE (inBank (pad).exists());
}

TEST_F (BankSave, SaveOverwritesTheLoadedPresetAndRefreshesItsTime)
{
    // The file's time is set to a fixed past value first. That way the save must be seen to
    // replace the stored time, not just to keep an equal one.
    const auto f = preset (pad, "old");
    setWriteTimeMs (f, 1700000000000);
    processor.load (f);

    // In SAVE mode the name and folder arguments are empty. The outcome takes the loaded file's
    // path and name, sets presetLoaded as the notice, and hides nothing.
    const auto o = ops.commitSave (false, {}, "new words", "a, b", {});
    EXPECT_EQ (o.status, "Saved Pad");
    EXPECT_TRUE (o.done && o.closePanel && o.rebuildLists);
    EXPECT_EQ (o.selectFile, f);
    EXPECT_EQ (o.currentName, "Pad");
    EXPECT_EQ (o.notify, Notify::presetLoaded);
    EXPECT_TRUE (o.gone.isEmpty());

    const auto r = read (f);
    EXPECT_EQ (r.note, "new words");
    // The parameters written are the processor's current values, so the save stores the sound as
    // it is now and not the file's old sound.
    EXPECT_EQ (r.params, processor.values);
    EXPECT_EQ (processor.loaded.file, f);
    // The stored time must match the new disk time after the write, otherwise the next SAVE would
    // see its own write as a change by someone else.
    EXPECT_EQ (processor.loaded.mtimeMs, vorn::BankDisk::writeTimeMs (f));
    EXPECT_NE (processor.loaded.mtimeMs, 1700000000000);

    // The loaded file and its time were read once, together.
    processor.reads = 0;
    // The counter was zeroed just above, so the single read expected below belongs to this one
    // writePreset call.
    ops.writePreset ("Pad", {}, {}, false, {});
    EXPECT_EQ (processor.reads, 1);
}

TEST_F (BankSave, SaveOfAPresetNamedLikeTheDefaultSaysTheDefaultIsKept)
{
    // A preset named "Default 2" only starts like the startup Default, and its status adds that
    // the real Default is kept. Saving the exact "Default", or a SAVE AS to "Default 3", gives the
    // plain status.
    processor.load (preset ("Default 2.VORNPreset"));
    EXPECT_EQ (ops.commitSave (false, {}, {}, {}, {}).status, "Saved Default 2 - your startup Default is kept unchanged");

    processor.load (preset ("Default.VORNPreset"));
    EXPECT_EQ (ops.commitSave (false, {}, {}, {}, {}).status, "Saved Default");

    EXPECT_EQ (ops.commitSave (true, "Default 3", {}, {}, root()).status, "Saved Default 3");
}

TEST_F (BankSave, SaveThatRenamesCarriesTheStarAndHidesTheOldPath)
{
    // Saving midPad writes it under the plain name Pad, so SAVE here also renames. The old path
    // comes back in gone and no longer exists. The star and the loaded file both move to
    // Pad.VORNPreset.
    const auto old = preset (midPad);
    processor.load (old);
    star (old);

    const auto o = ops.commitSave (false, {}, {}, {}, {});
    EXPECT_EQ (o.status, "Saved Pad");
    ASSERT_EQ (o.gone.size(), 1);
    EXPECT_EQ (o.gone[0], old);
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (PresetStore::isFavourite (inBank (pad)));
    EXPECT_EQ (processor.loaded.file, inBank (pad));
}

TEST_F (BankSave, SaveThatRenamesSaysWhenTheStarCouldNotFollow)
{
    const auto old = preset (midPad);
    processor.load (old);
    star (old);

    // A read-only settings folder keeps the favourites list from being written. Where such a
    // folder cannot be made, the test is skipped instead of failed.
    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;

    // The save itself still succeeds. Only the star's move is reported as failed, appended
    // straight after "Saved Pad".
    EXPECT_EQ (ops.commitSave (false, {}, {}, {}, {}).status,
               "Saved Pad Its star DID NOT FOLLOW the new name: the favorites list could not be saved.");
}

TEST_F (BankSave, AWriteThatFailsIntoTheFileToRenameChangesNothing)
{
    const auto old = preset (midPad, "old words");
    processor.load (old);
    // Mode 0444 makes the old file unwritable, so the renaming save fails. The old note stays and
    // no Pad file appears, so nothing is left half-renamed.
    setMode (old, 0444);

    EXPECT_EQ (ops.commitSave (false, {}, "new", {}, {}).status, "Could not write that file. Nothing was changed.");
    EXPECT_EQ (read (old).note, "old words");
    EXPECT_FALSE (inBank (pad).exists());
}

TEST_F (BankSave, ThePlanRefusesOtherPresets)
{
    preset (lead);
    processor.load (preset (pad));
    // Pad is loaded and Lead exists, so a direct writePreset to "Lead" would rename over another
    // preset and is refused. SAVE AS to "Lead" gives its own wording. SAVE AS to the loaded
    // preset's own name points the user to SAVE.
    EXPECT_EQ (ops.writePreset ("Lead", {}, {}, false, {}).status,
               "Renaming to \"Lead\" would overwrite an existing preset. Rename or delete it first.");
    EXPECT_EQ (ops.commitSave (true, "Lead", {}, {}, root()).status,
               "\"Lead\" is taken here. Pick another name, or rename the other one first.");
    EXPECT_EQ (ops.commitSave (true, "Pad", {}, {}, root()).status, "That IS the loaded preset. Use SAVE.");
}

TEST_F (BankSave, TheStartupDefaultKeepsItsTagsDescriptionAndWidth)
{
    // The startup default has its own note, tags and stored window width. Saving as the startup
    // default must keep all three while writing the current parameter values.
    const auto def = preset ("Default.VORNPreset", "My own start", { "home" });
    ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (1234));
    processor.load (def);

    const auto o = ops.saveAsStartupDefault();
    EXPECT_EQ (o.status, "Saved as the startup default (in the bank root); every new insert of Vorn starts here. Save over it again to change it.");
    EXPECT_EQ (o.selectFolder, root());
    EXPECT_TRUE (o.selectFolderRow);
    EXPECT_EQ (o.selectFile, def);

    const auto r = read (def);
    EXPECT_EQ (r.note, "My own start");
    EXPECT_EQ (r.tags, juce::StringArray ("home"));
    EXPECT_EQ (r.params, processor.values);
    EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1234);
    // changedOnDisk being false shows that the stored load time was refreshed by this save. A
    // later SAVE therefore does not take it for an outside change.
    EXPECT_FALSE (PresetStore::changedOnDisk (processor.loaded.file, processor.loaded.mtimeMs));

    // A blank description takes the standard one.
    ASSERT_TRUE (PresetStore::rewriteNoteAndTags (def, "   ", {}));
    // The note was first rewritten as spaces only. Saving again replaces that blank note with the
    // standard startup text.
    ops.saveAsStartupDefault();
    EXPECT_EQ (read (def).note, "Loaded on every new instance of Vorn.");

    setMode (def, 0444);
    // Once the default file is read-only, the startup save reports failure instead of claiming
    // success.
    EXPECT_EQ (ops.saveAsStartupDefault().status, "Could not write the startup default.");
}

//==============================================================================
TEST_F (BankRename, OpeningRefusesAndCaptures)
{
    // openRename fills the capture and applyRename later works from it. The refusals before the
    // valid file leave it unused.
    vorn::BankOperations::RenameCapture c;
    // An empty file, the Default preset, a missing path and a text file that is not a preset each
    // get their own refusal.
    EXPECT_EQ (ops.openRename ({}, c).status, "Select a preset to rename, or pick a folder on the left.");
    EXPECT_EQ (ops.openRename (preset ("Default.VORNPreset"), c).status,
               "\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
    EXPECT_EQ (ops.openRename (inBank (pad), c).status, "Moved or vanished; nothing renamed.");
    EXPECT_EQ (ops.openRename (writeText (inBank ("Junk.VORNPreset"), "junk"), c).status, "Could not read that file.");

    // The note carries two "Saved in ... mode." prefixes and extra spaces, and all of it is
    // stripped down to "Warm". Tags keep their stored order, b then a.
    const auto f = preset (pad, "Saved in L mode. Saved in R mode.  Warm", { "b", "a" });
    setWriteTimeMs (f, 1700000000123);
    const auto p = ops.openRename (f, c);
    ASSERT_TRUE (p.open);
    EXPECT_EQ (p.title, "NAME");
    EXPECT_EQ (p.nameText, "Pad");
    EXPECT_TRUE (p.nameEditable && p.focusOnName);
    EXPECT_EQ (p.description, "Warm");
    EXPECT_EQ (p.tags, "b, a");
    // The capture records the file, its name without extension and the disk time at opening, to
    // the millisecond. applyRename later checks the file against that time.
    EXPECT_EQ (c.file, f);
    EXPECT_EQ (c.oldName, "Pad");
    EXPECT_EQ (c.timeMs, 1700000000123);
}

TEST_F (BankRename, RefusalsSayWhy)
{
    vorn::BankOperations::RenameCapture c;
    const auto f = preset (pad);
    ops.openRename (f, c);

    // A colon in the name is refused with the list of forbidden characters. A 230-character
    // description is reported as 30 over.
    EXPECT_EQ (ops.applyRename (c, "a:b.", {}, {}, {}).status, "Names cannot contain  / \\ : * ? \" < > |");
    EXPECT_EQ (ops.applyRename (c, "Lead", juce::String::repeatedString ("x", 230), {}, {}).status,
               "Description is 30 characters over; the strip shows 200.");

    preset (lead);
    // Lead exists now. Renaming to "Lead" and to "Lead" with the escaped suffix collide alike,
    // because the suffix is dropped from the file name, as the rename test further down shows.
    EXPECT_EQ (ops.applyRename (c, "Lead", {}, {}, {}).status, "\"Lead\" already exists there. Nothing was renamed.");
    EXPECT_EQ (ops.applyRename (c, juce::String (juce::CharPointer_UTF8 ("Lead \xe2\x80\x94 MID")), {}, {}, {}).status,
               "\"Lead\" already exists there. Nothing was renamed.");

    writeText (f, "rewritten by another instance");
    // Other contents are written and the time is moved one millisecond past the captured one. Even
    // that gap counts, and the rename is refused.
    setWriteTimeMs (f, c.timeMs + 1);
    EXPECT_EQ (ops.applyRename (c, "Other", {}, {}, {}).status,
               "\"Pad\" changed on disk since you opened RENAME (another instance, or the file manager). Nothing was renamed - close this and reopen RENAME to work from the current contents.");

    // A time that was not available at opening never counts as changed.
    c.timeMs = 0;
    // With a captured time of 0 the check is skipped and the file is renamed. The file now holds
    // plain text, though, and the status reports that its description and tags could not be
    // rewritten.
    EXPECT_EQ (ops.applyRename (c, "Other", {}, {}, {}).status,
               "Renamed to Other, but could not update the file's contents - its description and tags are still the old ones.");
}

TEST_F (BankRename, AVanishedPresetIsReportedByWhatIsLeft)
{
    vorn::BankOperations::RenameCapture c;
    // Pad sits in Drums. Its disappearance is then checked in three states, in order: the file
    // deleted, a folder in its place, and the whole Drums folder gone.
    ops.openRename (preset ("Drums/" + pad), c);

    inBank ("Drums/" + pad).deleteFile();
    EXPECT_EQ (ops.applyRename (c, "Lead", {}, {}, {}).status, "\"Pad\" is gone (moved or deleted outside Vorn). Nothing was renamed.");

    folder ("Drums/" + pad);
    EXPECT_EQ (ops.applyRename (c, "Lead", {}, {}, {}).status, "A folder now has the name \"Pad\". The preset file is gone. Nothing was renamed.");

    inBank ("Drums").deleteRecursively();
    EXPECT_EQ (ops.applyRename (c, "Lead", {}, {}, {}).status,
               "The folder that held \"Pad\" was renamed, moved or deleted outside Vorn. Vorn does not guess which folder it became. Nothing was renamed - close this, find the preset in the browser and rename it there.");
}

TEST_F (BankRename, TheNameTheContentsTheStarAndTheLoadedPresetFollow)
{
    const auto f = preset (pad, "old", { "x" });
    star (f);
    processor.load (f);

    vorn::BankOperations::RenameCapture c;
    ops.openRename (f, c);
    // The fifth argument is the name the browser shows; the rename-keeping test below shows a
    // shown name equal to the old one follows the rename. The note carries a mode prefix, and the
    // tags contain an empty entry.
    const auto o = ops.applyRename (c, juce::String (juce::CharPointer_UTF8 ("Lead \xe2\x80\x94 MID")), "Saved in MID mode. New words", "a, , b", "Pad");

    EXPECT_EQ (o.status, "Renamed to Lead");
    EXPECT_EQ (o.gone, juce::Array<juce::File> ({ f }));
    EXPECT_EQ (o.currentName, "Lead");
    // The loaded preset was the one renamed, so the notice is loadedPresetRenamed rather than
    // presetLoaded.
    EXPECT_EQ (o.notify, Notify::loadedPresetRenamed);
    EXPECT_EQ (o.selectFile, inBank (lead));
    EXPECT_TRUE (o.closePanel && o.rebuildLists);

    const auto xml = PresetStore::readXmlFile (inBank (lead));
    ASSERT_NE (xml, nullptr);
    // This returns the value of the EXTRA child whose id matches, or "(none)". A missing entry
    // then fails the comparison with a readable value.
    const auto extra = [&] (const char* id)
    {
        for (auto* e : xml->getChildWithTagNameIterator ("EXTRA"))
            if (e->getStringAttribute ("id") == id)
                return e->getStringAttribute ("value");
        return juce::String ("(none)");
    };
    // The stored name loses the escaped suffix, the note loses its mode prefix, and the empty tag
    // is dropped.
    EXPECT_EQ (extra ("vorn_presetname"), "Lead");
    EXPECT_EQ (extra ("vorn_presetnote"), "New words");
    EXPECT_EQ (extra ("vorn_presettags"), "a, b");
    EXPECT_EQ (read (inBank (lead)).params.size(), 2u) << "the sound stays as it was";

    // The star and the processor's loaded file and name all follow to the new path.
    EXPECT_TRUE (PresetStore::isFavourite (inBank (lead)));
    EXPECT_EQ (processor.loaded.file, inBank (lead));
    EXPECT_EQ (processor.loaded.name, "Lead");
}

TEST_F (BankRename, KeepingTheFileNameHidesNothing)
{
    const auto f = preset (pad, "old");
    vorn::BankOperations::RenameCapture c;
    ops.openRename (f, c);

    // Keeping the file name while changing the note leaves gone empty. setCurrentName stays false
    // because the shown name "Other" is not the old name.
    const auto o = ops.applyRename (c, "Pad", "new words", {}, "Other");
    EXPECT_EQ (o.status, "Renamed to Pad");
    EXPECT_TRUE (o.gone.isEmpty()) << "the preset must stay visible to Search";
    EXPECT_FALSE (o.setCurrentName);
    EXPECT_EQ (read (f).note, "new words");

    // With nothing loaded, the shown name follows when it is the old name.
    ops.openRename (f, c);
    // Only the letter case changes. The old path is still listed in gone, and the shown name
    // "Pad", equal to the old name, becomes "pad".
    const auto renamed = ops.applyRename (c, "pad", {}, {}, "Pad");
    EXPECT_EQ (renamed.status, "Renamed to pad");
    EXPECT_EQ (renamed.gone, juce::Array<juce::File> ({ f }));
    EXPECT_EQ (renamed.currentName, "pad");
}

TEST_F (BankRename, AStarThatCannotFollowIsReported)
{
    const auto f = preset (pad);
    star (f);
    vorn::BankOperations::RenameCapture c;
    ops.openRename (f, c);

    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;

    // The rename is done; only the star's move failed, and that is appended to the status.
    EXPECT_EQ (ops.applyRename (c, "Lead", {}, {}, {}).status, "Renamed to Lead Its star DID NOT FOLLOW: the favorites list could not be saved.");
}

//==============================================================================
TEST_F (BankMetadata, OpenAndApply)
{
    // Editing description and tags needs a selected, existing preset; otherwise it is refused
    // before a panel opens.
    EXPECT_EQ (ops.openMetadata ({}).status, "Select a preset first, then EDIT DESCRIPTION AND TAGS.");
    EXPECT_EQ (ops.openMetadata (inBank (pad)).status, "Moved or vanished; nothing changed.");

    // The panel keeps the name fixed and unfocused and shows the description without its "Saved in
    // SIDE mode." prefix.
    const auto f = preset (pad, "Saved in SIDE mode. Old", { "x" });
    const auto p = ops.openMetadata (f);
    ASSERT_TRUE (p.open);
    EXPECT_EQ (p.title, "NAME (fixed - this edits the description and tags only)");
    EXPECT_EQ (p.nameText, "Pad");
    EXPECT_FALSE (p.nameEditable || p.focusOnName);
    EXPECT_EQ (p.description, "Old");

    // A tag starting with # is refused, because # in the search box means a tag search.
    EXPECT_EQ (ops.applyMetadata (f, {}, "#x").status,
               "A tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for.");

    // The note loses its prefix, the tags keep the order typed, and the parameter count stays at
    // 2.
    const auto o = ops.applyMetadata (f, "Saved in L mode. New", "b,a");
    EXPECT_EQ (o.status, "Description and tags updated for \"Pad\".");
    EXPECT_TRUE (o.closePanel && o.refreshInfo);
    EXPECT_EQ (read (f).note, "New");
    EXPECT_EQ (read (f).tags, juce::StringArray ({ "b", "a" }));
    EXPECT_EQ (read (f).params.size(), 2u);

    setMode (f, 0444);
    // A read-only file gives the update failure. Deleting the file then gives the gone message,
    // which says nothing was written.
    EXPECT_EQ (ops.applyMetadata (f, "x", {}).status, "Could not update that preset's description and tags.");
    f.deleteFile();
    EXPECT_EQ (ops.applyMetadata (f, "x", {}).status, "\"Pad\" is gone (moved or deleted outside Vorn). Nothing was written.");
}

TEST_F (BankMetadata, AnotherProgramsRewriteMeanwhileIsNeverOverwritten)
{
    const auto f = preset (pad, "old");
    const auto other = writeText (cwd().getChildFile ("theirs"), "their preset");
    // The fixture hook runs this copy at the moment the update of f commits. The expected result
    // is a refused update, with the copied text left in the file.
    atCommitOf (f, { "cp", other.getFullPathName(), f.getFullPathName() });

    EXPECT_EQ (ops.applyMetadata (f, "mine", {}).status, "Could not update that preset's description and tags.");
    EXPECT_EQ (f.loadFileAsString(), "their preset");
}

//==============================================================================
TEST_F (BankDelete, PresetSide)
{
    EXPECT_EQ (ops.askDeletePreset ({}).text, "Select a preset to delete, or pick a folder on the left.");
    // Default is refused without a question, and trashPreset repeats the same text if called
    // directly. The file stays.
    const auto def = ops.askDeletePreset (preset ("Default.VORNPreset"));
    EXPECT_FALSE (def.ask);
    EXPECT_EQ (def.text, "\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with.");
    EXPECT_EQ (ops.trashPreset (inBank ("Default.VORNPreset")).status, def.text);
    EXPECT_TRUE (inBank ("Default.VORNPreset").existsAsFile());

    const auto f = preset (pad);
    const auto q = ops.askDeletePreset (f);
    EXPECT_TRUE (q.ask);
    EXPECT_EQ (q.text, "Delete \"Pad\"?");

    star (f);
    processor.load (f);
    // Trashing the starred, loaded preset reports it as the loaded one, names it, lists it in gone
    // and removes its star.
    const auto o = ops.trashPreset (f);
    EXPECT_EQ (o.status, "Deleted (moved to the Trash).");
    EXPECT_TRUE (o.loadedPresetDeleted);
    EXPECT_EQ (o.deletedFile, f);
    EXPECT_EQ (o.deletedName, "Pad");
    EXPECT_EQ (o.gone, juce::Array<juce::File> ({ f }));
    EXPECT_FALSE (PresetStore::isFavourite (f));

    // A second trash of the same path says it was not moved. It still lists the path in gone and
    // asks for a list rebuild, but done is false.
    const auto again = ops.trashPreset (f);
    EXPECT_EQ (again.status, "\"Pad\" is already gone (deleted or moved outside Vorn). It was NOT moved to the Trash.");
    EXPECT_EQ (again.gone, juce::Array<juce::File> ({ f }));
    EXPECT_TRUE (again.rebuildLists);
    EXPECT_FALSE (again.done);
}

TEST_F (BankDelete, AStarThatStaysIsReported)
{
    const auto f = preset (pad);
    star (f);
    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;

    // The file is trashed, but the star could not be removed, and the status says so.
    EXPECT_EQ (ops.trashPreset (f).status, "Deleted (moved to the Trash). Its star is still listed: the favorites list could not be saved.");
}

TEST_F (BankDelete, FolderSideQuestions)
{
    // Judging by the expectations below, index 0 is the bank root and indices 1 to 4 are the named
    // folders in order. None of them exist yet at this point.
    const auto folders = foldersOf ({ "Empty", "One", "Mixed", "Others" });
    EXPECT_EQ (ops.askDeleteSelectedFolder (View::favourites, folders, 1).text,
               "Favorites is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
    EXPECT_EQ (ops.askDeleteSelectedFolder (View::search, folders, 1).text,
               "Search is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
    EXPECT_EQ (ops.askDeleteSelectedFolder (View::folder, folders, 0).text,
               "That is the preset bank itself, not a folder. Select a folder to delete it.");

    // The folder is missing, so excludedFolders carries it for the browser to drop.
    const auto gone = ops.askDeleteSelectedFolder (View::folder, folders, 1);
    EXPECT_EQ (gone.text, "The folder \"Empty\" is gone (renamed, moved or deleted outside Vorn). Nothing was deleted.");
    EXPECT_EQ (gone.refusal.excludedFolders, juce::Array<juce::File> ({ folders[1] }));

    folder ("Empty");
    preset ("One/" + pad);
    preset ("Mixed/" + pad);
    preset ("Mixed/Sub/" + lead);
    writeText (inBank ("Mixed/notes.txt"), "n");
    writeText (inBank ("Others/a.txt"), "a");
    writeText (inBank ("Others/b.txt"), "b");

    // Sub's preset counts toward Mixed, which gives 2 presets. One preset takes "goes with it",
    // more take "go". An empty folder gets the short "It is empty." line.
    EXPECT_EQ (ops.askDeleteSelectedFolder (View::folder, folders, 1).text, "Move the folder \"Empty\" to the Trash?\n\nIt is empty.");
    EXPECT_EQ (ops.askDeleteFolder (folders[2]).text,
               "Move the folder \"One\" to the Trash?\n\nIt contains 1 preset, which goes with it. You can put them back from the Trash.");
    EXPECT_EQ (ops.askDeleteFolder (folders[3]).text,
               "Move the folder \"Mixed\" to the Trash?\n\nIt contains 2 presets and 1 other file, which go with it. You can put them back from the Trash.");
    EXPECT_EQ (ops.askDeleteFolder (folders[4]).text,
               "Move the folder \"Others\" to the Trash?\n\nIt contains 0 presets and 2 other files, which go with it. You can put them back from the Trash.");
}

TEST_F (BankDelete, FolderWithTheLoadedPresetAndStars)
{
    const auto inside = preset ("Drums/Sub/" + pad);
    star (inside);
    processor.load (inside);

    // The loaded preset lies two levels down, yet trashing Drums still reports it as deleted.
    // Selection returns to the root, and the star inside is removed.
    const auto o = ops.trashFolder (inBank ("Drums"));
    EXPECT_EQ (o.status, "Folder \"Drums\" moved to the Trash.");
    EXPECT_TRUE (o.loadedPresetDeleted);
    EXPECT_EQ (o.deletedFile, inside);
    EXPECT_EQ (o.excludedFolders, juce::Array<juce::File> ({ inBank ("Drums") }));
    EXPECT_EQ (o.selectFolder, root());
    EXPECT_TRUE (o.leaveFolderList);
    EXPECT_TRUE (PresetStore::loadFavourites().isEmpty());

    star (preset ("Keys/" + pad));
    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;
    // The folder is trashed while the favourites list is read-only, so its stars remain listed and
    // that is reported.
    EXPECT_EQ (ops.trashFolder (inBank ("Keys")).status,
               "Folder \"Keys\" moved to the Trash. Its stars are still listed: the favorites list could not be saved.");
}

//==============================================================================
TEST_F (BankFolderOps, Opening)
{
    // New-folder and rename-folder both refuse a view with the same wording, naming the view.
    EXPECT_EQ (ops.openNewFolder (View::favourites, root()).status,
               "Pick a folder on the left first; Favorites is a view, not a place a folder can go inside.");
    EXPECT_EQ (ops.openRenameFolder (View::search, inBank ("Drums")).status,
               "Pick a folder on the left first; Search is a view, not a place a folder can go inside.");

    const auto top = ops.openNewFolder (View::folder, root());
    EXPECT_EQ (top.title, "FOLDER NAME");
    EXPECT_FALSE (top.showDescriptionAndTags);
    EXPECT_EQ (top.hint, "The new folder goes inside the top of the bank. Right-click a folder to create one inside that folder instead.");
    // The hint names a nested target by its levels joined with an escaped separator. The root gets
    // the "top of the bank" wording instead.
    EXPECT_EQ (ops.openNewFolder (View::folder, inBank ("Drums/Kits")).hint,
               juce::String (juce::CharPointer_UTF8 ("The new folder goes inside \"Drums \xc2\xb7 Kits\". Right-click a folder to create one inside that folder instead.")));

    const auto folders = foldersOf ({ "Drums" });
    // Here index 0 is the root, which cannot be renamed, and index 1 is Drums.
    EXPECT_EQ (ops.openRenameSelectedFolder (View::favourites, folders, 1).status,
               "Favorites is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");
    EXPECT_EQ (ops.openRenameSelectedFolder (View::folder, folders, 0).status,
               "That is the preset bank itself, not a folder. Select a folder to rename it.");
    const auto rename = ops.openRenameSelectedFolder (View::folder, folders, 1);
    EXPECT_EQ (rename.title, "RENAME FOLDER");
    EXPECT_EQ (rename.nameText, "Drums");
    EXPECT_EQ (rename.hint, "Rename the folder. The presets inside keep their own names untouched.");
}

TEST_F (BankFolderOps, Create)
{
    // A reserved name is refused before anything is created.
    EXPECT_EQ (ops.applyFolderPanel ({}, root(), "con", {}).status, "That name is reserved on Windows.");

    // An empty first argument means create inside the second. Surrounding spaces are trimmed from
    // the name.
    const auto o = ops.applyFolderPanel ({}, root(), " Beats ", {});
    EXPECT_EQ (o.status, "Folder \"Beats\" ready; Save will put presets in it.");
    EXPECT_TRUE (inBank ("Beats").isDirectory());
    EXPECT_EQ (o.selectFolder, inBank ("Beats"));
    EXPECT_TRUE (o.selectFolderRow && o.closePanel && o.rebuildLists);

    // "beats" clashes with the existing "Beats", so the check ignores case.
    EXPECT_EQ (ops.applyFolderPanel ({}, root(), "beats", {}).status, "Folder \"beats\" already exists.");
    writeText (inBank ("Taken"), "a file");
    // A plain file named Taken occupies the path, and creation fails with the permissions wording.
    EXPECT_EQ (ops.applyFolderPanel ({}, root(), "Taken", {}).status, "Could not create that folder (permissions?)");
}

TEST_F (BankFolderOps, RenameCarriesTheLoadedPresetTheStarsAndTheSelection)
{
    const auto inside = preset ("Drums/Sub/" + pad);
    star (inside);
    processor.load (inside);
    preset ("Keys/" + pad);

    // Renaming to the same name closes the panel with an empty status and changes nothing.
    const auto same = ops.applyFolderPanel (inBank ("Drums"), {}, "Drums", {});
    EXPECT_TRUE (same.closePanel);
    EXPECT_TRUE (same.status.isEmpty());

    // "keys" clashes with the existing Keys folder regardless of case.
    EXPECT_EQ (ops.applyFolderPanel (inBank ("Drums"), {}, "keys", {}).status, "\"keys\" already exists.");

    // The last argument is the selected file. It is mapped to its new path under Beats for
    // selectFile, and the loaded preset and star follow it too.
    const auto o = ops.applyFolderPanel (inBank ("Drums"), {}, "Beats", inside);
    EXPECT_EQ (o.status, "Folder renamed to \"Beats\".");
    EXPECT_EQ (o.excludedFolders, juce::Array<juce::File> ({ inBank ("Drums") }));
    EXPECT_EQ (o.selectFolder, inBank ("Beats"));
    EXPECT_EQ (o.selectFile, inBank ("Beats/Sub/" + pad));
    EXPECT_EQ (processor.loaded.file, inBank ("Beats/Sub/" + pad));
    EXPECT_EQ (processor.loaded.name, "Pad");
    EXPECT_TRUE (PresetStore::isFavourite (inBank ("Beats/Sub/" + pad)));

    // Letter case alone.
    EXPECT_EQ (ops.applyFolderPanel (inBank ("Beats"), {}, "BEATS", {}).status, "Folder renamed to \"BEATS\".");
    // A case-only rename really reaches the disk, because the preset is found under BEATS.
    EXPECT_TRUE (inBank ("BEATS/Sub/" + pad).existsAsFile());

    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;
    EXPECT_EQ (ops.applyFolderPanel (inBank ("BEATS"), {}, "Drums", {}).status,
               "Folder renamed to \"Drums\". The stars inside DID NOT FOLLOW: the favorites list could not be saved.");
}

//==============================================================================
TEST_F (BankMoves, PresetMessages)
{
    const auto folders = foldersOf ({ "Drums", "Keys" });
    const auto path = inBank (pad).getFullPathName();

    // Pad does not exist yet, so the move is refused and the path is still returned in gone.
    const auto gone = ops.movePreset (path, folders, 1);
    EXPECT_EQ (gone.status, "\"Pad\" is gone (deleted or moved outside Vorn). Nothing was moved.");
    EXPECT_EQ (gone.gone, juce::Array<juce::File> ({ inBank (pad) }));

    preset ("Default.VORNPreset");
    EXPECT_EQ (ops.movePreset (inBank ("Default.VORNPreset").getFullPathName(), folders, 1).status,
               "\"Default\" is the startup preset and stays in the bank root. Nothing was moved.");

    preset (pad);
    // Index 3 is past the end and -1 is below it; both count as a folder no longer in the bank.
    // Index 0 is the root, where Pad already is.
    EXPECT_EQ (ops.movePreset (path, folders, 3).status, "That folder is no longer in the bank. Nothing was moved.");
    EXPECT_EQ (ops.movePreset (path, folders, -1).status, "That folder is no longer in the bank. Nothing was moved.");
    EXPECT_EQ (ops.movePreset (path, folders, 0).status, "\"Pad\" is already in the top of the bank.");

    folder ("Drums");
    folder ("Keys");
    star (inBank (pad));
    processor.load (inBank (pad));

    // Moving the starred, loaded Pad into Drums carries the loaded file and the star. A second
    // move to the same place is refused.
    const auto o = ops.movePreset (path, folders, 1);
    EXPECT_EQ (o.status, "Moved \"Pad\" to \"Drums\".");
    EXPECT_EQ (o.selectFolder, inBank ("Drums"));
    EXPECT_EQ (o.selectFile, inBank ("Drums/" + pad));
    EXPECT_EQ (processor.loaded.file, inBank ("Drums/" + pad));
    EXPECT_TRUE (PresetStore::isFavourite (inBank ("Drums/" + pad)));
    EXPECT_EQ (ops.movePreset (inBank ("Drums/" + pad).getFullPathName(), folders, 1).status, "\"Pad\" is already in \"Drums\".");

    EXPECT_EQ (ops.movePreset (inBank ("Drums/" + pad).getFullPathName(), folders, 0).status, "Moved \"Pad\" to the top of the bank.");
    preset ("Keys/" + pad);
    // The clash message puts the destination first, so "the top of the bank" starts in lower case.
    EXPECT_EQ (ops.movePreset (path, folders, 2).status, "\"Keys\" already has a \"Pad\". Rename one of them first; nothing was moved.");
    EXPECT_EQ (ops.movePreset (inBank ("Keys/" + pad).getFullPathName(), folders, 0).status,
               "the top of the bank already has a \"Pad\". Rename one of them first; nothing was moved.");
}

TEST_F (BankMoves, StarsThatCannotFollowAMove)
{
    // A folder name with a backslash cannot be stored in the favourites list.
    const auto odd = folder ("Back\\slash");
    // The move works, but the star cannot be stored because of the backslash in the destination,
    // and the status asks for a rename.
    star (preset (pad));
    const auto folders = juce::Array<juce::File> { root(), odd };

    EXPECT_EQ (ops.movePreset (inBank (pad).getFullPathName(), folders, 1).status,
               "Moved \"Pad\" to \"Back\\slash\". ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites list cannot store. Rename the folder and star it again.");

    star (preset ("Drums/" + pad));
    star (preset ("Drums/" + lead));
    // Both stars inside Drums fail alike, and the count 2 appears in the message.
    EXPECT_EQ (ops.moveFolder (inBank ("Drums").getFullPathName(), folders, 1).status,
               "Moved folder \"Drums\" to \"Back\\slash\", with everything in it. 2 star(s) inside DID NOT FOLLOW: the destination folder's name holds a character the favorites list cannot store. Rename it and star them again.");

    star (preset ("Keys/" + pad));
    const auto keysFolders = foldersOf ({ "Keys", "Drums" });
    folder ("Drums");
    TestSupport::ReadOnly locked (settingsFolder());
    if (! locked.ok)
        GTEST_SKIP() << "read-only folders cannot be made on this machine: " << locked.reason;
    // Here index 2 of keysFolders is Drums. The failure now comes from the read-only favourites
    // list, not from the folder name.
    EXPECT_EQ (ops.movePreset (inBank ("Keys/" + pad).getFullPathName(), keysFolders, 2).status,
               "Moved \"Pad\" to \"Drums\". ITS STAR DID NOT FOLLOW: the favorites list could not be saved.");
    EXPECT_EQ (ops.moveFolder (inBank ("Keys").getFullPathName(), keysFolders, 2).status,
               "Moved folder \"Keys\" to \"Drums\", with everything in it. The stars inside DID NOT FOLLOW: the favorites list could not be saved.");
}

TEST_F (BankMoves, FolderMessages)
{
    // Index 3 is Keys/Sub. Drums does not exist yet, so the first move is refused as gone.
    auto folders = foldersOf ({ "Drums", "Keys", "Keys/Sub" });
    const auto drums = inBank ("Drums").getFullPathName();

    const auto gone = ops.moveFolder (drums, folders, 2);
    EXPECT_EQ (gone.status, "The folder \"Drums\" is gone (renamed, moved or deleted outside Vorn). Nothing was moved.");
    EXPECT_EQ (gone.excludedFolders, juce::Array<juce::File> ({ inBank ("Drums") }));

    const auto inside = preset ("Drums/Kit/" + pad);
    processor.load (inside);
    star (inside);
    // DrumsOld shares Drums as a prefix. Its star must not move with Drums.
    star (preset ("DrumsOld/" + pad));
    folder ("Keys/Sub");

    // Index 9 is out of range, 0 is the root where Drums already is, and 1 is Drums itself.
    EXPECT_EQ (ops.moveFolder (drums, folders, 9).status, "That folder is no longer in the bank. Nothing was moved.");
    EXPECT_EQ (ops.moveFolder (drums, folders, 0).status, "\"Drums\" is already in the top of the bank.");
    EXPECT_EQ (ops.moveFolder (drums, folders, 1).status, "Cannot move \"Drums\" inside itself.");

    // Drums moves into Keys/Sub. The loaded preset's path gains the new prefix, and the old Drums
    // path is excluded.
    const auto o = ops.moveFolder (drums, folders, 3);
    EXPECT_EQ (o.status, juce::String (juce::CharPointer_UTF8 ("Moved folder \"Drums\" to \"Keys \xc2\xb7 Sub\", with everything in it.")));
    EXPECT_EQ (o.excludedFolders, juce::Array<juce::File> ({ inBank ("Drums") }));
    EXPECT_EQ (o.selectFolder, inBank ("Keys/Sub"));
    EXPECT_EQ (processor.loaded.file, inBank ("Keys/Sub/Drums/Kit/" + pad));
    EXPECT_EQ (processor.loaded.name, "Pad");
    EXPECT_EQ (PresetStore::loadFavourites(), juce::StringArray ({ "Keys/Sub/Drums/Kit/Pad.VORNPreset", "DrumsOld/Pad.VORNPreset" }))
        << "the nested star follows; a folder whose name only begins the same keeps its own";

    EXPECT_EQ (ops.moveFolder (inBank ("Keys/Sub/Drums").getFullPathName(), folders, 3).status,
               juce::String (juce::CharPointer_UTF8 ("\"Drums\" is already in \"Keys \xc2\xb7 Sub\".")));
    folder ("Drums");
    // A new top-level Drums blocks moving the nested one back. Moving the top-level one into Keys
    // still works.
    EXPECT_EQ (ops.moveFolder (inBank ("Keys/Sub/Drums").getFullPathName(), folders, 0).status,
               "the top of the bank already has a folder called \"Drums\". Rename one of them first; nothing was moved.");
    EXPECT_EQ (ops.moveFolder (inBank ("Drums").getFullPathName(), folders, 2).status, "Moved folder \"Drums\" to \"Keys\", with everything in it.");
}

//==============================================================================
TEST_F (BankStars, AnUnwritableSettingsFileIsReportedOnlyForStarsThatHadToFollow)
{
    // The settings file is real and refuses to be written; the operations are the browser's.
    // A preset or folder without a star has nothing in the list to carry: no word about stars.
    using Means = TestSupport::ReadOnly::Means;
    // Every star-failure status in the table ends with this text.
    const juce::String notSaved = "the favorites list could not be saved.";

    struct Case
    {
        const char* what;
        // make builds the target and returns the files that get stars when the case runs starred.
        // run performs the operation, and done and starsStayed are the status pieces expected.
        std::function<juce::Array<juce::File>()> make;   // what it acts on, which gets the stars
        std::function<vorn::BankOutcome()> run;
        juce::String done, starsStayed;
    };

    // The folder target holds presets at two depths, so stars inside subfolders are included.
    const auto aPreset = [&] { return juce::Array<juce::File> { preset (pad) }; };
    const auto aFolder = [&] { return juce::Array<juce::File> { preset ("Drums/" + pad), preset ("Drums/Sub/" + lead) }; };

    const Case cases[] = {
        { "save that renames", [&] { const auto f = preset (midPad); processor.load (f); return juce::Array<juce::File> { f }; },
          [&] { return ops.commitSave (false, {}, {}, {}, {}); },
          "Saved Pad", " Its star DID NOT FOLLOW the new name: " + notSaved },
        { "rename a preset", aPreset,
          [&] { vorn::BankOperations::RenameCapture c; ops.openRename (inBank (pad), c); return ops.applyRename (c, "Lead", {}, {}, {}); },
          "Renamed to Lead", " Its star DID NOT FOLLOW: " + notSaved },
        { "rename a folder", aFolder,
          [&] { return ops.applyFolderPanel (inBank ("Drums"), {}, "Beats", {}); },
          "Folder renamed to \"Beats\".", " The stars inside DID NOT FOLLOW: " + notSaved },
        { "move a preset", [&] { folder ("Keys"); return aPreset(); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Keys" }), 1); },
          "Moved \"Pad\" to \"Keys\".", " ITS STAR DID NOT FOLLOW: " + notSaved },
        { "move a folder", [&] { folder ("Keys"); return aFolder(); },
          [&] { return ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "Drums", "Keys" }), 2); },
          "Moved folder \"Drums\" to \"Keys\", with everything in it.", " The stars inside DID NOT FOLLOW: " + notSaved },
        { "delete a preset", aPreset,
          [&] { return ops.trashPreset (inBank (pad)); },
          "Deleted (moved to the Trash).", " Its star is still listed: " + notSaved },
        { "delete a folder", aFolder,
          [&] { return ops.trashFolder (inBank ("Drums")); },
          "Folder \"Drums\" moved to the Trash.", " Its stars are still listed: " + notSaved },
    };

    // Every case runs with each way of refusing writes, starred and unstarred, for 2 × 2 × 7 runs.
    for (const auto means : { Means::mode, Means::fileSystem })
    {
        for (const bool starred : { false, true })
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.what) + (starred ? ", starred" : ", no star")
                              + ", the settings file refused by " + TestSupport::ReadOnly::describe (means));
                // Each run starts from a fresh bank and settings, so earlier runs leave no stars
                // or files behind.
                resetSandbox();

                // Other is always starred, so the list is never empty, even in the unstarred runs.
                star (preset ("Other.VORNPreset"));
                for (const auto& f : c.make())
                    if (starred)
                        star (f);
                const auto stars = PresetStore::loadFavourites();

                // The settings file is made unwritable only after the stars are in place. The
                // snapshot above therefore holds them.
                TestSupport::ReadOnly refusing (PresetStore::globalSettingsFile(), means);
                if (! refusing.ok)
                    GTEST_SKIP() << "the settings file cannot be made unwritable here: " << refusing.reason;

                // starsStayed is appended only when stars had to follow. The list must be
                // unchanged in every run, whether the operation succeeded or not.
                EXPECT_EQ (c.run().status, c.done + (starred ? c.starsStayed : juce::String()));
                EXPECT_EQ (PresetStore::loadFavourites(), stars);
            }
        }
    }
}

TEST_F (BankStars, AnUnwritableSettingsFileAsAnUnprivilegedUser)
{
    // Root writes a file without write bits all the same; an ordinary user is held by the mode
    // in the kernel too. Both must report the same.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not running as root: the tables already run as an ordinary user";

    // The two tests named in the filter run again in a child process as the user nobody.
    const auto run = TestSupport::runSelfAsNobody (
        "BankStars.AnUnwritableSettingsFileIsReportedOnlyForStarsThatHadToFollow:"
        "Favourites.ASettingsFileThatCannotBeWrittenFailsOnlyTheStarsThatHadToMove");
    if (! run.ran)
        GTEST_SKIP() << "cannot run the tables as the user nobody here: " << run.output;

    EXPECT_TRUE (run.passed) << run.output;
    // Passing is not enough: the output must show both tests passed. A skip inside the child would
    // otherwise pass unnoticed.
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 2 tests.")) << "both ran, none skipped:\n" << run.output;
}

//==============================================================================
// The loaded preset's stored time after the browser's own change: refreshed when the file was
// as loaded, kept (and carried along a move) when another program had changed it first, so the
// next SAVE still refuses.
TEST_F (LoadedPresetTime, FollowsOwnChangesButNeverHidesAnotherProgramsChange)
{
    struct Case
    {
        // newPath is where the loaded preset should sit after the action, relative to the bank
        // root.
        const char* name;
        std::function<void()> act;
        juce::String newPath;
    };

    const auto rename = [this]
    {
        vorn::BankOperations::RenameCapture c;
        ops.openRename (inBank ("Drums/" + pad), c);
        EXPECT_TRUE (ops.applyRename (c, "Lead", "d", {}, {}).done);
    };

    const std::vector<Case> cases {
        { "rename", rename, "Drums/" + lead },
        { "description and tags", [this] { EXPECT_TRUE (ops.applyMetadata (inBank ("Drums/" + pad), "d", "t").done); }, "Drums/" + pad },
        { "a tag toggled from the menu", [this] { const auto f = inBank ("Drums/" + pad);
                                                   // The tag toggle passes the file's identity from
                                                   // Platform::identityOf along with the new note and
                                                   // tags.
                                                   EXPECT_TRUE (ops.rewriteNoteAndTags (f, "d", { "t" }, Platform::identityOf (f))); }, "Drums/" + pad },
        { "move", [this] { EXPECT_TRUE (ops.movePreset (inBank ("Drums/" + pad).getFullPathName(), foldersOf ({ "Drums", "Keys" }), 2).done); }, "Keys/" + pad },
        { "folder move", [this] { EXPECT_TRUE (ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "Keys" }), 1).done); }, "Keys/Drums/" + pad },
        { "folder rename", [this] { EXPECT_TRUE (ops.applyFolderPanel (inBank ("Drums"), {}, "Beats", {}).done); }, "Beats/" + pad },
    };

    for (const auto& c : cases)
    {
        for (const bool changedBefore : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (changedBefore ? ", changed by another program" : ", as loaded"));
            resetSandbox();
            folder ("Keys");
            const auto f = preset ("Drums/" + pad);
            // This fixed load time is the one kept when another program changed the file first.
            setWriteTimeMs (f, 1700000000100);
            processor.load (f);

            if (changedBefore)
            {
                PresetRecord theirs;
                theirs.params = { { "ov_vorn_bits_s", 9.0f } };
                ASSERT_TRUE (PresetStore::writePresetFile (f, theirs, nullptr));
                // The new time is within the same second as the load time, so only a millisecond
                // comparison can tell them apart.
                setWriteTimeMs (f, 1700000000700);   // within the same second
            }

            c.act();

            // The loaded file follows every action. Its time is refreshed only when the file was
            // still as loaded; otherwise the original load time is carried along.
            EXPECT_EQ (processor.loaded.file, inBank (c.newPath));
            if (changedBefore)
                EXPECT_EQ (processor.loaded.mtimeMs, 1700000000100);
            else
                EXPECT_EQ (processor.loaded.mtimeMs, vorn::BankDisk::writeTimeMs (inBank (c.newPath)));

            // A following SAVE must still refuse after an outside change, and succeed otherwise.
            const auto save = ops.commitSave (false, {}, {}, {}, {});
            if (changedBefore)
                EXPECT_EQ (save.status, "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
            else
                EXPECT_TRUE (save.done) << save.status;
        }
    }
}

TEST (BankOperationsTarget, RenameAndDeleteDecideTheSideDifferently)
{
    using Ops = vorn::BankOperations;
    // The folder list used last, a preset row still selected: RENAME takes the preset, DELETE the folder.
    EXPECT_FALSE (Ops::renameActsOnFolder (true, true));
    // With the folder list used last and a preset row selected, rename takes the preset while
    // delete takes the folder. The remaining checks cover the other combinations.
    EXPECT_TRUE (Ops::deleteActsOnFolder (true));
    EXPECT_TRUE (Ops::renameActsOnFolder (true, false));
    EXPECT_FALSE (Ops::renameActsOnFolder (false, false));
    EXPECT_FALSE (Ops::deleteActsOnFolder (false));
}
