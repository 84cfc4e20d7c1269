/*
 * Exercises the Linux side of Platform against real files under the StoreTest fixture: folder
 * lookup from the desktop configuration, millisecond write times, renames and folder creation that
 * never overwrite, case-insensitive lookups, the owner write bit, atomic replacement, the desktop
 * trash, launching the system opener, and reading entries without following links. The four
 * fixture aliases only group the tests under different suite names; every one of them is
 * StoreTest. Files are made with writeText, setWriteTimeMs and setMode, and results are often
 * checked again with raw POSIX calls. ScopedEnv changes an environment variable for one scope, and
 * waitForFile polls for output that a child process writes.
 */
#include "platform/Platform.h"

#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace vorn;

namespace
{
    /** Sets an environment variable for the length of a scope. */
    class ScopedEnv
    {
    public:
        // Notes whether the variable was set and what it held before changing it, so the
        // destructor can tell an unset variable from one that was set. A null value unsets the
        // variable for the scope.
        ScopedEnv (const char* name, const char* value) : key (name)
        {
            // The getenv buffer may be reused by the next setenv, so the old value is copied into
            // a std::string before anything is overwritten.
            if (const char* old = std::getenv (name))
                previous = std::string (old), hadValue = true;

            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        // Puts back exactly the earlier state: the copied value if there was one, otherwise no
        // variable at all.
        ~ScopedEnv()
        {
            if (hadValue)
                ::setenv (key, previous.c_str(), 1);
            else
                ::unsetenv (key);
        }

    private:
        // Only the pointer is kept, so the name passed in must outlive the object; every call in
        // this file passes a string literal.
        const char* key;
        std::string previous;
        bool hadValue = false;
    };

    // Expected paths are built from this folder, for example documentsFolder() with no
    // configuration is compared against home + "/Documents".
    juce::File home() { return TestSupport::isolatedHome(); }

    // Polls every 20 ms until the file exists and has content; a timeout of 5000 gives 250 checks.
    // Once time is up it still returns true for a file that exists but is empty, so callers
    // compare the contents afterwards.
    bool waitForFile (const juce::File& f, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 20)
        {
            if (f.existsAsFile() && f.getSize() > 0)
                return true;
            juce::Thread::sleep (20);
        }
        return f.existsAsFile();
    }
}

using PlatformFolders = StoreTest;
using PlatformFiles = StoreTest;
using PlatformTrash = StoreTest;
using PlatformOpen = StoreTest;

// With no user-dirs.dirs the documents folder is home/Documents, and an unset or relative
// XDG_CONFIG_HOME both fall back to home/.config. Then a quoted $HOME value and an absolute path
// in user-dirs.dirs are followed, while a bare relative value is ignored.
TEST_F (PlatformFolders, DocumentsAndSettingsFollowTheDesktopConfiguration)
{
    const auto h = home().getFullPathName();

    // No user-dirs.dirs: ~/Documents.
    EXPECT_EQ (Platform::documentsFolder().getFullPathName(), h + "/Documents");

    {
        // Unsetting and a relative value in the next block must give the same answer: both fall
        // back to home/.config.
        ScopedEnv config ("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ (Platform::userSettingsFolder().getFullPathName(), h + "/.config");
    }
    {
        ScopedEnv relative ("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ (Platform::userSettingsFolder().getFullPathName(), h + "/.config");
    }
    // Once both scopes have closed, the restored environment still resolves to home/.config, which
    // is also where user-dirs.dirs is written below.
    EXPECT_EQ (Platform::userSettingsFolder().getFullPathName(), h + "/.config");

    // The desktop's own configuration names another documents folder.
    writeText (juce::File (h + "/.config/user-dirs.dirs"),
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // $HOME is expanded against the isolated home, so "$HOME/Dokumente" becomes h + "/Dokumente";
    // the XDG_DESKTOP_DIR line and the comment line do not get in the way.
    EXPECT_EQ (Platform::documentsFolder().getFullPathName(), h + "/Dokumente");

    writeText (juce::File (h + "/.config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n");
    // An absolute path is taken as written, the space included, because the quotes delimit the
    // value.
    EXPECT_EQ (Platform::documentsFolder().getFullPathName(), "/srv/shared docs");

    // A value in a form the desktop does not write is ignored.
    writeText (juce::File (h + "/.config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"docs\"\n");
    EXPECT_EQ (Platform::documentsFolder().getFullPathName(), h + "/Documents");
}

// The value stored by setWriteTimeMs must come back exactly, in milliseconds. A missing file
// returns false and leaves the output untouched, so 42 stays 42.
TEST_F (PlatformFiles, WriteTimesHaveMillisecondResolution)
{
    const auto f = writeText (root().getChildFile ("a.txt"), "x");

    // ...123 and ...456 fall in the same second and differ only in their milliseconds.
    setWriteTimeMs (f, 1700000000123);
    juce::int64 ms = 0;
    ASSERT_TRUE (Platform::lastWriteTimeMs (f, ms));
    EXPECT_EQ (ms, 1700000000123);

    // Two changes within the same second are told apart (JUCE's own value has whole seconds).
    setWriteTimeMs (f, 1700000000456);
    ASSERT_TRUE (Platform::lastWriteTimeMs (f, ms));
    EXPECT_EQ (ms, 1700000000456);

    juce::int64 untouched = 42;
    EXPECT_FALSE (Platform::lastWriteTimeMs (root().getChildFile ("missing"), untouched));
    EXPECT_EQ (untouched, 42);
}

// renameNoReplace returns targetExists for file-over-file, file-over-folder and folder-over-file,
// and touches neither side. It returns renamed when the destination is free, carrying a folder's
// contents along, and failed when the source is missing.
TEST_F (PlatformFiles, RenameNeverReplacesAFileOrAFolder)
{
    const auto a = writeText (root().getChildFile ("a"), "A");
    const auto b = writeText (root().getChildFile ("b"), "B");
    const auto folder = root().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    writeText (folder.getChildFile ("inside"), "I");

    EXPECT_EQ (Platform::renameNoReplace (a, b), Platform::RenameResult::targetExists);
    EXPECT_EQ (Platform::renameNoReplace (a, folder), Platform::RenameResult::targetExists);
    EXPECT_EQ (Platform::renameNoReplace (folder, b), Platform::RenameResult::targetExists);
    // Reading every file back after the three refusals shows that nothing was partly moved or
    // overwritten.
    EXPECT_EQ (a.loadFileAsString(), "A");
    EXPECT_EQ (b.loadFileAsString(), "B");
    EXPECT_EQ (folder.getChildFile ("inside").loadFileAsString(), "I");

    const auto c = root().getChildFile ("c");
    EXPECT_EQ (Platform::renameNoReplace (a, c), Platform::RenameResult::renamed);
    EXPECT_FALSE (a.exists());
    EXPECT_EQ (c.loadFileAsString(), "A");

    const auto moved = root().getChildFile ("moved");
    EXPECT_EQ (Platform::renameNoReplace (folder, moved), Platform::RenameResult::renamed);
    EXPECT_EQ (moved.getChildFile ("inside").loadFileAsString(), "I");

    // A missing source gives failed rather than targetExists, so callers can tell the two cases
    // apart.
    EXPECT_EQ (Platform::renameNoReplace (root().getChildFile ("missing"), root().getChildFile ("x")),
               Platform::RenameResult::failed);
}

// existsIgnoringCase accepts any entry whose name differs only in case. existsAsFileIgnoringCase
// also requires a regular file, so the folder Drums is found through DRUMS by the first call but
// not by the second.
TEST_F (PlatformFiles, LetterCaseNeverMakesTwoNames)
{
    const auto pad = writeText (root().getChildFile ("Pad.VORNPreset"), "1");
    const auto lower = root().getChildFile ("pad.VORNPreset");

    EXPECT_TRUE (Platform::existsIgnoringCase (lower));
    EXPECT_TRUE (Platform::existsAsFileIgnoringCase (lower));
    EXPECT_FALSE (Platform::existsIgnoringCase (root().getChildFile ("pads.VORNPreset")));

    // Returns the entries under their real spelling; with one variant on disk that is the single
    // Pad.VORNPreset.
    auto entries = Platform::entriesIgnoringCase (lower);
    ASSERT_EQ (entries.size(), 1);
    EXPECT_EQ (entries[0].getFileName(), "Pad.VORNPreset");

    // With both spellings on disk, the exact one comes first.
    writeText (lower, "2");
    // Both spellings now exist, which needs a case-sensitive file system. The exact spelling comes
    // first and the other variant follows.
    entries = Platform::entriesIgnoringCase (lower);
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].getFileName(), "pad.VORNPreset");
    EXPECT_TRUE (Platform::isSameFile (entries[1], pad));
    // isSameFile compares the files themselves, not their names ignoring case, so two distinct
    // files that differ only in case are not the same.
    EXPECT_FALSE (Platform::isSameFile (pad, lower));

    const auto folder = root().getChildFile ("Drums");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    EXPECT_TRUE (Platform::existsIgnoringCase (root().getChildFile ("DRUMS")));
    EXPECT_FALSE (Platform::existsAsFileIgnoringCase (root().getChildFile ("DRUMS")));

    // Beyond ASCII, whatever locale the host left in force.
    const auto grosse = juce::String (juce::CharPointer_UTF8 ("\xc3\x84rger \xce\xa3"));   // Ärger Σ
    const auto klein = juce::String (juce::CharPointer_UTF8 ("\xc3\xa4rger \xcf\x83"));    // ärger σ
    // Case folding has to reach letters outside ASCII. A shared prefix is not enough: Pad against
    // Pads or Pa is unequal.
    EXPECT_TRUE (Platform::equalsIgnoringCase (grosse, klein));
    EXPECT_FALSE (Platform::equalsIgnoringCase ("Pad", "Pads"));
    EXPECT_FALSE (Platform::equalsIgnoringCase ("Pad", "Pa"));
}

// isReadOnly looks only at the owner's write bit, so 0466 is read-only even though group and
// others may write. clearReadOnly adds just that bit: 0466 becomes 0666 and 0444 becomes 0644. A
// missing file reports not read-only.
TEST_F (PlatformFiles, ReadOnlyIsTheOwnerWriteBit)
{
    const auto f = writeText (root().getChildFile ("locked"), "x");
    setMode (f, 0644);
    EXPECT_FALSE (Platform::isReadOnly (f));

    setMode (f, 0466);   // group and others may write, the owner may not
    EXPECT_TRUE (Platform::isReadOnly (f));

    ASSERT_TRUE (Platform::clearReadOnly (f));
    EXPECT_FALSE (Platform::isReadOnly (f));

    // The mode is read back with stat and masked with 07777 to show that no other permission bit
    // changed.
    struct stat info;
    ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0666u);

    setMode (f, 0444);
    ASSERT_TRUE (Platform::clearReadOnly (f));
    ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0644u) << "only the owner gains write access";

    EXPECT_FALSE (Platform::isReadOnly (root().getChildFile ("missing")));
}

// replaceAtomically moves the source over the target: the target ends up with the new contents and
// the source name is gone. With a folder at the target path it returns false and the folder stays
// where it is.
TEST_F (PlatformFiles, AtomicReplaceSwapsInTheCompleteFile)
{
    const auto target = writeText (root().getChildFile ("target"), "old");
    const auto source = writeText (root().getChildFile ("source"), "new");

    ASSERT_TRUE (Platform::replaceAtomically (source, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (source.exists());

    // A folder in the target's place is never replaced.
    const auto folder = root().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    writeText (source, "again");
    EXPECT_FALSE (Platform::replaceAtomically (source, folder));
    EXPECT_TRUE (folder.isDirectory());
}

// moveToTrash puts files and folders under .local/share/Trash/files in the isolated home, keeping
// their names. It writes info/<name>.trashinfo with a [Trash Info] header and Path= and
// DeletionDate= keys.
TEST_F (PlatformTrash, MovesIntoTheDesktopTrashWithItsRecord)
{
    const auto f = writeText (root().getChildFile ("Old Pad.VORNPreset"), "pad");
    const auto folder = root().getChildFile ("Old Folder");
    writeText (folder.getChildFile ("x.VORNPreset"), "x");

    ASSERT_EQ (Platform::moveToTrash (f), Platform::TrashResult::moved);
    ASSERT_EQ (Platform::moveToTrash (folder), Platform::TrashResult::moved);
    EXPECT_FALSE (f.exists());
    EXPECT_FALSE (folder.exists());

    const auto trash = home().getChildFile (".local/share/Trash");
    EXPECT_EQ (trash.getChildFile ("files/Old Pad.VORNPreset").loadFileAsString(), "pad");
    EXPECT_TRUE (trash.getChildFile ("files/Old Folder/x.VORNPreset").existsAsFile());

    const auto info = trash.getChildFile ("info/Old Pad.VORNPreset.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.contains ("[Trash Info]"));
    // On failure the whole record is printed, to show what was written.
    EXPECT_TRUE (info.contains ("Path=")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate=")) << info;

    // A second call for a path that is already gone reports alreadyGone, not failed.
    EXPECT_EQ (Platform::moveToTrash (f), Platform::TrashResult::alreadyGone);
}

// With a regular file where the trash folder belongs, neither files/ nor info/ can be made below
// it. moveToTrash then reports failed and the preset keeps its content.
TEST_F (PlatformTrash, AnUnusableTrashLeavesTheFileWhereItWas)
{
    // A file where the trash folder belongs: nothing can be moved there.
    writeText (home().getChildFile (".local/share/Trash"), "not a folder");
    const auto f = writeText (root().getChildFile ("Keep.VORNPreset"), "keep");

    EXPECT_EQ (Platform::moveToTrash (f), Platform::TrashResult::failed);
    EXPECT_EQ (f.loadFileAsString(), "keep");
}

TEST_F (PlatformOpen, TestsReplaceTheHandler)
{
    juce::StringArray opened;
    // The installed function receives the path unchanged, and its return value becomes the result
    // of openWithSystemHandler.
    Platform::setOpenFunction ([&opened] (const juce::String& target) { opened.add (target); return true; });

    EXPECT_TRUE (Platform::openWithSystemHandler (root().getFullPathName()));
    // Reset before the ASSERT below, so a failing check cannot leave this handler installed for
    // later tests.
    Platform::setOpenFunction (nullptr);

    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], root().getFullPathName());
}

// A script named xdg-open, put first on PATH, writes $# and then each argument, separated by |, to
// a .part file and renames it into place, so the log only appears once it is complete. The folder
// name holds $(...), backticks and quotes; had the path reached a shell, marker would exist.
TEST_F (PlatformOpen, TheHandlerGetsTheNameAsOneArgumentWithoutAShell)
{
    // A stand-in for xdg-open that records its arguments, first on the search path.
    const auto bin = home().getChildFile ("bin");
    const auto log = home().getChildFile ("opened.txt");
    const auto script = writeText (bin.getChildFile ("xdg-open"),
                                   "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + log.getFullPathName() + ".part\"\n"
                                   "mv \"" + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\n");
    // Executable bits let the PATH lookup run the script.
    setMode (script, 0755);

    // If PATH is unset, /usr/bin:/bin is kept behind the new folder so the script can still find
    // printf and mv.
    const auto path = std::string (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "/usr/bin:/bin");
    ScopedEnv searchPath ("PATH", (bin.getFullPathName().toStdString() + ":" + path).c_str());

    // A folder whose name would run a command if a shell saw it.
    const auto marker = home().getChildFile ("ran");
    const auto hostile = root().getChildFile ("Pads $(touch " + marker.getFullPathName() + ") `touch "
                                              + marker.getFullPathName() + "` \"quoted\"");
    ASSERT_TRUE (hostile.createDirectory().wasOk());

    ASSERT_TRUE (Platform::openWithSystemHandler (hostile.getFullPathName()));
    // The opener may return before the script has run, so the test waits up to 5 s for the log.
    ASSERT_TRUE (waitForFile (log, 5000));

    // "1|" is the argument count, followed by the path as one argument; a path /x would give
    // "1|/x|".
    EXPECT_EQ (log.loadFileAsString(), "1|" + hostile.getFullPathName() + "|");
    EXPECT_FALSE (marker.exists());

    // A name that starts with a dash is refused rather than handed to the opener, where it could
    // be read as an option.
    EXPECT_FALSE (Platform::openWithSystemHandler ("--help")) << "an option is never passed on";
}

// entryInfo describes the entry itself: links to a file, to a folder, to nothing and to themselves
// all come back as link, and a FIFO as other. For a regular file it gives the byte size and the
// write time in milliseconds. A missing path or a default File returns false and leaves info
// unchanged.
TEST_F (PlatformFiles, EntriesAreSeenWithoutFollowingLinks)
{
    using Kind = Platform::EntryInfo::Kind;

    const auto file = writeText (root().getChildFile ("a.txt"), "12345");
    setWriteTimeMs (file, 1700000000789);
    const auto folder = root().getChildFile ("Sub");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto linkTo = [] (const juce::File& target, const juce::File& link)
    {
        // An ASSERT inside this void lambda ends only the lambda, not the test.
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    };
    linkTo (file, root().getChildFile ("to-file"));
    linkTo (folder, root().getChildFile ("to-folder"));
    linkTo (root().getChildFile ("nothing"), root().getChildFile ("dangling"));
    // A link that points at itself cannot be resolved, so only a call that does not follow links
    // can classify it.
    linkTo (root().getChildFile ("loop"), root().getChildFile ("loop"));
    ASSERT_EQ (::mkfifo (root().getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);

    struct Case
    {
        const char* name;
        Kind kind;
    };

    for (const auto& c : { Case { "a.txt", Kind::file }, Case { "Sub", Kind::folder }, Case { "to-file", Kind::link },
                           Case { "to-folder", Kind::link }, Case { "dangling", Kind::link }, Case { "loop", Kind::link },
                           Case { "pipe", Kind::other } })
    {
        SCOPED_TRACE (c.name);
        Platform::EntryInfo info;
        ASSERT_TRUE (Platform::entryInfo (root().getChildFile (c.name), info));
        EXPECT_EQ (info.kind, c.kind);
    }

    Platform::EntryInfo info;
    ASSERT_TRUE (Platform::entryInfo (file, info));
    // "12345" is five bytes.
    EXPECT_EQ (info.sizeBytes, 5);
    EXPECT_EQ (info.modifiedMs, 1700000000789);

    info.sizeBytes = 42;
    EXPECT_FALSE (Platform::entryInfo (root().getChildFile ("missing"), info));
    EXPECT_FALSE (Platform::entryInfo (juce::File(), info));
    // 42 survives both failing calls.
    EXPECT_EQ (info.sizeBytes, 42);
}

// createFolderNoReplace returns created and then exists for the same path, and failed when the
// parent is missing. identityOf is non-empty and stable for an unchanged file, changes after a
// rewrite even with the same size and write time to the millisecond, and is empty for a missing
// file.
TEST_F (PlatformFiles, FolderCreationAndIdentity)
{
    const auto folder = root().getChildFile ("New");
    EXPECT_EQ (Platform::createFolderNoReplace (folder), Platform::CreateResult::created);
    EXPECT_EQ (Platform::createFolderNoReplace (folder), Platform::CreateResult::exists);
    EXPECT_EQ (Platform::createFolderNoReplace (root().getChildFile ("no/such")), Platform::CreateResult::failed);

    const auto f = writeText (root().getChildFile ("f"), "one");
    setWriteTimeMs (f, 1700000000100);
    const auto id = Platform::identityOf (f);
    EXPECT_FALSE (id.isEmpty());
    EXPECT_EQ (Platform::identityOf (f), id);

    // The same size and the same millisecond, rewritten: still seen.
    writeText (f, "two");
    setWriteTimeMs (f, 1700000000100);
    struct stat info;
    ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
    // The access time is kept as it was; only the modification time is adjusted.
    timespec times[2] = { info.st_atim, info.st_mtim };
    // 1000 ns is one microsecond, so the millisecond stays the same, yet the identity must still
    // change.
    times[1].tv_nsec += 1000;   // a later write within the same millisecond
    ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0);
    EXPECT_NE (Platform::identityOf (f), id);
    EXPECT_TRUE (Platform::identityOf (root().getChildFile ("missing")).isEmpty());
}
