/*
 * Checks how the global settings file is located, read and written through
 * getGlobalSettingsOptions, globalSettingsFile, readGlobalSetting and writeGlobalSetting, and how
 * toggleFavourite and saveFavourites report failure through them. A file that cannot be read as a
 * properties file must be left byte for byte as it is, with every write refused. An empty or blank
 * file is treated as holding nothing. A read must return the fallback quickly for a pipe, a
 * device, a folder or a huge file. A full disk must leave the file and the list of stars
 * unchanged, with the error naming the system's reason.
 */
#include "presets/Favourites.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::PresetStore;

using SettingsFile = StoreTest;

TEST (SettingsOptions, NameTheGlobalsFile)
{
    // Every field of the options is pinned, so a change to the file's name, folder, format or save
    // delay shows up here. The options also supply no process lock.
    const auto o = getGlobalSettingsOptions();
    EXPECT_EQ (o.applicationName, "Vorn_Globals");
    EXPECT_EQ (o.filenameSuffix, "settings");
    EXPECT_EQ (o.folderName, "Orvane/Vorn/Settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 200);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST_F (SettingsFile, LivesInTheUsersConfigFolder)
{
    // The path is the isolated test home plus .config, then the options' folder name, then the
    // application name with the settings suffix.
    EXPECT_EQ (globalSettingsFile().getFullPathName(),
               TestSupport::isolatedHome().getFullPathName() + "/.config/Orvane/Vorn/Settings/Vorn_Globals.settings");

    // A missing file yields the default passed in. The first write creates the file, and a newline
    // inside a value survives the round trip.
    EXPECT_EQ (readGlobalSetting ("favourites", "none"), "none");
    ASSERT_TRUE (writeGlobalSetting ("favourites", "a\nb"));
    EXPECT_TRUE (globalSettingsFile().existsAsFile());
    EXPECT_EQ (readGlobalSetting ("favourites"), "a\nb");

    // Another key keeps what is there.
    ASSERT_TRUE (writeGlobalSetting ("tooltip_on", 1));
    EXPECT_EQ (readGlobalSetting ("favourites"), "a\nb");
    // Numbers are stored and read back as text.
    EXPECT_EQ (readGlobalSetting ("tooltip_on"), "1");

    // JUCE's XML form, readable by any properties reader.
    auto xml = juce::parseXML (globalSettingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
}

TEST_F (SettingsFile, AFileThatCannotBeReadIsNeverWritten)
{
    // 200 nested VALUE elements, none of them closed.
    juce::String deep = "<PROPERTIES>";
    for (int i = 0; i < 200; ++i)
        deep << "<VALUE name=\"x\">";

    struct Case { const char* what; juce::String contents; };
    const Case cases[] = {
        { "damaged", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"favourites\" val=\"Drums/Kit.VORNPreset\"/><VAL" },
        { "another program's file", "<?xml version=\"1.0\"?><settings/>" },
        { "nested too deeply to parse safely", deep },
        { "not XML at all", "favourites=Drums/Kit.VORNPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeText (globalSettingsFile(), c.contents);
        // Each case writes the bad contents, then checks that the read falls back, that writes of
        // an existing key and of a new key both fail, and that the bytes on disk are unchanged.
        const auto before = bytesOf (globalSettingsFile());

        EXPECT_EQ (readGlobalSetting ("favourites", "default"), "default");
        EXPECT_FALSE (writeGlobalSetting ("favourites", "Other.VORNPreset"));
        EXPECT_FALSE (writeGlobalSetting ("tooltip_on", 1));
        EXPECT_EQ (bytesOf (globalSettingsFile()), before);
    }

    // A folder in the file's place.
    globalSettingsFile().deleteFile();
    // With a folder at the file's path, the write fails and the folder stays.
    ASSERT_TRUE (globalSettingsFile().createDirectory().wasOk());
    EXPECT_FALSE (writeGlobalSetting ("favourites", "x"));
    EXPECT_TRUE (globalSettingsFile().isDirectory());
}

TEST_F (SettingsFile, AnEmptyFileHoldsNothingToLose)
{
    // Unlike the unreadable cases above, an empty file counts as no settings, so the write goes
    // ahead.
    writeText (globalSettingsFile(), "");
    ASSERT_TRUE (writeGlobalSetting ("favourites", "Pad.VORNPreset"));
    EXPECT_EQ (readGlobalSetting ("favourites"), "Pad.VORNPreset");
}

namespace
{
    // The error is compared in two pieces around the cause, because the cause carries the system's
    // own error text.
    const juce::String notSavedStart { "The favorites list could not be saved (" };
    const juce::String notSavedEnd { "). Nothing was changed; the stars are as they were." };

    const juce::String unreadableMessage {
        "The favorites list could not be saved (the settings file could not be read and was left as it is). "
        "Nothing was changed; the stars are as they were."
    };

    /** readGlobalSetting on another thread, given seconds to answer; a reader stuck on a pipe
        is freed by opening the pipe's other end, so that the test fails instead of hanging. */
    bool readsWithin (double seconds, juce::String& value)
    {
        std::atomic<bool> done { false };
        // The thread writes value and done by reference, so it must be joined before this function
        // returns.
        std::thread reader ([&] { value = readGlobalSetting ("favourites", "fallback"); done = true; });

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        while (! done && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::sleep (5);

        const bool answered = done.load();
        if (! answered)
        {
            // Opening a FIFO's write end releases a reader blocked in open; the reader then sees
            // end of file once this end is closed. For other objects the open fails or is closed
            // at once.
            const int fd = ::open (globalSettingsFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }

        // join waits even after a timeout, once the pipe has been released; answered still records
        // that the deadline passed.
        reader.join();
        return answered;
    }
}

TEST_F (SettingsFile, OnlyARegularFileOfSensibleSizeIsRead)
{
    // A pipe would block the processor's constructor (during a host's plug-in scan), a device
    // would be read until memory runs out or "saved" into nothing, a huge file costs seconds
    // and a gigabyte per instance. None is read, and none is written over.
    const auto path = globalSettingsFile();
    struct Case
    {
        const char* what;
        std::function<void()> make;
    };

    // Each case puts one object at the settings path that is not a regular file of sensible size:
    // a FIFO, a symlink to /dev/null, a folder, or a 1 GiB sparse file made with ftruncate.
    const Case cases[] = {
        { "a pipe", [&] { ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0644), 0); } },
        { "a link to a device", [&] { ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (path, true)); } },
        { "a folder", [&] { ASSERT_TRUE (path.createDirectory().wasOk()); } },
        { "a sparse file of 1 GiB", [&] {
              const int fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
              ASSERT_GE (fd, 0);
              // The cast comes before the shift, so 1 << 30, which is 1073741824 bytes, is
              // computed in off_t.
              ASSERT_EQ (::ftruncate (fd, (off_t) 1 << 30), 0);
              ::close (fd);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case left, since mkfifo, the link and the folder all need an
        // empty path.
        wipeHome();
        ASSERT_TRUE (path.getParentDirectory().createDirectory().wasOk());
        c.make();

        struct stat before {};
        // lstat rather than stat, so the link itself is recorded and not /dev/null.
        ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &before), 0);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::String value;
        // The read must return the fallback within 2 s, well inside the 10 s allowed before the
        // pipe is forced open.
        EXPECT_TRUE (readsWithin (10.0, value)) << "the read did not come back";
        EXPECT_EQ (value, "fallback");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

        const auto kit = writeText (inBank ("Kit.VORNPreset"), "x");
        juce::String error;
        // Starring must be refused with the unreadable-file message rather than replace the
        // object.
        EXPECT_FALSE (toggleFavourite (kit, error));
        EXPECT_EQ (error, unreadableMessage);

        struct stat after {};
        ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &after), 0);
        // Same inode, mode and size show that the object was neither replaced, turned into a
        // regular file, nor resized.
        EXPECT_EQ (after.st_ino, before.st_ino) << "the same object is still there";
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_size, before.st_size);
    }
}

TEST_F (SettingsFile, ALinkToASettingsFileElsewhereIsFollowedAndKept)
{
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("dotfiles/Vorn_Globals.settings");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (globalSettingsFile().getParentDirectory().createDirectory().wasOk());
    // The link is created from the dotfiles copy, so globalSettingsFile becomes a link to it. The
    // write must go through the link and leave it a link.
    ASSERT_TRUE (elsewhere.createSymbolicLink (globalSettingsFile(), true));

    ASSERT_TRUE (writeGlobalSetting ("favourites", "Pad.VORNPreset"));
    EXPECT_TRUE (globalSettingsFile().isSymbolicLink());
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_EQ (readGlobalSetting ("favourites"), "Pad.VORNPreset");
}

TEST_F (SettingsFile, AFileOfBlanksCountsAsEmpty)
{
    for (const char* blanks : { " ", "\n\n", " \t\r\n  \n" })
    {
        SCOPED_TRACE (juce::String (blanks).replace ("\n", "\\n").replace ("\t", "\\t").replace ("\r", "\\r"));
        writeText (globalSettingsFile(), blanks);
        EXPECT_EQ (readGlobalSetting ("favourites", "none"), "none");

        const auto kit = writeText (inBank ("Kit.VORNPreset"), "x");
        juce::String error;
        // Whitespace-only contents read as no settings, so the first star writes a list holding
        // just Kit.VORNPreset, named relative to the bank.
        EXPECT_TRUE (toggleFavourite (kit, error));
        EXPECT_EQ (error, "");
        EXPECT_EQ (readGlobalSetting ("favourites"), "Kit.VORNPreset");
    }
}

TEST_F (SettingsFile, AFullDiskLeavesTheFileAndEveryStarAsTheyWere)
{
    // JUCE's own save notices no short write: with a few KiB free it reported success and left
    // a file cut to the free space, so that every star was gone.
    juce::StringArray stars;
    // 150 long entries in 7 folders give a file of several KiB that must be rewritten under only 4
    // or 8 KiB of free space.
    for (int i = 0; i < 150; ++i)
        stars.add ("Folder " + juce::String (i % 7) + "/A preset with a rather long name " + juce::String (i) + ".VORNPreset");

    for (const juce::int64 freeBytes : { 4096, 8192 })
    {
        SCOPED_TRACE (freeBytes);
        // The first callback saves the stars. The second stars one more preset and packs its
        // results into text as five "|"-separated fields: the error, starred or not, the file same
        // or changed, the number of stars kept, and the count of leftover temporary files.
        const auto outcome = TestSupport::SmallDisk::run (
            globalSettingsFile().getParentDirectory(), TestSupport::SmallDisk::Kind::fullDisk, freeBytes, 2048,
            [&] { saveFavourites (stars); },
            [&] (std::string& text)
            {
                const auto before = bytesOf (globalSettingsFile());
                const auto kit = writeText (inBank ("Kit.VORNPreset"), "x");
                juce::String error;
                const bool starred = toggleFavourite (kit, error);
                // same also requires a non-empty file, so a save that truncated the file to
                // nothing cannot pass.
                const bool same = bytesOf (globalSettingsFile()) == before && before.getSize() > 0;
                const int kept = loadFavourites().size();
                // Any file matching "*_temp*" left in the folder would be a temporary from the
                // failed save.
                const int temporaries = globalSettingsFile().getParentDirectory().getNumberOfChildFiles (
                    juce::File::findFiles, "*_temp*");
                text = error.toStdString() + "|" + (starred ? "starred" : "not starred") + "|"
                     + (same ? "same" : "changed") + "|" + std::to_string (kept) + "|" + std::to_string (temporaries);
                return true;
            });

        if (outcome.means == TestSupport::SmallDisk::Means::none)
            GTEST_SKIP() << "neither a tmpfs nor a file size limit could be had here";

        SCOPED_TRACE (TestSupport::SmallDisk::describe (outcome.means));
        const auto parts = juce::StringArray::fromTokens (juce::String (outcome.text), "|", {});
        ASSERT_EQ (parts.size(), 5) << outcome.text;
        // The reason depends on how the disk was made small: a tmpfs runs out of space, while a
        // file size limit makes the file too large.
        EXPECT_TRUE (parts[0].startsWith (notSavedStart + "the settings file could not be written: ")) << parts[0];
        EXPECT_TRUE (parts[0].contains (outcome.means == TestSupport::SmallDisk::Means::tmpfs ? "no space left on device"
                                                                                              : "file too large"))
            << parts[0];
        EXPECT_TRUE (parts[0].endsWith (notSavedEnd)) << parts[0];
        // The star was refused, the file was untouched, all 150 stars still load and no temporary
        // was left.
        EXPECT_EQ (parts[1], "not starred");
        EXPECT_EQ (parts[2], "same");
        EXPECT_EQ (parts[3], "150");
        EXPECT_EQ (parts[4], "0");
    }
}
