// Whole-sandbox scenarios of the bank operations: every row starts from an empty home (bank,
// settings, trash, working folder), runs one operation, and compares a snapshot of everything
// before and after. Nothing may be lost or changed that the row does not name.

#include "presets/BankOpsFixture.h"

using namespace vorn;

namespace
{
    const juce::String pad ("Pad.VORNPreset");
    const juce::String lead ("Lead.VORNPreset");
    // A second name for the same base Pad, carrying a mode label. The SAVE rows expect a plain
    // save of a preset with this name to rename its file to Pad.VORNPreset, or else to report that
    // the rename could not happen.
    const juce::String midPad (juce::CharPointer_UTF8 ("Pad \xe2\x80\x94 MID.VORNPreset"));   // a name with a mode label

    // Reads a file as raw text with no parsing. The rows use it where another program has put
    // plain text in place of a preset, to check that the text is still there word for word.
    juce::String contents (const juce::File& f) { return f.loadFileAsString(); }
}

using BankScenarios = BankOpsTest;

//==============================================================================
TEST_F (BankScenarios, RenameAndMove)
{
    // The other program's file, written in the working folder and then copied into the bank by a
    // command that a row schedules. It is declared out here so the setup lambdas, which capture by
    // reference, can set it.
    juce::File other;   // what the second process puts in place

    // Opens the rename panel on Pad, then applies the new name with the note "renamed" and the
    // tags text "a, b". The first row shows how that text is taken apart: "a, b" comes back as the
    // two tags a and b, joined as "a,b", so the space after the comma is dropped.
    const auto renamePad = [this] (const juce::String& newName)
    {
        // The capture is filled by openRename from the preset on disk and only then handed to
        // applyRename. Both calls must use one capture, in that order.
        vorn::BankOperations::RenameCapture capture;
        // A failed open is reported here, but the rename is still applied with whatever the
        // capture holds.
        EXPECT_TRUE (ops.openRename (inBank (pad), capture).open);
        return ops.applyRename (capture, newName, "renamed", "a, b", {});
    };

    // Works like renamePad, but starts from the lower-case file lead.VORNPreset and passes no note
    // or tags. It serves the rows where only the letter case of the name changes.
    const auto renameLower = [this] (const juce::String& newName)
    {
        vorn::BankOperations::RenameCapture capture;
        EXPECT_TRUE (ops.openRename (inBank ("lead.VORNPreset"), capture).open);
        return ops.applyRename (capture, newName, {}, {}, {});
    };

    // Each row gives a name, a setup, the operation and the status text the operation must return,
    // then three snapshot lists. As the rows use them, the first list names what appears, the
    // second what disappears and the third what changes. An optional last lambda checks contents.
    // A refusal lists nothing, so the snapshot after must equal the one before.
    runRows ({
        { "rename to a free name",
          [&] { preset (pad, "old"); },
          [&] { return renamePad ("Lead"); },
          "Renamed to Lead", { key (lead) }, { key (pad) }, {},
          [&] { EXPECT_EQ (read (inBank (lead)).note, "renamed"); EXPECT_EQ (read (inBank (lead)).tags.joinIntoString (","), "a,b"); } },

        { "rename onto an existing preset",
          [&] { preset (pad); preset (lead, "keep me"); },
          [&] { return renamePad ("Lead"); },
          "\"Lead\" already exists there. Nothing was renamed.", {}, {}, {} },

        { "a change of letter case alone",
          [&] { preset ("lead.VORNPreset"); },
          [&] { return renameLower ("Lead"); },
          "Renamed to Lead", { key (lead) }, { key ("lead.VORNPreset") }, {} },

        { "a change of letter case onto another link to the same file",
          [&] { preset ("lead.VORNPreset", "one file");
                // Makes a hard link, so Lead.VORNPreset becomes a second name for the very file
                // lead.VORNPreset; link returns 0 on success. The case-only rename then lands on a
                // name that already leads to the same file. It must go through and leave only
                // Lead, listed as changed rather than added because that name existed before.
                ASSERT_EQ (::link (inBank ("lead.VORNPreset").getFullPathName().toRawUTF8(),
                                   inBank (lead).getFullPathName().toRawUTF8()), 0); },
          [&] { return renameLower ("Lead"); },
          "Renamed to Lead", {}, { key ("lead.VORNPreset") }, { key (lead) },
          [&] { EXPECT_EQ (read (inBank (lead)).params.size(), 2u); } },

        { "a change of letter case onto another file",
          [&] { preset ("lead.VORNPreset", "lower"); preset (lead, "upper"); },
          [&] { return renameLower ("Lead"); },
          "\"Lead\" already exists there. Nothing was renamed.", {}, {}, {} },

        { "a preset that another program creates between the check and the rename",
          [&] { preset (pad); other = writeText (cwd().getChildFile ("theirs"), "their preset");
                // atCommitOf runs the given command when the operation commits to that path, which
                // is after its own check found the name free; cp then puts the other program's
                // file there. The rename must be refused, with their text left in Lead and Pad
                // still in place.
                atCommitOf (inBank (lead), { "cp", other.getFullPathName(), inBank (lead).getFullPathName() }); },
          [&] { return renamePad ("Lead"); },
          "\"Lead\" already exists there. Nothing was renamed.",
          { key (lead) }, {}, {},
          [&] { EXPECT_EQ (contents (inBank (lead)), "their preset"); EXPECT_TRUE (inBank (pad).existsAsFile()); } },

        { "move a preset into a free place",
          [&] { preset (pad); folder ("Drums"); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "Moved \"Pad\" to \"Drums\".", { key ("Drums/" + pad) }, { key (pad) }, {} },

        { "move a preset onto an existing one",
          [&] { preset (pad); preset ("Drums/" + pad, "theirs"); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "\"Drums\" already has a \"Pad\". Rename one of them first; nothing was moved.", {}, {}, {} },

        { "move a preset onto one that differs in letter case only",
          [&] { preset (pad); preset ("Drums/pad.VORNPreset", "theirs"); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "\"Drums\" already has a \"Pad\". Rename one of them first; nothing was moved.", {}, {}, {} },

        { "a preset that another program creates in the destination meanwhile",
          [&] { preset (pad); folder ("Drums"); other = writeText (cwd().getChildFile ("theirs"), "their preset");
                // The same race for a move: Drums/Pad appears at the commit. The move must leave
                // their copy untouched and keep Pad where it was, which is why pad is in neither
                // list.
                atCommitOf (inBank ("Drums/" + pad), { "cp", other.getFullPathName(), inBank ("Drums/" + pad).getFullPathName() }); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "\"Drums\" already has a \"Pad\". Rename one of them first; nothing was moved.",
          { key ("Drums/" + pad) }, {}, {},
          [&] { EXPECT_EQ (contents (inBank ("Drums/" + pad)), "their preset"); } },

        { "move a folder into a free place",
          [&] { preset ("Kits/" + pad); folder ("Drums"); },
          [&] { return ops.moveFolder (inBank ("Kits").getFullPathName(), foldersOf ({ "Drums", "Kits" }), 1); },
          "Moved folder \"Kits\" to \"Drums\", with everything in it.",
          { key ("Drums/Kits"), key ("Drums/Kits/" + pad) }, { key ("Kits"), key ("Kits/" + pad) }, {} },

        { "move a folder onto an existing folder",
          [&] { preset ("Kits/" + pad); preset ("Drums/Kits/" + lead); },
          [&] { return ops.moveFolder (inBank ("Kits").getFullPathName(), foldersOf ({ "Drums", "Kits" }), 1); },
          "\"Drums\" already has a folder called \"Kits\". Rename one of them first; nothing was moved.", {}, {}, {} },

        { "a folder that another program creates in the destination meanwhile",
          [&] { preset ("Kits/" + pad); folder ("Drums");
                // mkdir at the commit makes an empty Drums/Kits. The folder move must find its
                // destination taken and leave Kits, with its preset, where it was.
                atCommitOf (inBank ("Drums/Kits"), { "mkdir", inBank ("Drums/Kits").getFullPathName() }); },
          [&] { return ops.moveFolder (inBank ("Kits").getFullPathName(), foldersOf ({ "Drums", "Kits" }), 1); },
          "\"Drums\" already has a folder called \"Kits\". Rename one of them first; nothing was moved.",
          { key ("Drums/Kits") }, {}, {} },

        { "a folder rename whose new name another program takes meanwhile",
          [&] { preset ("Drums/" + pad);
                // A folder rename of Drums to Beats, with Beats made at the commit; the rename
                // must be refused and Drums left unchanged. The next row does the same for a new
                // folder: applyFolderPanel is called with no folder to rename and the bank root as
                // parent.
                atCommitOf (inBank ("Beats"), { "mkdir", inBank ("Beats").getFullPathName() }); },
          [&] { return ops.applyFolderPanel (inBank ("Drums"), {}, "Beats", {}); },
          "\"Beats\" already exists.",
          { key ("Beats") }, {}, {} },

        { "a new folder that another program creates meanwhile",
          [&] { atCommitOf (inBank ("Beats"), { "mkdir", inBank ("Beats").getFullPathName() }); },
          [&] { return ops.applyFolderPanel ({}, root(), "Beats", {}); },
          "Folder \"Beats\" already exists.", { key ("Beats") }, {}, {} },
    });
}

//==============================================================================
TEST_F (BankScenarios, SaveRaces)
{
    // Set by the setup lambdas of the race rows below.
    juce::File other;

    // Rows of SAVE (commitSave with false) and SAVE AS (commitSave with true, a name and a
    // destination folder). In each, the target name is taken, is the loaded preset under another
    // letter case, or changes underneath the save. "new" against New and "PAD" against Pad show
    // that the name checks ignore letter case.
    runRows ({
        { "SAVE AS onto a name that another program takes between the check and the commit",
          [&] { other = writeText (cwd().getChildFile ("theirs"), "their preset");
                // cp fills New.VORNPreset while SAVE AS commits. The save must give way to their
                // file and leave no temporary file in the root.
                atCommitOf (inBank ("New.VORNPreset"), { "cp", other.getFullPathName(), inBank ("New.VORNPreset").getFullPathName() }); },
          [&] { return ops.commitSave (true, "New", {}, {}, root()); },
          "\"New\" is taken here. Pick another name, or rename the other one first.", { key ("New.VORNPreset") }, {}, {},
          [&] { EXPECT_EQ (contents (inBank ("New.VORNPreset")), "their preset"); EXPECT_EQ (temporaryFilesIn (root()), 0); } },

        { "SAVE AS onto a name that is taken already",
          [&] { preset ("New.VORNPreset"); },
          [&] { return ops.commitSave (true, "new", {}, {}, root()); },
          "\"new\" is taken here. Pick another name, or rename the other one first.", {}, {}, {} },

        { "SAVE AS onto the loaded preset in other letter case",
          [&] { processor.load (preset (pad)); },
          [&] { return ops.commitSave (true, "PAD", {}, {}, root()); },
          "That IS the loaded preset. Use SAVE.", {}, {}, {} },

        { "SAVE AS to a free name",
          [&] {},
          [&] { return ops.commitSave (true, "New", "fresh", "x", root()); },
          "Saved New", { key ("New.VORNPreset") }, {}, {},
          [&] { EXPECT_EQ (read (inBank ("New.VORNPreset")).params, processor.values); } },

        { "SAVE of the Default under a new name that another program takes meanwhile",
          [&] { processor.load (preset ("Default.VORNPreset"));
                // The loaded preset is the Default. As the expected status shows, writePreset with
                // the name Warm is handled as a rename of it, and cp takes Warm first, so their
                // file must survive unchanged.
                other = writeText (cwd().getChildFile ("theirs"), "their preset");
                atCommitOf (inBank ("Warm.VORNPreset"), { "cp", other.getFullPathName(), inBank ("Warm.VORNPreset").getFullPathName() }); },
          [&] { return ops.writePreset ("Warm", {}, {}, false, {}); },
          "Renaming to \"Warm\" would overwrite an existing preset. Rename or delete it first.", { key ("Warm.VORNPreset") }, {}, {},
          [&] { EXPECT_EQ (contents (inBank ("Warm.VORNPreset")), "their preset"); } },

        { "SAVE whose file another program rewrites between the check and the commit",
          [&] { processor.load (preset (pad));
                // cp overwrites the loaded file itself at the commit. The save must notice the
                // change on disk and back off. Pad is listed as changed because their copy
                // replaced it, and no temporary file may be left.
                other = writeText (cwd().getChildFile ("theirs"), "their preset");
                atCommitOf (inBank (pad), { "cp", other.getFullPathName(), inBank (pad).getFullPathName() }); },
          [&] { return ops.commitSave (false, {}, {}, {}, {}); },
          "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.", {}, {}, { key (pad) },
          [&] { EXPECT_EQ (contents (inBank (pad)), "their preset"); EXPECT_EQ (temporaryFilesIn (root()), 0); } },

        { "SAVE after a change on disk within the same second",
          [&] { const auto f = preset (pad);
                // Load time and later write time are 1700000000100 and 1700000000400 ms. Dividing
                // each by 1000 gives 1700000000, so both fall in the same whole second, 300 ms
                // apart. The save must still see the change, so the check cannot work in whole
                // seconds.
                setWriteTimeMs (f, 1700000000100);
                processor.load (f);
                // The other program's write comes after the load, and its time is then set to 300
                // ms past the loaded one. All of this happens in the setup, so nothing changes
                // during the act and the lists stay empty.
                writeText (f, "their preset");
                setWriteTimeMs (f, 1700000000400); },
          [&] { return ops.commitSave (false, {}, {}, {}, {}); },
          "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.", {}, {}, {} },

        { "SAVE that renames, and another program takes the new name before the rename",
          [&] { processor.load (preset (midPad));
                // The loaded preset has the labelled name, so SAVE writes it and then renames it
                // to Pad; cp takes Pad at the commit of that rename.
                other = writeText (cwd().getChildFile ("theirs"), "their preset");
                atCommitOf (inBank (pad), { "cp", other.getFullPathName(), inBank (pad).getFullPathName() }); },
          [&] { return ops.commitSave (false, {}, "new words", {}, {}); },
          "Saved, but could not rename the file to \"Pad\" (something took that name, or permissions). The name will follow on the next save.",
          { key (pad) }, {}, { key (midPad) },
          [&] {
              // Their file keeps the name Pad, while the save itself went into the old name,
              // carrying the new note.
              EXPECT_EQ (contents (inBank (pad)), "their preset");
              EXPECT_EQ (read (inBank (midPad)).note, "new words");
              // The processor stays on the old name, and its recorded write time matches the file,
              // so a following SAVE is not refused as changed on disk.
              EXPECT_EQ (processor.loaded.file, inBank (midPad));
              EXPECT_FALSE (PresetStore::changedOnDisk (processor.loaded.file, processor.loaded.mtimeMs));
          } },

        { "SAVE that renames",
          [&] { processor.load (preset (midPad)); star (processor.loaded.file); },
          [&] { return ops.commitSave (false, {}, {}, {}, {}); },
          "Saved Pad", { key (pad) }, { key (midPad) }, { settingsKey() },
          [&] { EXPECT_TRUE (PresetStore::isFavourite (inBank (pad))); EXPECT_EQ (processor.loaded.file, inBank (pad)); } },
    });
}

//==============================================================================
TEST_F (BankScenarios, AtomicWriteWithAFaultAtEachStep)
{
    // Set by the setup of the third row.
    juce::File other;

    // Faults at the steps of a save: a target locked with mode 0444 is refused before anything is
    // written, a folder sitting where the new file must go is refused, and another program's file
    // appearing while the temporary file is written wins the name. The last row also checks that
    // no temporary file is left.
    runRows ({
        { "the target is locked (refused before anything is written)",
          [&] { processor.load (preset (pad)); setMode (inBank (pad), 0444); },
          [&] { return ops.commitSave (false, {}, {}, {}, {}); },
          "Could not write that file.", {}, {}, {} },

        { "a folder where the new preset belongs",
          [&] { folder ("New.VORNPreset"); },
          [&] { return ops.commitSave (true, "New", {}, {}, root()); },
          "Could not write that file.", {}, {}, {} },

        { "another program creates the new file while it is written",
          [&] { other = writeText (cwd().getChildFile ("theirs"), "their preset");
                atCommitOf (inBank ("New.VORNPreset"), { "cp", other.getFullPathName(), inBank ("New.VORNPreset").getFullPathName() }); },
          [&] { return ops.commitSave (true, "New", {}, {}, root()); },
          "\"New\" is taken here. Pick another name, or rename the other one first.", { key ("New.VORNPreset") }, {}, {},
          [&] { EXPECT_EQ (temporaryFilesIn (root()), 0); } },
    });
}

// Runs every write path against folders that refuse writes. The probe tries to make the bank root
// read-only and skips the whole group where that cannot be done here. It is scoped to the braces,
// so it is gone before any row starts.
TEST_F (BankScenarios, ReadOnlyFolders)
{
    {
        TestSupport::ReadOnly probe (root());
        if (! probe.ok)
            GTEST_SKIP() << "read-only folders cannot be made on this machine: " << probe.reason;
    }

    // Makes one file or folder read-only for the rest of the row. The object goes into faults,
    // which holds it past this lambda. On failure, ASSERT_TRUE leaves only this lambda: it marks
    // the test failed and stores nothing.
    const auto readOnly = [this] (const juce::File& f)
    {
        auto ro = std::make_shared<TestSupport::ReadOnly> (f);
        ASSERT_TRUE (ro->ok) << ro->reason;
        faults.push_back (ro);
    };

    // A vector rather than an inline list, because two rows are appended below, one of them only
    // when running as root.
    std::vector<Row> rows {
        { "SAVE AS into a read-only folder (the temporary file cannot be created)",
          [&] { folder ("Drums"); readOnly (inBank ("Drums")); },
          [&] { return ops.commitSave (true, "New", {}, {}, inBank ("Drums")); },
          "Could not write that file.", {}, {}, {} },

        { "SAVE in a read-only folder",
          [&] { processor.load (preset ("Drums/" + pad)); readOnly (inBank ("Drums")); },
          [&] { return ops.commitSave (false, {}, "new", {}, {}); },
          "Could not write that file.", {}, {}, {} },

        { "SAVE that renames, in a folder that turns read-only before the rename",
          [&] { processor.load (preset ("Drums/" + midPad));
                // The commit hook is called with each file an operation is about to commit. This
                // one locks Drums when the commit reaches Drums/Pad, the rename target, which
                // comes after the labelled file has been saved. So the save stands and only the
                // rename fails.
                vorn::BankDisk::setCommitHook ([&, fired = false] (const juce::File& f) mutable
                {
                    // fired lives in the lambda's own copy, hence mutable, so the lock is made
                    // once even if the hook sees Drums/Pad again.
                    if (! fired && f == inBank ("Drums/" + pad))
                    {
                        fired = true;
                        readOnly (inBank ("Drums"));
                    }
                }); },
          [&] { return ops.commitSave (false, {}, "new", {}, {}); },
          "Saved, but could not rename the file to \"Pad\" (something took that name, or permissions). The name will follow on the next save.",
          {}, {},
          // Without root the folder is locked by its mode, which the snapshot sees.
          ::geteuid() == 0 ? juce::StringArray (key ("Drums/" + midPad)) : juce::StringArray (key ("Drums"), key ("Drums/" + midPad)) },

        { "rename in a read-only folder",
          [&] { preset ("Drums/" + pad); readOnly (inBank ("Drums")); },
          [&] { vorn::BankOperations::RenameCapture c;
                // openRename is not checked here; only the refusal from applyRename and the
                // unchanged snapshot count.
                ops.openRename (inBank ("Drums/" + pad), c);
                return ops.applyRename (c, "Lead", {}, {}, {}); },
          "Could not rename that file to \"Lead\". Something took that name just now, or the folder refused the write. Nothing was renamed.",
          {}, {}, {} },

        { "description and tags of a preset in a read-only folder",
          [&] { preset ("Drums/" + pad); readOnly (inBank ("Drums")); },
          [&] { return ops.applyMetadata (inBank ("Drums/" + pad), "new", "x"); },
          "Could not update that preset's description and tags.", {}, {}, {} },

        { "new folder inside a read-only folder",
          [&] { folder ("Drums"); readOnly (inBank ("Drums")); },
          [&] { return ops.applyFolderPanel ({}, inBank ("Drums"), "Kits", {}); },
          "Could not create that folder (permissions?)", {}, {}, {} },

        { "move out of a read-only folder",
          [&] { preset ("Drums/" + pad); folder ("Keys"); readOnly (inBank ("Drums")); },
          [&] { return ops.movePreset (inBank ("Drums/" + pad).getFullPathName(), foldersOf ({ "Drums", "Keys" }), 2); },
          "Could not move \"Pad\" to \"Keys\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "folder rename inside a read-only folder",
          [&] { preset ("Drums/Kits/" + pad); readOnly (inBank ("Drums")); },
          [&] { return ops.applyFolderPanel (inBank ("Drums/Kits"), {}, "Beats", {}); },
          "Could not rename that folder to \"Beats\". Something took that name just now, or the bank refused the write.",
          {}, {}, {} },

        { "folder move out of a read-only folder",
          [&] { preset ("Drums/Kits/" + pad); readOnly (inBank ("Drums")); },
          [&] { return ops.moveFolder (inBank ("Drums/Kits").getFullPathName(), foldersOf ({ "Drums", "Drums/Kits" }), 0); },
          "Could not move folder \"Kits\" to the top of the bank. Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "the startup default in a read-only bank root",
          [&] { preset ("Default.VORNPreset", "mine"); readOnly (root()); },
          [&] { return ops.saveAsStartupDefault(); },
          "Could not write the startup default.", {}, {}, {} },

        { "a star that cannot follow a rename: the settings folder is read-only",
          [&] { star (preset (pad)); readOnly (settingsFolder()); },
          [&] { vorn::BankOperations::RenameCapture c;
                // The preset's folder is writable but the settings folder is not. The rename goes
                // through, while the favourites list keeps the old name Pad.VORNPreset, as the
                // last check shows.
                ops.openRename (inBank (pad), c);
                return ops.applyRename (c, "Lead", {}, {}, {}); },
          "Renamed to Lead Its star DID NOT FOLLOW: the favorites list could not be saved.",
          { key (lead) }, { key (pad) }, {},
          [&] { EXPECT_TRUE (PresetStore::loadFavourites().contains ("Pad.VORNPreset")); } },
    };

    // The last step of a write fails: the folder turns read-only once the temporary file is
    // written, so the rename into the target's place is refused (by the folder's mode without
    // root, by its immutable attribute as root). The old file stays whole; the temporary file
    // cannot be removed from the locked folder either and is left beside it (the index never
    // lists such names).
    rows.push_back ({ "SAVE whose folder turns read-only after the temporary file is written",
                      [&] { processor.load (preset ("Drums/" + pad, "old words"));
                            // The same single-shot hook as above, now on the target of a plain
                            // SAVE. At the commit the temporary file is complete, and locking the
                            // folder then makes the final replace fail.
                            vorn::BankDisk::setCommitHook ([&, fired = false] (const juce::File& f) mutable
                            {
                                if (! fired && f == inBank ("Drums/" + pad))
                                {
                                    fired = true;
                                    // Exactly one temporary file must exist at this moment, which
                                    // shows the fault strikes after the write and before the
                                    // replace. The added list matches that file by the pattern
                                    // Pad_temp*.VORNPreset.
                                    EXPECT_EQ (temporaryFilesIn (inBank ("Drums")), 1) << "the temporary file is complete";
                                    readOnly (inBank ("Drums"));
                                }
                            }); },
                      [&] { return ops.commitSave (false, {}, "new words", {}, {}); },
                      "Could not write that file.",
                      { key ("Drums/Pad_temp*.VORNPreset") }, {},
                      ::geteuid() == 0 ? juce::StringArray() : juce::StringArray (key ("Drums")),
                      [&] { EXPECT_EQ (read (inBank ("Drums/" + pad)).note, "old words");
                            // The failed save must not move the loaded record on. Its write time
                            // still equals that of the old file, so the preset still reads as
                            // unchanged since it was loaded.
                            EXPECT_EQ (processor.loaded.mtimeMs, vorn::BankDisk::writeTimeMs (inBank ("Drums/" + pad))); } });

    // Root may replace a read-only file; only the immutable attribute stops the last step.
    if (::geteuid() == 0)
        rows.push_back ({ "SAVE whose file turns unreplaceable between the check and the commit",
                          [&] { processor.load (preset (pad, "old words"));
                                // No guard here: every file the hook sees is made read-only, the
                                // target among them. As root, only that stops the replace, and the
                                // check expects no temporary file left in the still writable root.
                                vorn::BankDisk::setCommitHook ([&] (const juce::File& f) { readOnly (f); }); },
                          [&] { return ops.commitSave (false, {}, "new words", {}, {}); },
                          "Could not write that file.", {}, {}, {},
                          [&] { EXPECT_EQ (read (inBank (pad)).note, "old words"); EXPECT_EQ (temporaryFilesIn (root()), 0); } });

    // Runs the fixed rows together with whichever rows were appended above.
    runRows (rows);
}

//==============================================================================
TEST_F (BankScenarios, FullFileSystem)
{
    // tmpfs options giving 64 KiB of space and 64 inodes, small enough that fillBlocks and
    // fillInodes exhaust them quickly.
    const juce::String mountOptions ("size=64k,nr_inodes=64,mode=0755");
    {
        // The probe checks that such a file system can be mounted over the bank root here;
        // otherwise the group is skipped.
        TestSupport::SmallFileSystem probe (root(), mountOptions);
        if (! probe.ok)
            GTEST_SKIP() << "no small file system for the bank on this machine (" << probe.reason
                         << "); FileSizeLimitedWrites covers the full-disk case with RLIMIT_FSIZE";
    }

    // The bank on a tmpfs of its own, filled up to the last block or the last inode.
    const auto smallBank = [this, mountOptions]
    {
        // Mounts the small file system at the bank root for the current row and keeps it in faults
        // so it lasts until the row is done.
        auto fs = std::make_shared<TestSupport::SmallFileSystem> (root(), mountOptions);
        ASSERT_TRUE (fs->ok) << fs->reason;
        faults.push_back (fs);
    };

    // Appends zeroed 4096-byte blocks to one filler file until a write, or the flush after it,
    // fails. The flush matters: the stream buffers, so a write alone may succeed in memory while
    // the disk is already full. In 64 KiB at most 16 such blocks fit.
    const auto fillBlocks = []
    {
        juce::FileOutputStream out (inBank ("filler"));
        const juce::MemoryBlock block (4096, true);
        while (out.write (block.getData(), block.getSize()))
            if (out.flush(), out.getStatus().failed())
                break;
    };

    // Creates empty files n0, n1 and on until one cannot be made. With 64 inodes that happens long
    // before the 200th file, and empty files take no blocks, so space stays free while the inodes
    // run out.
    const auto fillInodes = []
    {
        for (int i = 0; i < 200; ++i)
            if (! inBank ("n" + juce::String (i)).create().wasOk())
                break;
    };

    // Each row mounts its own small bank first, then fills it. A rename needs no new space, so in
    // the rename row the name changes while rewriting the contents fails, and the status says so.
    runRows ({
        { "SAVE AS on a full disk",
          [&] { smallBank(); preset (pad); fillBlocks(); },
          [&] { return ops.commitSave (true, "New", {}, {}, root()); },
          "Could not write that file.", {}, {}, {},
          [&] { EXPECT_EQ (temporaryFilesIn (root()), 0); } },

        { "SAVE on a full disk keeps the old file whole",
          [&] { smallBank(); processor.load (preset (pad, "old words")); fillBlocks(); },
          [&] { return ops.commitSave (false, {}, "new words", {}, {}); },
          "Could not write that file.", {}, {}, {},
          [&] { EXPECT_EQ (read (inBank (pad)).note, "old words"); EXPECT_EQ (temporaryFilesIn (root()), 0); } },

        { "SAVE AS with no inode left (the temporary file cannot be created)",
          [&] { smallBank(); preset (pad); fillInodes(); },
          [&] { return ops.commitSave (true, "New", {}, {}, root()); },
          "Could not write that file.", {}, {}, {} },

        { "description and tags on a full disk",
          [&] { smallBank(); preset (pad, "old words"); fillBlocks(); },
          [&] { return ops.applyMetadata (inBank (pad), "new words", {}); },
          "Could not update that preset's description and tags.", {}, {}, {} },

        { "rename on a full disk: the name follows, the contents cannot",
          [&] { smallBank(); preset (pad, "old words"); fillBlocks(); },
          [&] { vorn::BankOperations::RenameCapture c;
                ops.openRename (inBank (pad), c);
                return ops.applyRename (c, "Lead", "new words", {}, {}); },
          "Renamed to Lead, but could not update the file's contents - its description and tags are still the old ones.",
          { key (lead) }, { key (pad) }, {},
          [&] { EXPECT_EQ (read (inBank (lead)).note, "old words"); } },

        { "new folder with no inode left",
          [&] { smallBank(); fillInodes(); },
          [&] { return ops.applyFolderPanel ({}, root(), "Kits", {}); },
          "Could not create that folder (permissions?)", {}, {}, {} },
    });
}

TEST_F (BankScenarios, FileSizeLimitedWrites)
{
    // The same disk-full path without mounting anything: the operation runs in a child process
    // that may not write files beyond a size, so the temporary file comes out short or fails
    // outright. The limit never reaches this process.
    rlimit own {};
    // This process's own limit, read before any row, so that the end of the test can show the
    // child's limit did not come back here.
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &own), 0);

    // Runs act in a child limited to the given bytes per file and carries its outcome back as
    // text: one character, '1' when done or '0' when not, followed by the status. For instance
    // "1Saved New" comes back as done with the status Saved New. If the child sends nothing, the
    // default outcome is returned and the status comparison fails the row.
    const auto withFileSizeLimit = [] (rlim_t bytes, std::function<vorn::BankOutcome()> act)
    {
        const auto run = TestSupport::runWithFileSizeLimit (bytes, [&]
                                                            {
                                                                const auto o = act();
                                                                return std::string (o.done ? "1" : "0") + o.status.toStdString();
                                                            });
        // A child that did not finish is reported here; its text, if any, is still decoded.
        EXPECT_TRUE (run.finished);
        vorn::BankOutcome o;
        if (! run.text.empty())
        {
            o.done = run.text[0] == '1';
            // Everything after the first byte is the status, read back as UTF-8 because
            // toStdString wrote it that way.
            o.status = juce::String::fromUTF8 (run.text.data() + 1, (int) run.text.size() - 1);
        }
        return o;
    };

    // 64 bytes is below the size of a saved preset with that description, so the temporary file
    // comes out short or the write fails outright. The save must report it and leave no temporary
    // file, and a plain SAVE must keep the old note.
    runRows ({
        { "SAVE AS whose temporary file cannot grow",
          [&] {},
          [&] { return withFileSizeLimit (64, [&] { return ops.commitSave (true, "New", "a description long enough", {}, root()); }); },
          "Could not write that file.", {}, {}, {},
          [&] { EXPECT_EQ (temporaryFilesIn (root()), 0); } },

        { "SAVE whose temporary file cannot grow keeps the old file whole",
          [&] { processor.load (preset (pad, "old words")); },
          [&] { return withFileSizeLimit (64, [&] { return ops.commitSave (false, {}, "new words", {}, {}); }); },
          "Could not write that file.", {}, {}, {},
          [&] { EXPECT_EQ (read (inBank (pad)).note, "old words"); } },
    });

    // Without a limit worth the name, the same child writes: the rows fail for the limit alone.
    runRows ({
        { "SAVE AS in a child without a real limit",
          [&] {},
          [&] { return withFileSizeLimit (RLIM_INFINITY, [&] { return ops.commitSave (true, "New", {}, {}, root()); }); },
          "Saved New", { key ("New.VORNPreset") }, {}, {} },
    });

    // Read again after the children ran; the soft limit must equal the one read at the start.
    rlimit after {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &after), 0);
    EXPECT_EQ (after.rlim_cur, own.rlim_cur) << "the limit stayed in the child";
}

//==============================================================================
TEST_F (BankScenarios, Trash)
{
    // Creates the trash's files and info subfolders, the layout the rows below expect: the item
    // goes under files, and a record named after it with .trashinfo goes under info.
    const auto trashFolders = []
    {
        ASSERT_TRUE (trash().getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (trash().getChildFile ("info").createDirectory().wasOk());
    };

    // A preset or folder goes into the trash with its record, an item already gone is reported and
    // not trashed, and a trash that is a plain file refuses and keeps the item. Where rm or rmdir
    // runs at the commit, the item is listed as removed because that command removed it, not the
    // trash.
    runRows ({
        { "delete a preset into the trash with its record",
          [&] { trashFolders(); preset (pad); },
          [&] { return ops.trashPreset (inBank (pad)); },
          "Deleted (moved to the Trash).",
          { trashKey ("files/" + pad), trashKey ("info/" + pad + ".trashinfo") }, { key (pad) }, {},
          [&] {
              // The record starts with the [Trash Info] heading and names the original full path
              // and a deletion date; the date itself is not compared.
              const auto info = trash().getChildFile ("info/" + pad + ".trashinfo").loadFileAsString();
              EXPECT_TRUE (info.startsWith ("[Trash Info]")) << info;
              EXPECT_TRUE (info.contains ("Path=" + inBank (pad).getFullPathName())) << info;
              EXPECT_TRUE (info.contains ("DeletionDate=")) << info;
          } },

        { "delete a folder into the trash with everything in it",
          [&] { trashFolders(); preset ("Drums/" + pad); writeText (inBank ("Drums/notes.txt"), "n"); },
          [&] { return ops.trashFolder (inBank ("Drums")); },
          "Folder \"Drums\" moved to the Trash.",
          { trashKey ("files/Drums"), trashKey ("files/Drums/" + pad), trashKey ("files/Drums/notes.txt"),
            trashKey ("info/Drums.trashinfo") },
          { key ("Drums"), key ("Drums/" + pad), key ("Drums/notes.txt") }, {} },

        { "a preset that another program deletes just before the trash call",
          [&] { trashFolders(); preset (pad); atCommitOf (inBank (pad), { "rm", inBank (pad).getFullPathName() }); },
          [&] { return ops.trashPreset (inBank (pad)); },
          "\"Pad\" is already gone (deleted or moved outside Vorn). It was NOT moved to the Trash.",
          {}, { key (pad) }, {} },

        { "a folder that another program removes just before the trash call",
          [&] { trashFolders(); folder ("Drums"); atCommitOf (inBank ("Drums"), { "rmdir", inBank ("Drums").getFullPathName() }); },
          [&] { return ops.trashFolder (inBank ("Drums")); },
          "The folder \"Drums\" is gone (renamed, moved or deleted outside Vorn). It was NOT moved to the Trash, and no stars were changed.",
          {}, { key ("Drums") }, {} },

        { "a trash that is a file: the preset stays",
          [&] { writeText (trash(), "not a folder"); preset (pad); },
          [&] { return ops.trashPreset (inBank (pad)); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted.", {}, {}, {} },

        { "a trash that is a file: the folder stays",
          [&] { writeText (trash(), "not a folder"); preset ("Drums/" + pad); },
          [&] { return ops.trashFolder (inBank ("Drums")); },
          "Could not move that folder to the Trash.", {}, {}, {} },
    });
}

// The same probe as in ReadOnlyFolders: where read-only folders cannot be made, this group is
// skipped.
TEST_F (BankScenarios, UnwritableTrash)
{
    {
        TestSupport::ReadOnly probe (root());
        if (! probe.ok)
            GTEST_SKIP() << "read-only folders cannot be made on this machine: " << probe.reason;
    }

    // Makes both trash subfolders and then locks each one, keeping both locks in faults. The trash
    // exists, but nothing can be put into it.
    const auto lockedTrash = [this]
    {
        ASSERT_TRUE (trash().getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (trash().getChildFile ("info").createDirectory().wasOk());
        for (auto sub : { "files", "info" })
        {
            auto ro = std::make_shared<TestSupport::ReadOnly> (trash().getChildFile (sub));
            ASSERT_TRUE (ro->ok) << ro->reason;
            faults.push_back (ro);
        }
    };

    // The item must stay. For the preset, so must its star and the processor's hold on it as the
    // loaded file.
    runRows ({
        { "a preset with an unwritable trash stays where it was",
          [&] { lockedTrash(); star (preset (pad)); processor.load (inBank (pad)); },
          [&] { return ops.trashPreset (inBank (pad)); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted.", {}, {}, {},
          [&] { EXPECT_TRUE (PresetStore::isFavourite (inBank (pad))); EXPECT_EQ (processor.loaded.file, inBank (pad)); } },

        { "a folder with an unwritable trash stays where it was",
          [&] { lockedTrash(); preset ("Drums/" + pad); },
          [&] { return ops.trashFolder (inBank ("Drums")); },
          "Could not move that folder to the Trash.", {}, {}, {} },
    });
}

//==============================================================================
TEST_F (BankScenarios, FoldersInsideThemselvesAndPathsOutsideTheBank)
{
    // A folder in the test's home but outside the bank root, used as the place items are dragged
    // from or to.
    const auto outside = TestSupport::isolatedHome().getChildFile ("outside");

    // The third argument of movePreset and moveFolder picks a folder from the list, and as the
    // rows show, foldersOf puts the bank root at index 0. So with foldersOf ({ "Drums", "DrumsOld"
    // }), 2 means DrumsOld and 0 the top of the bank. DRUMS/sub is refused like Drums/Sub, while
    // DrumsOld, which only begins with Drums, is a valid destination. Paths starting with ~, and
    // relative paths, are taken literally and count as gone.
    runRows ({
        { "a folder into itself",
          [&] { preset ("Drums/Sub/" + pad); },
          [&] { return ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "Drums", "Drums/Sub" }), 1); },
          "Cannot move \"Drums\" inside itself.", {}, {}, {} },

        { "a folder into its own subfolder",
          [&] { preset ("Drums/Sub/" + pad); },
          [&] { return ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "Drums", "Drums/Sub" }), 2); },
          "Cannot move \"Drums\" inside itself.", {}, {}, {} },

        { "a folder into another spelling of its own subfolder",
          [&] { preset ("Drums/Sub/" + pad); },
          [&] { return ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "DRUMS/sub" }), 1); },
          "Cannot move \"Drums\" inside itself.", {}, {}, {} },

        { "a folder into a sibling whose name begins with its own",
          [&] { preset ("Drums/" + pad); folder ("DrumsOld"); },
          [&] { return ops.moveFolder (inBank ("Drums").getFullPathName(), foldersOf ({ "Drums", "DrumsOld" }), 2); },
          "Moved folder \"Drums\" to \"DrumsOld\", with everything in it.",
          { key ("DrumsOld/Drums"), key ("DrumsOld/Drums/" + pad) }, { key ("Drums"), key ("Drums/" + pad) }, {} },

        { "a dragged preset from outside the bank",
          [&] { writeText (outside.getChildFile (pad), "outside"); folder ("Drums"); },
          [&] { return ops.movePreset (outside.getChildFile (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "Could not move \"Pad\" to \"Drums\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "a dragged path that leaves the bank through ..",
          [&] { writeText (outside.getChildFile (pad), "outside"); folder ("Drums"); },
          [&] { return ops.movePreset (root().getFullPathName() + "/../../../../outside/" + pad, foldersOf ({ "Drums" }), 1); },
          "Could not move \"Pad\" to \"Drums\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "a dragged path that begins with ~",
          [&] { writeText (TestSupport::isolatedHome().getChildFile (pad), "home"); folder ("Drums"); },
          [&] { return ops.movePreset ("~/" + pad, foldersOf ({ "Drums" }), 1); },
          "\"Pad\" is gone (deleted or moved outside Vorn). Nothing was moved.", {}, {}, {} },

        { "a dragged relative path",
          [&] { writeText (cwd().getChildFile (pad), "working folder"); folder ("Drums"); },
          [&] { return ops.movePreset (pad, foldersOf ({ "Drums" }), 1); },
          "\"Pad\" is gone (deleted or moved outside Vorn). Nothing was moved.", {}, {}, {} },

        { "a dragged file that is not a preset",
          [&] { writeText (inBank ("notes.txt"), "n"); folder ("Drums"); },
          [&] { return ops.movePreset (inBank ("notes.txt").getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "Could not move \"notes\" to \"Drums\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "a dragged folder from outside the bank",
          [&] { writeText (outside.getChildFile ("Kit/" + pad), "outside"); folder ("Drums"); },
          [&] { return ops.moveFolder (outside.getChildFile ("Kit").getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "Could not move folder \"Kit\" to \"Drums\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "a destination outside the bank",
          [&] { preset (pad); outside.createDirectory(); },
          [&] { juce::Array<juce::File> folders { root(), outside };
                // Built by hand with the outside folder at index 1, so the chosen destination is
                // not in the bank.
                return ops.movePreset (inBank (pad).getFullPathName(), folders, 1); },
          "That folder is no longer in the bank. Nothing was moved.", {}, {}, {} },

        { "a link inside the bank moves as a link; what it leads to stays",
          [&] { writeText (outside.getChildFile (pad), "outside"); folder ("Drums");
                // createSymbolicLink is called on the target and makes inBank (pad) a link to the
                // outside file. The move must carry the link itself and leave the outside file's
                // contents alone.
                ASSERT_TRUE (outside.getChildFile (pad).createSymbolicLink (inBank (pad), false)); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Drums" }), 1); },
          "Moved \"Pad\" to \"Drums\".", { key ("Drums/" + pad) }, { key (pad) }, {},
          [&] { EXPECT_EQ (outside.getChildFile (pad).loadFileAsString(), "outside"); } },

        { "deleting a preset outside the bank",
          [&] { writeText (outside.getChildFile (pad), "outside"); },
          [&] { return ops.trashPreset (outside.getChildFile (pad)); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted.", {}, {}, {} },

        { "deleting the bank itself",
          [&] { preset (pad); },
          [&] { return ops.trashFolder (root()); },
          "Could not move that folder to the Trash.", {}, {}, {} },

        { "renaming a preset that lies outside the bank",
          [&] { PresetRecord r; r.name = "Pad"; outside.createDirectory();
                // A real preset file is written through PresetStore, so this row turns on where
                // the file lies rather than on whether it reads as a preset.
                ASSERT_TRUE (PresetStore::writePresetFile (outside.getChildFile (pad), r, nullptr)); },
          [&] { vorn::BankOperations::RenameCapture c;
                ops.openRename (outside.getChildFile (pad), c);
                return ops.applyRename (c, "Lead", {}, {}, {}); },
          "Could not rename that file to \"Lead\". Something took that name just now, or the folder refused the write. Nothing was renamed.",
          {}, {}, {} },

        { "a new folder whose name begins with ~ stays in the bank",
          [&] {},
          [&] { return ops.applyFolderPanel ({}, root(), "~x", {}); },
          "Folder \"~x\" ready; Save will put presets in it.", { key ("~x") }, {}, {} },

        { "SAVE AS with a name beginning with ~ stays in the bank",
          [&] {},
          [&] { return ops.commitSave (true, "~root", {}, {}, root()); },
          "Saved ~root", { key ("~root.VORNPreset") }, {}, {} },

        { "a rename to a name beginning with ~ stays in the folder",
          [&] { preset (pad); },
          [&] { vorn::BankOperations::RenameCapture c;
                // The name ~ alone is taken literally and becomes ~.VORNPreset beside where the
                // old file was.
                ops.openRename (inBank (pad), c);
                return ops.applyRename (c, "~", {}, {}, {}); },
          "Renamed to ~", { key ("~.VORNPreset") }, { key (pad) }, {} },

        { "a folder name that would climb out of the bank",
          [&] {},
          [&] { return ops.applyFolderPanel ({}, root(), "..", {}); },
          "A leading dot makes a hidden file the browser cannot show.", {}, {}, {} },

        { "a preset name with a slash",
          [&] {},
          [&] { return ops.commitSave (true, "../x", {}, {}, root()); },
          "Names cannot contain  / \\ : * ? \" < > |", {}, {}, {} },
    });
}

TEST_F (BankScenarios, ReadOnlyFoldersAsAnUnprivilegedUser)
{
    // Root may write anywhere unless the immutable attribute says no; an ordinary user is held
    // by the modes alone. Both must refuse the same way.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not running as root: ReadOnlyFolders and UnwritableTrash already use the modes";

    // Runs this test program again as nobody, filtered to the two read-only groups, and collects
    // its output.
    const auto run = TestSupport::runSelfAsNobody ("BankScenarios.ReadOnlyFolders:BankScenarios.UnwritableTrash");
    if (! run.ran)
        GTEST_SKIP() << "cannot run the read-only groups as the user nobody here: " << run.output;

    EXPECT_TRUE (run.passed) << run.output;
    // The passed count leaves out skipped tests, so "2 tests" passed means both groups ran in full
    // under the modes rather than skipping.
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 2 tests.")) << "both groups ran, none skipped:\n" << run.output;
}
