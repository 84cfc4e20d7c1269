/*
 * Checks OpenedFolder and the path helpers beside it: entries in the bank are reached only through
 * real folders, never through links that lead out. An opened folder keeps acting on the folder it
 * opened even after a link takes over its path. commit swaps a written temporary file into place,
 * and with replaceExpected gives way when the target is no longer the file identified earlier,
 * including a replacement made just before the swap through setBeforeSwapHook. Renames between two
 * names of one file, ownership on replace and moves to the trash are checked too.
 */
#include "platform/OpenedFolder.h"

#include "presets/StoreFixture.h"
#include "support/DiskFaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace
{
    class OpenedFolderTest : public StoreTest
    {
    protected:
        void TearDown() override
        {
            // The hook is static, so it is cleared here as well, in case a failing test returns
            // early and leaves it to fire in later tests.
            Platform::OpenedFolder::setBeforeSwapHook (nullptr);
            StoreTest::TearDown();
        }

        /** A folder outside the bank with one file and one folder in it, and the bank's folder
            "Shared" as a link to it (what `ln -s <elsewhere> <bank>/Shared` makes). */
        static juce::File linkShared()
        {
            const auto elsewhere = TestSupport::isolatedHome().getChildFile ("elsewhere");
            writeText (elsewhere.getChildFile ("x.VORNPreset"), "outside");
            EXPECT_TRUE (elsewhere.getChildFile ("Sub").createDirectory().wasOk());
            EXPECT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Shared").getFullPathName().toRawUTF8()), 0);
            return elsewhere;
        }

        static Platform::FileIdentity identity (const juce::File& f)
        {
            // Parses the string form from identityOf; the tests compare whole identities or just
            // modifiedNs.
            return Platform::FileIdentity::fromString (Platform::identityOf (f));
        }

        /** A complete temporary file with text in target's folder, as a save writes it. */
        static void writeTemp (const Platform::OpenedFolder& folder, const juce::String& name, const juce::String& text)
        {
            const auto utf8 = text.toStdString();
            // An empty string from writeCompleteFile means the file was written.
            ASSERT_EQ (folder.writeCompleteFile (name, {}, utf8.data(), utf8.size()), juce::String());
        }
    };
}

TEST_F (OpenedFolderTest, APathResolvesInsideOnlyThroughRealFolders)
{
    const auto elsewhere = linkShared();
    writeText (inBank ("Real/a.VORNPreset"), "a");
    ASSERT_EQ (::symlink ("Real/a.VORNPreset", inBank ("Link.VORNPreset").getFullPathName().toRawUTF8()), 0);
    writeText (elsewhere.getChildFile ("Deep/b.VORNPreset"), "b");

    // inside is what resolvesInside should answer and throughLink what leadsThroughLink should
    // answer; a path not there yet counts as inside when its folder is a real folder inside.
    struct Case { const char* path; bool inside; bool throughLink; };
    const Case cases[] {
        { "Real/a.VORNPreset",        true,  false },
        { "Real/new.VORNPreset",      true,  false },   // not there yet: a place to write
        { "Real",                     true,  false },
        { "Shared",                   true,  true },    // the link itself: acted on, never followed
        { "Shared/x.VORNPreset",      false, true },
        { "Shared/Sub/new",           false, true },
        { "Shared/Deep/b.VORNPreset", false, true },
        { "Link.VORNPreset",          true,  true },    // the link itself: acted on, never followed
        { "Missing/new.VORNPreset",   false, false },   // no folder to write into
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (Platform::resolvesInside (inBank (c.path), root()), c.inside);
        EXPECT_EQ (Platform::leadsThroughLink (inBank (c.path), root()), c.throughLink);
    }

    // The root is not inside itself, and a file reached by its real path outside the bank is not
    // inside either.
    EXPECT_FALSE (Platform::resolvesInside (root(), root()));
    EXPECT_FALSE (Platform::resolvesInside (elsewhere.getChildFile ("x.VORNPreset"), root()));
    // OpenedFolder refuses a folder reached through the link or one below it, and says so through
    // isOpen, while real folders and the root itself open.
    EXPECT_FALSE (Platform::OpenedFolder (root(), inBank ("Shared")).isOpen());
    EXPECT_FALSE (Platform::OpenedFolder (root(), inBank ("Shared/Sub")).isOpen());
    EXPECT_TRUE (Platform::OpenedFolder (root(), inBank ("Real")).isOpen());
    EXPECT_TRUE (Platform::OpenedFolder (root(), root()).isOpen());
}

TEST_F (OpenedFolderTest, AFolderOpenedBeforeALinkReplacesItStaysTheBanksOwn)
{
    const auto elsewhere = linkShared();
    ASSERT_TRUE (inBank ("Real").createDirectory().wasOk());

    // Opened now, before its path is moved and replaced.
    const Platform::OpenedFolder folder (root(), inBank ("Real"));
    ASSERT_TRUE (folder.isOpen());

    // Another program moves the folder away and puts a link to the outside in its place.
    ASSERT_TRUE (inBank ("Real").moveFileTo (inBank ("Moved")));
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Real").getFullPathName().toRawUTF8()), 0);

    writeTemp (folder, "t", "ours");
    EXPECT_EQ (folder.commit ("t", "n.VORNPreset", Platform::OpenedFolder::Commit::createNew, {}),
               Platform::OpenedFolder::CommitResult::committed);
    EXPECT_EQ (folder.createFolder ("Kits"), Platform::CreateResult::created);

    // The new file and folder land in the moved folder: the opened folder acted on what it opened,
    // not on the path that now leads outside.
    EXPECT_EQ (inBank ("Moved/n.VORNPreset").loadFileAsString(), "ours");
    EXPECT_TRUE (inBank ("Moved/Kits").isDirectory());
    EXPECT_FALSE (elsewhere.getChildFile ("n.VORNPreset").exists());
    EXPECT_FALSE (elsewhere.getChildFile ("Kits").exists());
}

TEST_F (OpenedFolderTest, AReplacementJustBeforeTheSwapIsKeptAndTheSwapUndone)
{
    const auto target = writeText (inBank ("Pad.VORNPreset"), "loaded");
    writeText (inBank ("theirs"), "another program's");
    const auto expected = identity (target);

    const Platform::OpenedFolder folder (root(), root());
    ASSERT_TRUE (folder.isOpen());

    struct Case { const char* name; bool replace; Platform::OpenedFolder::CommitResult result; const char* contents; };
    const Case cases[] {
        { "nobody else writes",                      false, Platform::OpenedFolder::CommitResult::committed,   "ours" },
        { "another program replaces it in the gap",  true,  Platform::OpenedFolder::CommitResult::notExpected, "another program's" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Restored and identified afresh each round, since the round before may have replaced it.
        writeText (target, "loaded");
        const auto before = identity (target);

        // A second process, at the last moment: after the comparison, before the swap.
        Platform::OpenedFolder::setBeforeSwapHook ([&] (const juce::File& f)
        {
            EXPECT_EQ (f, target);
            if (c.replace)
            {
                EXPECT_EQ (TestSupport::runProcess ({ "/bin/cp", "-p", inBank ("theirs").getFullPathName(),
                                                      inBank ("theirs.copy").getFullPathName() }), 0);
                EXPECT_EQ (TestSupport::runProcess ({ "/bin/mv", inBank ("theirs.copy").getFullPathName(),
                                                      target.getFullPathName() }), 0);
            }
        });

        writeTemp (folder, "Pad_temp1.VORNPreset", "ours");
        Platform::FileIdentity written;
        // replaceExpected compares the target with before; written receives the identity of the
        // file that ends up under the target name.
        EXPECT_EQ (folder.commit ("Pad_temp1.VORNPreset", "Pad.VORNPreset", Platform::OpenedFolder::Commit::replaceExpected,
                                  before, &written),
                   c.result);
        Platform::OpenedFolder::setBeforeSwapHook (nullptr);

        EXPECT_EQ (target.loadFileAsString(), c.contents);

        if (c.result == Platform::OpenedFolder::CommitResult::committed)
        {
            EXPECT_EQ (written, identity (target));
            EXPECT_FALSE (inBank ("Pad_temp1.VORNPreset").exists()) << "the old file does not stay behind";
        }
        else
        {
            // Ours is back under the temporary name, for the writer to remove.
            EXPECT_EQ (inBank ("Pad_temp1.VORNPreset").loadFileAsString(), "ours");
            // removeFile reports true when it removed the leftover temporary.
            EXPECT_TRUE (folder.removeFile ("Pad_temp1.VORNPreset"));
        }
    }

    (void) expected;
}

TEST_F (OpenedFolderTest, AReplacementThatKeptTheLastWriteTimeIsNoLongerTheExpectedFile)
{
    const auto target = writeText (inBank ("Pad.VORNPreset"), "loaded");
    const auto loaded = identity (target);

    // Same size, same last-write time: only the object tells.
    writeText (inBank ("theirs"), "LOADED");
    // touch -r copies the target's times onto the new file before mv puts it in place.
    ASSERT_EQ (TestSupport::runProcess ({ "/usr/bin/touch", "-r", target.getFullPathName(), inBank ("theirs").getFullPathName() }), 0);
    ASSERT_EQ (TestSupport::runProcess ({ "/bin/mv", inBank ("theirs").getFullPathName(), target.getFullPathName() }), 0);
    // Guards the setup: had the times differed, the notExpected below would prove nothing about
    // telling the two objects apart.
    ASSERT_EQ (identity (target).modifiedNs, loaded.modifiedNs);

    const Platform::OpenedFolder folder (root(), root());
    writeTemp (folder, "t", "ours");
    EXPECT_EQ (folder.commit ("t", "Pad.VORNPreset", Platform::OpenedFolder::Commit::replaceExpected, loaded),
               Platform::OpenedFolder::CommitResult::notExpected);
    // The other program's file is left untouched.
    EXPECT_EQ (target.loadFileAsString(), "LOADED");
}

TEST_F (OpenedFolderTest, AReplacedFileKeepsItsOwnerWhereTheSystemAllows)
{
    // Giving a file to another user needs root, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";

    const auto target = writeText (inBank ("Pad.VORNPreset"), "theirs");
    // Gives the target an owner and mode unlike the test's own, so keeping them shows after the
    // replace.
    ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    const Platform::OpenedFolder folder (root(), root());
    const std::string text ("ours");
    ASSERT_EQ (folder.writeCompleteFile ("t", "Pad.VORNPreset", text.data(), text.size()), juce::String());
    // Commit::replace is given an empty expected identity.
    ASSERT_EQ (folder.commit ("t", "Pad.VORNPreset", Platform::OpenedFolder::Commit::replace, {}),
               Platform::OpenedFolder::CommitResult::committed);

    struct stat st {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_uid, 65534u);
    EXPECT_EQ (st.st_gid, 65534u);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    EXPECT_EQ (st.st_mode & 07777, 0640u);
    EXPECT_EQ (target.loadFileAsString(), "ours");
}

TEST_F (OpenedFolderTest, ARenameOntoTheSameFileReplacesNothingElse)
{
    using R = Platform::RenameResult;
    const Platform::OpenedFolder folder (root(), root());
    const auto rename = [&folder] (const juce::String& from, const juce::String& to)
    {
        return Platform::OpenedFolder::renameOntoSameFile (folder, from, folder, to);
    };

    // Two names of one file: the rename leaves one, with the contents.
    const auto lower = writeText (inBank ("lead.VORNPreset"), "one file");
    const auto upper = inBank ("Lead.VORNPreset");
    // A hard link gives one file a second name that differs only in case.
    ASSERT_EQ (::link (lower.getFullPathName().toRawUTF8(), upper.getFullPathName().toRawUTF8()), 0);

    // Both names are the same file, so the source name goes and the contents stay.
    EXPECT_EQ (rename ("lead.VORNPreset", "Lead.VORNPreset"), R::renamed);
    EXPECT_FALSE (lower.exists());
    EXPECT_EQ (upper.loadFileAsString(), "one file");

    // Another file under the new spelling stays, and so does the source.
    const auto other = writeText (inBank ("pad.VORNPreset"), "mine");
    const auto theirs = writeText (inBank ("Pad.VORNPreset"), "theirs");
    // The two spellings lead to different files, so the rename refuses rather than replace another
    // file.
    EXPECT_EQ (rename ("pad.VORNPreset", "Pad.VORNPreset"), R::targetExists);
    EXPECT_EQ (other.loadFileAsString(), "mine");
    EXPECT_EQ (theirs.loadFileAsString(), "theirs");

    // Nothing under the new spelling: an ordinary rename.
    EXPECT_EQ (rename ("pad.VORNPreset", "PAD.VORNPreset"), R::renamed);
    EXPECT_EQ (inBank ("PAD.VORNPreset").loadFileAsString(), "mine");

    // Between two folders: a second link in the other folder gives way; the file stays whole.
    writeText (inBank ("Sub/keep"), {});
    const Platform::OpenedFolder sub (root(), inBank ("Sub"));
    ASSERT_EQ (::link (inBank ("PAD.VORNPreset").getFullPathName().toRawUTF8(),
                       inBank ("Sub/PAD.VORNPreset").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (Platform::OpenedFolder::renameOntoSameFile (folder, "PAD.VORNPreset", sub, "PAD.VORNPreset"), R::renamed);
    EXPECT_FALSE (inBank ("PAD.VORNPreset").exists());
    EXPECT_EQ (inBank ("Sub/PAD.VORNPreset").loadFileAsString(), "mine");

    // No parked name is ever left behind.
    EXPECT_EQ (root().findChildFiles (juce::File::findFiles, true, "*renaming*").size(), 0);
    // A missing source fails rather than reporting targetExists.
    EXPECT_EQ (rename ("missing", "Lead.VORNPreset"), R::failed);
    // A default-built OpenedFolder as source also fails.
    EXPECT_EQ (Platform::OpenedFolder::renameOntoSameFile ({}, "Lead.VORNPreset", folder, "x"), R::failed);
}

TEST_F (OpenedFolderTest, TheTrashTakesOnlyWhatResolvesInside)
{
    const auto elsewhere = linkShared();
    writeText (inBank ("Real/a.VORNPreset"), "a");

    // Paths through the link are refused as failed, and both outside entries survive.
    EXPECT_EQ (Platform::moveToTrashInside (inBank ("Shared/x.VORNPreset"), root()), Platform::TrashResult::failed);
    EXPECT_EQ (Platform::moveToTrashInside (inBank ("Shared/Sub"), root()), Platform::TrashResult::failed);
    EXPECT_TRUE (elsewhere.getChildFile ("x.VORNPreset").existsAsFile());
    EXPECT_TRUE (elsewhere.getChildFile ("Sub").isDirectory());

    // The link itself goes as the link; what it leads to stays.
    EXPECT_EQ (Platform::moveToTrashInside (inBank ("Shared"), root()), Platform::TrashResult::moved);
    // Only the link is gone from the bank.
    EXPECT_FALSE (inBank ("Shared").isSymbolicLink());
    EXPECT_TRUE (elsewhere.getChildFile ("x.VORNPreset").existsAsFile());

    // An entry missing inside the bank is reported apart from a failure.
    EXPECT_EQ (Platform::moveToTrashInside (inBank ("Real/gone.VORNPreset"), root()), Platform::TrashResult::alreadyGone);
    EXPECT_EQ (Platform::moveToTrashInside (inBank ("Real/a.VORNPreset"), root()), Platform::TrashResult::moved);
    EXPECT_FALSE (inBank ("Real/a.VORNPreset").exists());
}
