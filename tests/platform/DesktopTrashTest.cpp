/*
 * Tests Platform::moveToTrash against an isolated home, where the home trash lives under
 * .local/share/Trash in the freedesktop trash layout. Most tests put entries in the bank under
 * root(), move them to the trash, and read it back with TrashContents. They check entry names, the
 * exact .trashinfo record, folder modes, and that a file-manager-style rename restores the entry.
 * The fixture adds helpers for real paths, modes, deletion dates and restores. TearDown clears the
 * DesktopTrash before-move hook so one test's hook, which may capture that test's locals by
 * reference, never runs in a later test.
 */
#include "platform/DesktopTrash.h"

#include "presets/StoreFixture.h"
#include "support/DiskFaults.h"
#include "support/TrashContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace
{
    using TestSupport::TrashContents;

    class DesktopTrashTest : public StoreTest
    {
    protected:
        void TearDown() override
        {
            // Cleared before the base teardown: the last test's hook captures locals by reference
            // and would otherwise outlive them.
            Platform::DesktopTrash::setBeforeMoveHook (nullptr);
            StoreTest::TearDown();
        }

        static juce::File home() { return TestSupport::isolatedHome(); }
        static juce::File homeTrash() { return home().getChildFile (".local/share/Trash"); }
        static juce::File elsewhere() { return home().getChildFile ("elsewhere"); }

        /** Where a folder really is: the temporary folder may be reached through a link. */
        static juce::String realPathOf (const juce::File& f)
        {
            // With a null buffer realpath allocates the result, so it is released with std::free;
            // a failed lookup gives an empty string.
            char* real = ::realpath (f.getFullPathName().toRawUTF8(), nullptr);
            const juce::String path (real != nullptr ? real : "");
            std::free (real);
            return path;
        }

        static int modeOf (const juce::File& f)
        {
            struct stat st {};
            // lstat reports a link itself, not its target; masking with 07777 drops the file type
            // but keeps the setuid, setgid and sticky bits, so a comparison with 0700 also rejects
            // a stray sticky bit. A missing path gives -1.
            return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 07777) : -1;
        }

        /** A DeletionDate= is local time to the second, and now. */
        static bool isNowInLocalTime (const juce::String& date)
        {
            std::tm t {};
            char rest = 0;
            // The form YYYY-MM-DDThh:mm:ss is exactly 19 characters; sscanf must fill exactly six
            // fields, so any trailing character read into rest makes it return 7 and fail.
            if (date.length() != 19
                || std::sscanf (date.toRawUTF8(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday,
                                &t.tm_hour, &t.tm_min, &t.tm_sec, &rest) != 6)
                return false;

            t.tm_year -= 1900;
            t.tm_mon -= 1;
            // A negative tm_isdst lets mktime work out daylight saving itself, so the fields are
            // read as plain local time; a date written in UTC would be off by the zone offset and
            // fail the two-minute window.
            t.tm_isdst = -1;
            return std::abs (std::difftime (std::time (nullptr), std::mktime (&t))) < 120;
        }

        /** What a file manager's restore does: the entry back to where its record says, the
            record gone. */
        static void restore (const juce::File& trash, const TrashContents::Item& item, const juce::File& top = {})
        {
            // A home-trash record holds an absolute path; a trash at the top of another disk holds
            // one relative to that top, so it is joined to top.
            const auto original = top == juce::File() ? juce::File (item.path)
                                                      : juce::File (top.getFullPathName() + "/" + item.path);
            // rename only works within one file system, which holds because every trash used here
            // sits on the entry's own disk; a failing ASSERT returns from this helper only.
            ASSERT_EQ (::rename (trash.getChildFile ("files/" + item.name).getFullPathName().toRawUTF8(),
                                 original.getFullPathName().toRawUTF8()), 0) << original.getFullPathName();
            ASSERT_TRUE (trash.getChildFile ("info/" + item.name + ".trashinfo").deleteFile());
        }

        static juce::File writeText (const juce::File& f, const juce::String& text)
        {
            return StoreTest::writeText (f, text);
        }
    };
}

//==============================================================================
TEST_F (DesktopTrashTest, TheRecordLeadsARestoreBackToTheOriginalPlace)
{
    const auto real = realPathOf (root());
    // Restricting the real bank path to characters that need no percent-encoding lets the expected
    // record be built as the plain path plus the escaped part below the bank.
    ASSERT_TRUE (real.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/")) << real;
    // The trash folders are made lazily, so the first move must create them with the right modes.
    ASSERT_FALSE (homeTrash().exists()) << "the trash folders are made when the first entry goes";

    enum class Kind { file, folder, link };
    struct Case
    {
        juce::String relative;
        const char* escapedBelowBank;
        Kind kind;
    };

    // Escaping keeps '/' and plain letters, and turns space into %20, '%' into %25, '+' into %2B,
    // '#' into %23, parentheses into %28 and %29, and each byte of a non-ASCII character into its
    // own %XX.
    const Case cases[] {
        { "Pad.VORNPreset", "Pad.VORNPreset", Kind::file },
        { juce::CharPointer_UTF8 ("My Pad \xe2\x80\x94 Mid (2).VORNPreset"), "My%20Pad%20%E2%80%94%20Mid%20%282%29.VORNPreset", Kind::file },
        { "Keys/Soft 100%+#.VORNPreset", "Keys/Soft%20100%25%2B%23.VORNPreset", Kind::file },
        { "Drums", "Drums", Kind::folder },
        { "Link.VORNPreset", "Link.VORNPreset", Kind::link },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.relative);
        const auto f = inBank (c.relative);

        switch (c.kind)
        {
            case Kind::file:   writeText (f, c.relative); break;
            case Kind::folder: writeText (f.getChildFile ("Kick.VORNPreset"), c.relative); break;
            // The link case comes after the folder case, whose restore has just put
            // Drums/Kick.VORNPreset back; the relative target resolves from the link's own folder.
            case Kind::link:   ASSERT_EQ (::symlink ("Drums/Kick.VORNPreset", f.getFullPathName().toRawUTF8()), 0); break;
        }

        ASSERT_EQ (Platform::moveToTrash (f), Platform::TrashResult::moved);
        // exists() follows links, so isSymbolicLink is checked too; this catches a link left
        // behind even if its target is gone.
        EXPECT_FALSE (f.exists() || f.isSymbolicLink());

        const auto trashed = TrashContents::of (homeTrash());
        // Each case restores its entry before the next one runs, so the trash holds exactly one
        // item here.
        ASSERT_EQ (trashed.items.size(), 1u);
        EXPECT_TRUE (trashed.strayFiles.isEmpty() && trashed.strayInfo.isEmpty());

        const auto& item = trashed.items.front();
        EXPECT_EQ (item.name, f.getFileName());
        EXPECT_TRUE (item.hasFile);
        EXPECT_EQ (item.record, "[Trash Info]\nPath=" + real + "/" + c.escapedBelowBank + "\nDeletionDate=" + item.deletionDate + "\n");
        EXPECT_EQ (item.path, real + "/" + c.relative);
        EXPECT_TRUE (isNowInLocalTime (item.deletionDate)) << item.deletionDate;

        // The trash folder and both of its subfolders must be private to the user.
        for (const auto* folder : { "", "/files", "/info" })
            EXPECT_EQ (modeOf (juce::File (homeTrash().getFullPathName() + folder)), 0700) << folder;

        restore (homeTrash(), item);
        switch (c.kind)
        {
            case Kind::file:   EXPECT_EQ (f.loadFileAsString(), c.relative); break;
            case Kind::folder: EXPECT_EQ (f.getChildFile ("Kick.VORNPreset").loadFileAsString(), c.relative); break;
            // Only the link itself is checked: the trash must have moved the link, not the file it
            // points to.
            case Kind::link:   EXPECT_TRUE (f.isSymbolicLink()); break;
        }
    }
}

TEST_F (DesktopTrashTest, ANameAlreadyInTheTrashIsNeverReplaced)
{
    const auto pad = inBank ("Pad.VORNPreset");

    // Run 1 takes the plain name and runs 2 and 3 take .2 and .3. Before run 4 a recordless file
    // already holds Pad.4, so run 4 must go to Pad.5.
    for (int i = 1; i <= 4; ++i)
    {
        // A file left in files/ without a record holds a name too.
        if (i == 4)
            writeText (homeTrash().getChildFile ("files/Pad.4.VORNPreset"), "left behind");

        writeText (pad, juce::String (i));
        ASSERT_EQ (Platform::moveToTrash (pad), Platform::TrashResult::moved);
    }

    const auto trashed = TrashContents::of (homeTrash());
    const char* expected[] { "Pad.2.VORNPreset", "Pad.3.VORNPreset", "Pad.5.VORNPreset", "Pad.VORNPreset" };
    // Contents line up with the names above: the first move, holding "1", kept the plain name, and
    // the fourth, holding "4", landed in Pad.5.
    const char* contents[] { "2", "3", "4", "1" };
    ASSERT_EQ (trashed.items.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (trashed.items[i].name, expected[i]);
        EXPECT_EQ (homeTrash().getChildFile ("files").getChildFile (expected[i]).loadFileAsString(), contents[i]);
        // Whatever name each copy got in the trash, every record points back at the one original
        // path.
        EXPECT_EQ (trashed.items[i].path, realPathOf (root()) + "/Pad.VORNPreset");
    }
    // The stray file is neither replaced nor given a record.
    EXPECT_EQ (trashed.strayFiles, juce::StringArray ("Pad.4.VORNPreset"));
    EXPECT_EQ (homeTrash().getChildFile ("files/Pad.4.VORNPreset").loadFileAsString(), "left behind");

    // A name too long for its record beside it gives up the end of its stem, never half a
    // character; the record still names the whole original.
    juce::String longName;
    for (int i = 0; i < 119; ++i)
        longName << juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    longName << ".VORNPreset";
    // 119 two-byte characters make 238 bytes, plus 11 for ".VORNPreset", giving 249. Adding
    // ".trashinfo" gives 259, over the 255-byte limit for a name, so the trash name must lose at
    // least 4 bytes, that is two whole characters.
    ASSERT_EQ (strlen (longName.toRawUTF8()), 249u);

    for (int i = 0; i < 2; ++i)
    {
        // Written in place: JUCE's own writer would need a longer name for its temporary file.
        {
            juce::FileOutputStream out (inBank (longName));
            ASSERT_TRUE (out.openedOk());
            out << "long " << i;
        }
        // The second move collides with the first name and also needs a suffix, which forces the
        // stem to shrink further.
        ASSERT_EQ (Platform::moveToTrash (inBank (longName)), Platform::TrashResult::moved);
    }

    int longOnes = 0;
    for (const auto& item : TrashContents::of (homeTrash()).items)
    {
        // Only the long entries begin with the two-byte character; the Pad entries from above are
        // skipped.
        if (! item.name.startsWith (juce::CharPointer_UTF8 ("\xc3\xa9")))
            continue;
        ++longOnes;
        const auto bytes = strlen (item.name.toRawUTF8());
        EXPECT_LE (bytes + strlen (".trashinfo"), 255u) << item.name;
        EXPECT_TRUE (item.name.endsWith (".VORNPreset")) << item.name;
        EXPECT_EQ (item.path, realPathOf (root()) + "/" + longName);
        restore (homeTrash(), item);
        EXPECT_TRUE (inBank (longName).loadFileAsString().startsWith ("long "));
        // Deleting after each restore frees the original name, so the second restore's rename does
        // not replace the first and its content check stands on its own.
        ASSERT_TRUE (inBank (longName).deleteFile());
    }
    EXPECT_EQ (longOnes, 2);
}

TEST_F (DesktopTrashTest, AnUnusableTrashLeavesTheEntryWhereItWas)
{
    const auto folderElsewhere = [] (const juce::File& link)
    {
        ASSERT_TRUE (elsewhere().createDirectory().wasOk());
        // Needed for the files/ and info/ links, whose parent trash folder may not exist yet; the
        // result is not checked.
        link.getParentDirectory().createDirectory();
        ASSERT_EQ (::symlink (elsewhere().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    };

    std::unique_ptr<TestSupport::ReadOnly> readOnly;
    const auto refuseChanges = [&readOnly] (const juce::File& folder)
    {
        ASSERT_TRUE (homeTrash().getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (homeTrash().getChildFile ("info").createDirectory().wasOk());
        // readOnly stays alive through both move attempts and is reset before the checks, so the
        // folder can be listed and wiped afterwards.
        readOnly = std::make_unique<TestSupport::ReadOnly> (folder);
    };

    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    };

    const Case cases[] {
        { "the trash is a file",                      [] { writeText (homeTrash(), "not a folder"); } },
        { "the trash is a link to a folder elsewhere", [&] { folderElsewhere (homeTrash()); } },
        { "files/ is a link to a folder elsewhere",   [&] { folderElsewhere (homeTrash().getChildFile ("files")); } },
        { "info/ is a link to a folder elsewhere",    [&] { folderElsewhere (homeTrash().getChildFile ("info")); } },
        { "info/ refuses new files",                  [&] { refuseChanges (homeTrash().getChildFile ("info")); } },
        { "files/ refuses new entries",               [&] { refuseChanges (homeTrash().getChildFile ("files")); } },
    };

    // Top-of-disk trash folders at / are checked only for appearing or vanishing, since the test
    // cannot own them; their state before the cases is the baseline.
    const auto uid = juce::String ((int) ::getuid());
    const juce::File topTrashes[] { juce::File ("/.Trash-" + uid), juce::File ("/.Trash/" + uid) };
    bool topTrashBefore[2];
    for (int i = 0; i < 2; ++i)
        topTrashBefore[i] = topTrashes[i].exists();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty home, so the bank is made again and the previous spoiling
        // is gone.
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        const auto pad = writeText (inBank ("Pad.VORNPreset"), "keep");
        const auto folder = inBank ("Drums");
        writeText (folder.getChildFile ("Kick.VORNPreset"), "kick");

        c.spoil();
        // When the folder cannot be made read-only, the case is reported as skipped instead of
        // failing.
        if (readOnly != nullptr && ! readOnly->ok)
        {
            std::cout << "[ SKIPPED ] " << c.name << ": " << readOnly->reason << "\n";
            readOnly.reset();
            continue;
        }

        // Both a plain file and a folder must be refused, with nothing moved.
        EXPECT_EQ (Platform::moveToTrash (pad), Platform::TrashResult::failed);
        EXPECT_EQ (Platform::moveToTrash (folder), Platform::TrashResult::failed);
        readOnly.reset();

        EXPECT_EQ (pad.loadFileAsString(), "keep");
        EXPECT_EQ (folder.getChildFile ("Kick.VORNPreset").loadFileAsString(), "kick");
        // Nothing may be written through a link into the folder elsewhere.
        EXPECT_TRUE (elsewhere().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());

        // Nothing is left behind in the trash, and no other trash on the same disk stands in.
        if (homeTrash().isDirectory() && ! homeTrash().isSymbolicLink())
        {
            const auto trashed = TrashContents::of (homeTrash());
            EXPECT_TRUE (trashed.items.empty());
            EXPECT_TRUE (trashed.strayFiles.isEmpty()) << trashed.strayFiles.joinIntoString (", ");
            EXPECT_TRUE (trashed.strayInfo.isEmpty()) << trashed.strayInfo.joinIntoString (", ");
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (topTrashes[i].exists(), topTrashBefore[i]) << topTrashes[i].getFullPathName();
    }
}

TEST_F (DesktopTrashTest, AnotherFileSystemKeepsItsOwnTrashAtItsTop)
{
    // The bank on a disk of its own: a tmpfs over the documents folder, for this test alone.
    const auto top = home().getChildFile ("Documents");
    ASSERT_TRUE (top.createDirectory().wasOk());
    // Mode 0755 leaves the top of the small disk without the sticky bit and writable only by its
    // owner.
    TestSupport::SmallFileSystem disk (top, "size=4m,mode=0755");
    if (! disk.ok)
        GTEST_SKIP() << "no second file system for the bank: " << disk.reason;

    ASSERT_TRUE (root().createDirectory().wasOk());
    const auto uid = juce::String ((int) ::getuid());
    // The record on this disk names the entry relative to top, so the expected Path starts with
    // this relative bank path.
    const auto below = root().getRelativePathFrom (top);
    const auto ownTrash = top.getChildFile (".Trash-" + uid);
    const auto shared = top.getChildFile (".Trash");

    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        juce::File expectedTrash;   // none: nothing can take it
    };

    // Following the freedesktop rule, $top/.Trash/$uid is used only when .Trash is a real folder
    // with the sticky bit; otherwise the user's own $top/.Trash-$uid is used.
    const Case cases[] {
        { "no .Trash: a trash of the user's own at the top", [] {}, ownTrash },
        { ".Trash with the sticky bit: the user's folder in it",
          [&] { ASSERT_TRUE (shared.createDirectory().wasOk()); ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0); },
          shared.getChildFile (uid) },
        { ".Trash without the sticky bit is not used",
          [&] { ASSERT_TRUE (shared.createDirectory().wasOk()); ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0); },
          ownTrash },
        { ".Trash as a link to a folder with the sticky bit is not used",
          [&] {
              const auto real = top.getChildFile ("real");
              ASSERT_TRUE (real.createDirectory().wasOk());
              ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 01777), 0);
              ASSERT_EQ (::symlink ("real", shared.getFullPathName().toRawUTF8()), 0);
          },
          ownTrash },
        { "no trash can be made there: the home trash on another disk does not stand in",
          [&] { writeText (ownTrash, "not a folder"); },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The ".*" wildcard matches only names starting with a dot, so the trash folders go and
        // the bank stays. Links are removed with deleteFile so their targets survive, and "real"
        // is removed on its own below.
        for (const auto& f : top.findChildFiles (juce::File::findFilesAndDirectories, false, ".*", juce::File::FollowSymlinks::no))
        {
            if (f.isDirectory() && ! f.isSymbolicLink())
                f.deleteRecursively();
            else
                f.deleteFile();
        }
        top.getChildFile ("real").deleteRecursively();
        c.prepare();

        const auto pad = writeText (inBank ("Sub/Pad 1.VORNPreset"), "pad");
        const auto result = Platform::moveToTrash (pad);
        // No case, including the failing one, may fall back to copying into the home trash on the
        // other disk.
        EXPECT_FALSE (homeTrash().exists()) << "nothing is copied to another disk";

        if (c.expectedTrash == juce::File())
        {
            EXPECT_EQ (result, Platform::TrashResult::failed);
            EXPECT_EQ (pad.loadFileAsString(), "pad");
            continue;
        }

        ASSERT_EQ (result, Platform::TrashResult::moved);
        EXPECT_FALSE (pad.exists());
        // In the shared case this is the per-user folder inside .Trash, which must be private even
        // though .Trash itself is open to all.
        EXPECT_EQ (modeOf (c.expectedTrash), 0700);
        if (c.expectedTrash != ownTrash)
        {
            EXPECT_FALSE (ownTrash.exists());
        }

        const auto trashed = TrashContents::of (c.expectedTrash);
        ASSERT_EQ (trashed.items.size(), 1u);
        const auto& item = trashed.items.front();
        EXPECT_TRUE (item.hasFile);
        EXPECT_EQ (item.record, "[Trash Info]\nPath=" + below + "/Sub/Pad%201.VORNPreset\nDeletionDate=" + item.deletionDate + "\n")
            << "a path relative to the top of the disk";

        // top is given so the relative record path is joined back onto the disk's top.
        restore (c.expectedTrash, item, top);
        EXPECT_EQ (pad.loadFileAsString(), "pad");
        ASSERT_TRUE (pad.deleteFile());
    }
}

TEST_F (DesktopTrashTest, SomethingElseUnderTheNameAtTheLastMomentGoesBack)
{
    const auto pad = writeText (inBank ("Pad.VORNPreset"), "pad");
    const auto other = writeText (inBank ("Other.VORNPreset"), "other");

    // Another program moves a second file over the entry after the trash looked at it.
    bool fired = false;
    // The hook runs after the trash has looked at the entry but before it moves it; fired keeps it
    // to the first call, so the later retry is left alone.
    Platform::DesktopTrash::setBeforeMoveHook ([&] (const juce::File& entry)
    {
        if (fired || entry != pad)
            return;
        fired = true;
        // A separate mv process swaps the file, standing in for another program acting in the same
        // window.
        EXPECT_EQ (TestSupport::runProcess ({ "/bin/mv", other.getFullPathName(), pad.getFullPathName() }), 0);
    });

    EXPECT_EQ (Platform::moveToTrash (pad), Platform::TrashResult::failed);
    ASSERT_TRUE (fired);
    // The trash notices that what it moved is not what it looked at, and puts the newcomer back
    // under the original name.
    EXPECT_EQ (pad.loadFileAsString(), "other") << "what came under the name is back where it was";

    const auto trashed = TrashContents::of (homeTrash());
    // No record or half-moved file may remain after the move is undone.
    EXPECT_TRUE (trashed.items.empty());
    EXPECT_TRUE (trashed.strayFiles.isEmpty() && trashed.strayInfo.isEmpty());

    // With nothing in the way, it goes.
    EXPECT_EQ (Platform::moveToTrash (pad), Platform::TrashResult::moved);
    EXPECT_EQ (TrashContents::of (homeTrash()).items.size(), 1u);
}
