// Nothing outside the bank is touched through a link inside it, and nothing that another
// program wrote is overwritten: each by real means (real links, a second process that replaces
// a file at the last moment before the commit).

#include "presets/BankOpsFixture.h"
#include "platform/OpenedFolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace
{
    const juce::String pad ("Pad.VORNPreset");
    // A name with non-ASCII characters, used by the SAVE case described as one that renames.
    const juce::String midPad (juce::CharPointer_UTF8 ("Pad \xe2\x80\x94 MID.VORNPreset"));

    // The status expected when the loaded preset no longer matches what is on disk.
    const juce::String changedText ("Changed on disk since you loaded it (another instance, or the file manager). "
                                    "Reload it, or use SAVE AS.");

    // Adds real links and second-process replacements to BankOpsTest; BankRaces shares this
    // fixture.
    class BankLinks : public BankOpsTest
    {
    protected:
        // The before-swap hook is cleared first, so a hook armed by one test never fires in the
        // next.
        void TearDown() override
        {
            Platform::OpenedFolder::setBeforeSwapHook (nullptr);
            BankOpsTest::TearDown();
        }

        // A folder inside the isolated home but outside the bank, reached only through the link.
        static juce::File elsewhere() { return TestSupport::isolatedHome().getChildFile ("elsewhere"); }

        /** `ln -s <elsewhere> <bank>/Shared`, with a preset, a folder and a preset in it. */
        static void linkShared()
        {
            PresetRecord r;
            r.params = { { "ov_vorn_bits_s", 1.0f } };
            ASSERT_TRUE (elsewhere().getChildFile ("Sub").createDirectory().wasOk());
            ASSERT_TRUE (PresetStore::writePresetFile (elsewhere().getChildFile ("Important.VORNPreset"), r, nullptr));
            // The link is made last, after the target folder and its preset already exist.
            ASSERT_EQ (::symlink (elsewhere().getFullPathName().toRawUTF8(), inBank ("Shared").getFullPathName().toRawUTF8()), 0);
        }

        /** Another program's version of a preset, complete, beside the bank. */
        static juce::File theirs()
        {
            // The note marks this copy so that holdsTheirs can tell it from any preset the
            // operations write.
            const auto f = TestSupport::isolatedHome().getChildFile ("theirs.VORNPreset");
            PresetRecord r;
            r.note = "another program's";
            r.params = { { "ov_vorn_bits_s", 9.0f } };
            EXPECT_TRUE (PresetStore::writePresetFile (f, r, nullptr));
            return f;
        }

        /** Replaces target by another program's file in one step (a copy renamed over it) that
            keeps target's last-write time, as a second process. */
        static void replaceKeepingTime (const juce::File& target)
        {
            const auto copy = TestSupport::isolatedHome().getChildFile ("copy.VORNPreset");
            // Each step runs in a child process. touch -r gives the copy the target's times, and
            // mv puts the copy in the target's place in one rename, so a check of the last-write
            // time alone sees no change.
            ASSERT_EQ (TestSupport::runProcess ({ "/bin/cp", theirs().getFullPathName(), copy.getFullPathName() }), 0);
            ASSERT_EQ (TestSupport::runProcess ({ "/usr/bin/touch", "-r", target.getFullPathName(), copy.getFullPathName() }), 0);
            ASSERT_EQ (TestSupport::runProcess ({ "/bin/mv", copy.getFullPathName(), target.getFullPathName() }), 0);
        }

        /** Runs replaceKeepingTime on target once, in the gap after the commit's last comparison
            and before its swap. */
        void replaceJustBeforeTheSwap (const juce::File& target)
        {
            // The flag is shared so that its value lasts across calls of the stored lambda. The
            // replacement then happens once, and only for the target.
            auto fired = std::make_shared<bool> (false);
            Platform::OpenedFolder::setBeforeSwapHook ([fired, target] (const juce::File& f)
            {
                if (*fired || f != target)
                    return;
                *fired = true;
                replaceKeepingTime (target);
            });
        }

        static bool holdsTheirs (const juce::File& f)
        {
            PresetRecord r;
            return PresetStore::readPresetFile (f, r) && r.note == "another program's";
        }
    };

    using BankRaces = BankLinks;
}

//==============================================================================
TEST_F (BankLinks, NoOperationActsThroughALinkInTheBank)
{
    // This path reaches the outside preset through the Shared link.
    const juce::String sharedPreset ("Shared/Important.VORNPreset");

    // Each row sets up the link and runs one operation on a path behind it. It then expects that
    // operation's refusal status.
    runRows ({
        { "SAVE AS into the linked folder",
          [&] { linkShared(); },
          [&] { return ops.commitSave (true, "New", {}, {}, inBank ("Shared")); },
          "Could not write that file. Nothing was changed.", {}, {}, {} },

        { "SAVE of a loaded preset in the linked folder",
          [&] { linkShared(); processor.loaded = { inBank (sharedPreset), 0, "Important", {} }; },
          [&] { return ops.commitSave (false, {}, "new", {}, {}); },
          "Could not write that file. Nothing was changed.", {}, {}, {} },

        { "description and tags of a preset in the linked folder",
          [&] { linkShared(); },
          [&] { return ops.applyMetadata (inBank (sharedPreset), "new", "x"); },
          "Could not update that preset's description and tags.", {}, {}, {} },

        { "RENAME of a preset in the linked folder",
          [&] { linkShared(); },
          [&] { BankOperations::RenameCapture c;
                c.file = inBank (sharedPreset);
                c.oldName = "Important";
                // The capture is filled as if the rename panel had opened on the linked preset.
                return ops.applyRename (c, "Lead", {}, {}, {}); },
          "Could not rename that file to \"Lead\". Something took that name just now, or the folder refused the write. Nothing was renamed.",
          {}, {}, {} },

        { "RENAME opens only on a preset it can read inside the bank",
          [&] { linkShared(); },
          [&] { BankOperations::RenameCapture c;
                BankOutcome o;
                // Only openRename's status is kept, wrapped in an outcome so the row checks it
                // like the others.
                o.status = ops.openRename (inBank (sharedPreset), c).status;
                return o; },
          "Could not read that file.", {}, {}, {} },

        { "NEW FOLDER inside the linked folder",
          [&] { linkShared(); },
          [&] { return ops.applyFolderPanel ({}, inBank ("Shared"), "Kits", {}); },
          "Could not create that folder (permissions?)", {}, {}, {} },

        { "rename of a folder inside the linked folder",
          [&] { linkShared(); },
          [&] { return ops.applyFolderPanel (inBank ("Shared/Sub"), {}, "Kits", {}); },
          "Could not rename that folder to \"Kits\". Something took that name just now, or the bank refused the write.",
          {}, {}, {} },

        { "a favourite in the linked folder, deleted",
          [&] { linkShared(); },
          [&] { return ops.trashPreset (inBank (sharedPreset)); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted.", {}, {}, {} },

        { "a folder inside the linked folder, deleted",
          [&] { linkShared(); },
          [&] { return ops.trashFolder (inBank ("Shared/Sub")); },
          "Could not move that folder to the Trash.", {}, {}, {} },

        { "a preset moved into the linked folder",
          [&] { linkShared(); preset (pad); },
          [&] { return ops.movePreset (inBank (pad).getFullPathName(), foldersOf ({ "Shared" }), 1); },
          "Could not move \"Pad\" to \"Shared\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },

        { "a preset moved out of the linked folder",
          [&] { linkShared(); folder ("Keys"); },
          [&] { return ops.movePreset (inBank (sharedPreset).getFullPathName(), foldersOf ({ "Keys" }), 1); },
          "Could not move \"Important\" to \"Keys\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          {}, {}, {} },
    });
}

//==============================================================================
TEST_F (BankRaces, AReplacementThatKeptTheLastWriteTimeIsStillAChangeOnDisk)
{
    const auto f = preset (pad, "ours");
    processor.load (f);

    // The replacement keeps the file's time, so only a check beyond the last-write time can notice
    // it.
    replaceKeepingTime (f);

    // SAVE still refuses with the changed-on-disk status, and the other program's file stays.
    EXPECT_EQ (ops.commitSave (false, {}, "new", {}, {}).status, changedText);
    EXPECT_TRUE (holdsTheirs (f));
}

TEST_F (BankRaces, AReplacementJustBeforeTheCommitIsKept)
{
    struct Case
    {
        const char* name;
        // setup returns the file that the hook replaces.
        std::function<juce::File()> setup;   // the file that another program replaces
        std::function<juce::String()> act;   // the status line (or a word for a bare result)
        juce::String status;
    };

    const std::vector<Case> cases {
        { "SAVE",
          [&] { const auto f = preset (pad); processor.load (f); return f; },
          [&] { return ops.commitSave (false, {}, "new", {}, {}).status; },
          changedText },

        { "SAVE that renames (the write into the loaded file)",
          [&] { const auto f = preset (midPad); processor.load (f); return f; },
          [&] { return ops.commitSave (false, {}, "new", {}, {}).status; },
          changedText },

        { "the startup Default",
          [&] { return preset ("Default.VORNPreset"); },
          [&] { return ops.saveAsStartupDefault().status; },
          "Could not write the startup default." },

        { "description and tags",
          [&] { return preset (pad); },
          [&] { return ops.applyMetadata (inBank (pad), "new", "x").status; },
          "Could not update that preset's description and tags." },

        { "the default window size",
          [&] { return preset ("Default.VORNPreset"); },
          [&] { return juce::String (PresetStore::writeDefaultWindowWidth (900) ? "written" : "refused"); },
          "refused" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a fresh sandbox, then arms the one-shot replacement for its
        // target.
        resetSandbox();
        const auto target = c.setup();
        replaceJustBeforeTheSwap (target);

        EXPECT_EQ (c.act(), c.status);
        // The hook is cleared before the checks, so nothing further is replaced.
        Platform::OpenedFolder::setBeforeSwapHook (nullptr);

        EXPECT_TRUE (holdsTheirs (target)) << "the other program's file stays";
        // A refused commit must not leave its temporary file behind in the folder.
        EXPECT_EQ (temporaryFilesIn (target.getParentDirectory()), 0);
    }
}

TEST_F (BankRaces, SaveKeepsTheOwnerOfAnotherUsersPreset)
{
    // Changing a file's owner needs root, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may save a file that stays another user's";

    const auto f = preset (pad);
    ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    processor.load (f);

    // The save succeeds, and the file keeps the owner and group set above while holding the new
    // note.
    EXPECT_EQ (ops.commitSave (false, {}, "new", {}, {}).status, "Saved Pad");

    struct stat st {};
    ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_uid, 65534u);
    EXPECT_EQ (st.st_gid, 65534u);
    EXPECT_EQ (read (f).note, "new");
}

//==============================================================================
TEST_F (BankLinks, AFolderThatCannotBeListedIsNeverCalledEmpty)
{
    // Root can list any folder, so as root the test runs itself again as the user nobody. It then
    // passes only if that run reports exactly one passed test.
    if (::geteuid() == 0)
    {
        // Root lists any folder; the user nobody is held by the modes.
        const auto run = TestSupport::runSelfAsNobody ("BankLinks.AFolderThatCannotBeListedIsNeverCalledEmpty");
        if (! run.ran)
            GTEST_SKIP() << "cannot run as the user nobody here: " << run.output;
        EXPECT_TRUE (run.passed) << run.output;
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test.")) << run.output;
        return;
    }

    preset ("Locked/" + pad);
    preset ("Locked/Inner/" + pad);
    // Mode 0 makes Inner unreadable, so its contents cannot be listed.
    setMode (inBank ("Locked/Inner"), 0);

    // Both the unreadable folder and its parent get the "could not be read" text, not a text that
    // calls them empty.
    EXPECT_EQ (ops.askDeleteFolder (inBank ("Locked/Inner")).text,
               "Move the folder \"Inner\" to the Trash?\n\nIts contents could not be read. Whatever is in it goes with it. "
               "You can put it back from the Trash.");
    EXPECT_EQ (ops.askDeleteFolder (inBank ("Locked")).text,
               "Move the folder \"Locked\" to the Trash?\n\nIts contents could not be read. Whatever is in it goes with it. "
               "You can put it back from the Trash.");

    // The mode is restored so that the sandbox can be removed afterwards.
    setMode (inBank ("Locked/Inner"), 0755);
}
