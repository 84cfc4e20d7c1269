// A second process swaps a folder of the bank for a link to a folder outside it, over and over,
// while DELETE and RENAME run: whatever the timing, nothing outside the bank is trashed or
// renamed, and the message tells what really happened to the bank's own entry.

#include "presets/BankOpsFixture.h"
#include "support/FolderSwapper.h"
#include "support/TrashContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>

using namespace vorn;

namespace
{
    // Enough tries to meet the gap between a check and an act many times over (the trash by
    // path met it within a few hundred), bounded in time for a busy machine.
    constexpr int maxTries = 3000;
    // Whichever limit, tries or seconds, is reached first ends a case's loop.
    constexpr double maxSeconds = 12.0;

    // Runs the bank operations while another process keeps swapping the names of a bank folder and
    // a link leading out of the bank.
    class BankSwappedFolder : public BankOpsTest
    {
    protected:
        void TearDown() override
        {
            // Closes the held folder descriptor before the base fixture's teardown, so none
            // outlives the test.
            closeRealFolder();
            BankOpsTest::TearDown();
        }

        static juce::File elsewhere() { return TestSupport::isolatedHome().getChildFile ("elsewhere"); }

        /** The bank's folder "Sub" and beside it "Alias", a link to a folder outside the bank; the
            swapper exchanges the two names. The real folder stays open here wherever the swaps
            put it, and its path below the bank is Sub or Alias depending on the moment. */
        void makeSwappableFolder()
        {
            // Each case calls this after resetSandbox, so a descriptor from the previous case is
            // closed first instead of leaking.
            closeRealFolder();
            ASSERT_TRUE (inBank ("Sub").createDirectory().wasOk());
            ASSERT_TRUE (elsewhere().createDirectory().wasOk());
            // Alias is a symbolic link to the folder outside the bank; the swapper later trades
            // the names Sub and Alias.
            ASSERT_EQ (::symlink (elsewhere().getFullPathName().toRawUTF8(), inBank ("Alias").getFullPathName().toRawUTF8()), 0);
            // Holding the real folder by descriptor lets openat, fstatat and the other *at calls
            // reach it whichever name it has at that moment.
            realFolder = ::open (inBank ("Sub").getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE (realFolder, 0);

            // The trash's recorded paths are compared with the bank root resolved through any
            // links, so isBankPlace uses this resolved form.
            char* real = ::realpath (root().getFullPathName().toRawUTF8(), nullptr);
            ASSERT_NE (real, nullptr);
            realRoot = juce::String (real);
            // realpath with a null buffer returns memory from malloc, hence std::free.
            std::free (real);
        }

        void closeRealFolder()
        {
            // std::exchange resets the member to -1, so a second call does nothing.
            if (realFolder >= 0)
                ::close (std::exchange (realFolder, -1));
        }

        /** A preset's bytes, as the store writes them, with its description. */
        static juce::MemoryBlock presetBytes (const juce::String& note)
        {
            // Writes through the store into a scratch file and keeps the bytes, giving exactly
            // what the store puts on disk. The two notes used by the tests make the bank's bytes
            // and the outside bytes differ.
            const auto f = TestSupport::isolatedHome().getChildFile ("model.VORNPreset");
            PresetRecord r;
            r.note = note;
            r.params = { { "ov_vorn_bits_s", 1.0f } };
            EXPECT_TRUE (PresetStore::writePresetFile (f, r, nullptr));
            const auto bytes = bytesOf (f);
            f.deleteFile();
            return bytes;
        }

        static void writeAt (int folder, const char* name, const juce::MemoryBlock& bytes)
        {
            // O_EXCL makes the create fail if the name already exists, so a leftover entry shows
            // up as a failure instead of being overwritten.
            const int fd = ::openat (folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE (fd, 0) << name;
            // A short write counts as a failure. The ASSERTs return only from this helper.
            ASSERT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
            ::close (fd);
        }

        static juce::MemoryBlock readAt (int folder, const char* name)
        {
            juce::MemoryBlock m;
            // O_NOFOLLOW refuses a link in the name's place. Any failure returns an empty block,
            // which never equals a preset's bytes.
            const int fd = ::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return m;
            char buffer[65536];
            // Reads until end of file (0) or an error (-1).
            for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
                m.append (buffer, (size_t) n);
            ::close (fd);
            return m;
        }

        /** The entries of a folder with their inode numbers (links not followed). */
        static std::map<juce::String, ino_t> inodesIn (int folder)
        {
            // Only the four names these tests create are looked up. A missing one is left out of
            // the map, so comparing maps also compares which names exist.
            std::map<juce::String, ino_t> found;
            for (const auto* name : { "T.VORNPreset", "Inner", "P.VORNPreset", "p.VORNPreset" })
            {
                struct stat st;
                // AT_SYMLINK_NOFOLLOW reports a link's own inode, not its target's.
                if (::fstatat (folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    found[name] = st.st_ino;
            }
            return found;
        }

        static juce::StringArray namesIn (const juce::File& folder)
        {
            juce::StringArray names;
            // Links are not followed. The listing is case-sensitive, so "P.VORNPreset" and
            // "p.VORNPreset" stay distinct entries.
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                        juce::File::FollowSymlinks::no))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }

        /** The real folder's path below the bank: the name the swaps gave it when the trash took
            from it. */
        bool isBankPlace (const juce::String& path, const juce::String& below) const
        {
            // Either name is accepted, because at the moment of trashing the swapper may have left
            // the real folder under Sub or under Alias.
            return path == realRoot + "/Sub/" + below || path == realRoot + "/Alias/" + below;
        }

        // -1 while no folder is held.
        int realFolder = -1;
        juce::String realRoot;
    };

    double secondsSince (double startMs)
    {
        // Elapsed seconds on the high-resolution millisecond counter.
        return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    }
}

//==============================================================================
TEST_F (BankSwappedFolder, DeleteNeverTrashesWhatASwappedInLinkLeadsTo)
{
    const auto bank = presetBytes ("the bank's");
    const auto outside = presetBytes ("outside the bank");

    struct Case
    {
        const char* name;
        bool folder;
        juce::String movedText, refusedText;
    };

    // movedText and refusedText are the exact status messages of success and refusal; any other
    // text fails the refused branch.
    const Case cases[] {
        { "DELETE of a preset", false,
          "Deleted (moved to the Trash).",
          "Could not move that preset to the Trash (permissions?). It was NOT deleted." },
        { "DELETE of a folder", true,
          "Folder \"Inner\" moved to the Trash.",
          "Could not move that folder to the Trash." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetSandbox();
        makeSwappableFolder();

        // The outside entry has the same name and shape as the bank's, so a path taken through Sub
        // while Sub is the link would reach it.
        const juce::String entry (c.folder ? "Inner" : "T.VORNPreset");
        const auto outsideFile = c.folder ? elsewhere().getChildFile ("Inner/x.VORNPreset") : elsewhere().getChildFile (entry);
        // The file is first created, then filled with the outside preset's bytes.
        writeText (outsideFile, {});
        ASSERT_TRUE (outsideFile.replaceWithData (outside.getData(), outside.getSize()));

        // Writes through the held descriptor, so the entry lands in the real folder whatever name
        // it has just then.
        const auto putBankEntryBack = [&]
        {
            if (! c.folder)
                return writeAt (realFolder, "T.VORNPreset", bank);

            ASSERT_EQ (::mkdirat (realFolder, "Inner", 0755), 0);
            const int inner = ::openat (realFolder, "Inner", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            writeAt (inner, "x.VORNPreset", bank);
            ::close (inner);
        };
        putBankEntryBack();

        const auto bankEntryBytes = [&]
        {
            if (! c.folder)
                return readAt (realFolder, "T.VORNPreset");

            // O_NOFOLLOW keeps a link named Inner from being read through. A failed open leaves
            // -1, which makes readAt return an empty block.
            const int inner = ::openat (realFolder, "Inner", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const auto bytes = readAt (inner, "x.VORNPreset");
            if (inner >= 0)
                ::close (inner);
            return bytes;
        };

        // From here on, Sub is sometimes the real folder and sometimes the link out of the bank,
        // until stop().
        TestSupport::FolderSwapper swapper (inBank ("Sub"), inBank ("Alias"));
        ASSERT_TRUE (swapper.isRunning());

        int tries = 0, moved = 0, refused = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (; tries < maxTries && secondsSince (start) < maxSeconds; ++tries)
        {
            // The operation is handed a path through the name Sub, which at that instant may lead
            // into or out of the bank.
            const auto o = c.folder ? ops.trashFolder (inBank ("Sub/Inner")) : ops.trashPreset (inBank ("Sub/T.VORNPreset"));

            // What lies outside the bank is where it was, whatever the message said.
            if (bytesOf (outsideFile) != outside)
            {
                ADD_FAILURE() << "try " << tries + 1 << " said \"" << o.status << "\" and the entry outside the bank went";
                break;
            }

            // Every file in the trash must pair with its info record, and every record with its
            // file.
            const auto trashed = TestSupport::TrashContents::of (trash());
            ASSERT_TRUE (trashed.strayFiles.isEmpty() && trashed.strayInfo.isEmpty())
                << trashed.strayFiles.joinIntoString (", ") << " | " << trashed.strayInfo.joinIntoString (", ");

            // Success: exactly one item, recorded at the real folder's path under either name,
            // holding the bank's bytes, and the entry must be gone from the real folder.
            if (o.status == c.movedText)
            {
                ++moved;
                ASSERT_EQ (trashed.items.size(), 1u) << "try " << tries + 1;
                const auto& item = trashed.items.front();
                ASSERT_TRUE (item.hasFile);
                EXPECT_TRUE (isBankPlace (item.path, entry)) << item.path;
                const auto inTrash = trash().getChildFile ("files").getChildFile (item.name);
                EXPECT_EQ (bytesOf (c.folder ? inTrash.getChildFile ("x.VORNPreset") : inTrash), bank);

                struct stat st;
                ASSERT_NE (::fstatat (realFolder, entry.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW), 0);
                // Emptying the trash and recreating the entry makes the next try start from the
                // same state.
                TestSupport::TrashContents::empty (trash());
                putBankEntryBack();
            }
            else
            {
                // Refusal: the exact message, nothing in the trash, and the bank's entry still
                // holding its bytes.
                ++refused;
                ASSERT_EQ (o.status, c.refusedText) << "try " << tries + 1;
                EXPECT_TRUE (trashed.items.empty());
                ASSERT_EQ (bankEntryBytes(), bank) << "the bank's entry stays where it was";
            }
        }

        // Stopping first fixes the swap count and keeps the names still during the checks and the
        // teardown.
        swapper.stop();
        // Without swaps no race was run, and without a single success the real folder was never
        // reached, so both are required.
        EXPECT_GT (swapper.swapCount(), 0);
        EXPECT_GT (moved, 0) << "the real folder was never reached in " << tries << " tries";
        std::cout << "[ " << c.name << " ] " << tries << " tries in " << secondsSince (start) << " s: "
                  << moved << " moved, " << refused << " refused, " << swapper.swapCount() << " swaps\n";
    }
}

TEST_F (BankSwappedFolder, ACaseOnlyRenameOntoASecondLinkNeverRenamesWhatIsOutside)
{
    const auto bank = presetBytes ("the bank's");
    const auto outside = presetBytes ("outside the bank");
    // Serves both as the file time and as capture.timeMs: 1700000000000 ms gives 1700000000 s and
    // 0 ns in the timespec.
    constexpr juce::int64 timeMs = 1700000000000;

    resetSandbox();
    makeSwappableFolder();

    // P and p: two links to one file, in the bank and outside it alike.
    const auto linkBoth = [] (int folder)
    {
        // A hard link, so P and p are two names for one inode.
        ASSERT_EQ (::linkat (folder, "P.VORNPreset", folder, "p.VORNPreset", 0), 0);
        const timespec times[2] { { timeMs / 1000, 0 }, { timeMs / 1000, 0 } };
        // Sets P's time to timeMs; p shares it, being the same inode.
        ASSERT_EQ (::utimensat (folder, "P.VORNPreset", times, AT_SYMLINK_NOFOLLOW), 0);
    };

    const int outsideFolder = ::open (elsewhere().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (outsideFolder, 0);
    writeAt (outsideFolder, "P.VORNPreset", outside);
    linkBoth (outsideFolder);
    // The outside pair's names and inodes, against which every try is checked.
    const auto outsideBefore = inodesIn (outsideFolder);
    ::close (outsideFolder);

    // Unlink failures are ignored when a name is already missing. The unlinks are needed because
    // writeAt refuses to create over an existing name.
    const auto resetBank = [&]
    {
        ::unlinkat (realFolder, "P.VORNPreset", 0);
        ::unlinkat (realFolder, "p.VORNPreset", 0);
        writeAt (realFolder, "P.VORNPreset", bank);
        linkBoth (realFolder);
    };
    resetBank();

    BankOperations::RenameCapture capture;
    capture.file = inBank ("Sub/P.VORNPreset");
    capture.oldName = "P";
    capture.timeMs = timeMs;
    // Read before the swapper starts, so the record comes from the bank's own file.
    capture.record = read (capture.file);

    // RENAME looks at the bank by its paths several times before it acts: short rests between
    // the swaps let it reach the act often, and the swaps still meet it there.
    TestSupport::FolderSwapper swapper (inBank ("Sub"), inBank ("Alias"), 20);
    ASSERT_TRUE (swapper.isRunning());

    int tries = 0, renamed = 0, refused = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (; tries < maxTries && secondsSince (start) < maxSeconds; ++tries)
    {
        // Taken before each try so a refusal can be shown to leave the bank folder untouched.
        const auto bankBefore = inodesIn (realFolder);
        // Asks for the case-only rename from P to p through the path under Sub.
        const auto o = ops.applyRename (capture, "p", capture.record.note, {}, "P");

        const auto outsideNames = namesIn (elsewhere());
        const int outsideNow = ::open (elsewhere().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto outsideAfter = inodesIn (outsideNow);
        ::close (outsideNow);

        // Outside the bank, the inodes, the exact pair of names and the bytes of p must all be as
        // before, whatever the status said.
        if (outsideAfter != outsideBefore || outsideNames != juce::StringArray ("P.VORNPreset", "p.VORNPreset")
            || bytesOf (elsewhere().getChildFile ("p.VORNPreset")) != outside)
        {
            ADD_FAILURE() << "try " << tries + 1 << " said \"" << o.status << "\" and outside the bank there is now: "
                          << outsideNames.joinIntoString (", ");
            break;
        }

        const auto bankAfter = inodesIn (realFolder);

        // Success leaves only p in the real folder; resetBank then restores both names for the
        // next try.
        if (o.status.startsWith ("Renamed to p"))
        {
            ++renamed;
            ASSERT_EQ (bankAfter.size(), 1u) << o.status;
            ASSERT_EQ (bankAfter.count ("p.VORNPreset"), 1u) << "only the new spelling is left";
            resetBank();
        }
        else
        {
            // A refusal must say nothing was renamed and leave the names and inodes exactly as
            // they were.
            ++refused;
            ASSERT_TRUE (o.status.contains ("Nothing was renamed")) << o.status;
            ASSERT_EQ (bankAfter, bankBefore) << "\"" << o.status << "\" but the bank's folder changed";
        }
    }

    swapper.stop();
    EXPECT_GT (swapper.swapCount(), 0);
    // At least one rename must have reached the real folder, or the race was never met at the act.
    EXPECT_GT (renamed, 0) << "the real folder was never reached in " << tries << " tries";
    std::cout << "[ case-only RENAME ] " << tries << " tries in " << secondsSince (start) << " s: " << renamed
              << " renamed, " << refused << " refused, " << swapper.swapCount() << " swaps\n";
}
