#include "presets/Favourites.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"
#include "platform/FileLock.h"
#include "platform/MillisecondClock.h"
#include "platform/Platform.h"
#include "support/DiskFaults.h"
#include "support/ProcessesAtOnce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    void storeList (const juce::String& value)
    {
        ASSERT_TRUE (writeGlobalSetting ("favourites", value));
    }

    juce::String storedList()
    {
        return readGlobalSetting ("favourites");
    }
}

using Favourites = StoreTest;

TEST_F (Favourites, KeysAreBankRelativePaths)
{
    EXPECT_EQ (favouriteKeyFor (inBank ("Drums/Kit.VORNPreset")), "Drums/Kit.VORNPreset");
    EXPECT_EQ (favouriteKeyFor (inBank ("Top.VORNPreset")), "Top.VORNPreset");
    EXPECT_EQ (favouriteKeyFor (inBank ("Drums")), "Drums");

    const auto home = TestSupport::isolatedHome();
    for (const auto& outside : { home.getChildFile ("Desktop/Kit.VORNPreset"), root(), juce::File(),
                                 juce::File (root().getFullPathName() + "X/Kit.VORNPreset"),
                                 juce::File (root().getFullPathName().toLowerCase() + "/Kit.VORNPreset"),
                                 inBank ("Back\\slash.VORNPreset"), inBank ("Line\nbreak.VORNPreset") })
    {
        SCOPED_TRACE (outside.getFullPathName());
        EXPECT_EQ (favouriteKeyFor (outside), "");
    }

    EXPECT_EQ (fileForFavouriteKey ("Drums/Kit.VORNPreset"), inBank ("Drums/Kit.VORNPreset"));
    EXPECT_EQ (fileForFavouriteKey ("~/x.VORNPreset~"), juce::File());

    // A key can only ever name a place inside the bank.
    for (const char* key : { "", "../x.VORNPreset", "..", "C:/x.VORNPreset", "c:x", "/x.VORNPreset", "\\x.VORNPreset",
                             "a/../../x.VORNPreset", "a/./x.VORNPreset", "./x", "a/..", "~", "~/x.VORNPreset",
                             "~root/x.VORNPreset", "a\\..\\..\\x", "a\tb.VORNPreset", "a\nb" })
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (fileForFavouriteKey (key), juce::File());
    }

    // Names that merely begin with dots or hold a tilde further on are names.
    EXPECT_EQ (fileForFavouriteKey ("a/~b.VORNPreset"), inBank ("a/~b.VORNPreset"));
    EXPECT_EQ (fileForFavouriteKey ("a/...x.VORNPreset"), inBank ("a/...x.VORNPreset"));

    // The loaded preset of a host state must be a preset file.
    EXPECT_EQ (fileForLoadedPresetKey ("Drums/Kit.VORNPreset"), inBank ("Drums/Kit.VORNPreset"));
    EXPECT_EQ (fileForLoadedPresetKey ("Drums/Kit.vornpreset"), inBank ("Drums/Kit.vornpreset"));
    EXPECT_EQ (fileForLoadedPresetKey ("Drums"), juce::File());
    EXPECT_EQ (fileForLoadedPresetKey ("Drums/notes.txt"), juce::File());
    EXPECT_EQ (fileForLoadedPresetKey ("../Kit.VORNPreset"), juce::File());
}

TEST_F (Favourites, ToggleStarsAndUnstars)
{
    const auto kit = writeText (inBank ("Drums/Kit.VORNPreset"), "x");
    juce::String error = "stale";

    EXPECT_FALSE (isFavourite (kit));
    EXPECT_TRUE (toggleFavourite (kit, error));
    EXPECT_EQ (error, "");
    EXPECT_TRUE (isFavourite (kit));
    EXPECT_TRUE (isFavourite (inBank ("drums/KIT.VORNPreset")));
    EXPECT_EQ (storedList(), "Drums/Kit.VORNPreset");

    EXPECT_FALSE (toggleFavourite (inBank ("DRUMS/kit.VORNPreset"), error));
    EXPECT_FALSE (isFavourite (kit));
    EXPECT_EQ (storedList(), "");

    const auto desktop = TestSupport::isolatedHome().getChildFile ("Desktop/Kit.VORNPreset");
    EXPECT_FALSE (toggleFavourite (desktop, error));
    EXPECT_EQ (error, favouriteNotStorableText);
    EXPECT_FALSE (isFavourite (desktop));
}

TEST_F (Favourites, LoadingDropsBlankLinesAndDuplicates)
{
    storeList ("Drums/Kit.VORNPreset\n\n   \r\ndrums/kit.VORNPreset\r\nPads/ Lush .VORNPreset\rBass.VORNPreset\n");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Drums/Kit.VORNPreset", "Pads/ Lush .VORNPreset", "Bass.VORNPreset" }));

    juce::StringArray keys { "a", "B", "A", "b", "c" };
    removeDuplicateKeys (keys);
    EXPECT_EQ (keys, juce::StringArray ({ "a", "B", "c" }));
}

TEST_F (Favourites, StarsFollowRenamesAndMoves)
{
    storeList ("Drums/Kit.VORNPreset\nDrums/Sub/Snare.VORNPreset\nDrumsOld/x.VORNPreset\nBeats/Kit.VORNPreset");
    juce::String error;

    EXPECT_EQ (renameFavourites (inBank ("Drums"), inBank ("Beats"), error), 2);
    EXPECT_EQ (error, "");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Beats/Kit.VORNPreset", "Beats/Sub/Snare.VORNPreset",
                                                      "DrumsOld/x.VORNPreset" }))
        << "the rename onto a starred key leaves one entry";

    // The part below the folder keeps its own letters.
    storeList ("drums/KIT.VORNPreset");
    EXPECT_EQ (renameFavourites (inBank ("Drums"), inBank ("Perc"), error), 1);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Perc/KIT.VORNPreset" }));

    // Nothing to do, or a preset that was not starred.
    EXPECT_EQ (renameFavourites (inBank ("Perc"), inBank ("Perc"), error), 0);
    EXPECT_EQ (renameFavourites (inBank ("Other.VORNPreset"), inBank ("New.VORNPreset"), error), 0);

    // A move out of the bank reports the stars lost and keeps the list.
    const auto outside = TestSupport::isolatedHome().getChildFile ("Desktop/Perc");
    EXPECT_EQ (renameFavourites (inBank ("Perc"), outside, error), -1);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Perc/KIT.VORNPreset" }));
    EXPECT_EQ (renameFavourites (outside, inBank ("Perc"), error), 0);
}

TEST_F (Favourites, DeletingAFolderDropsItsStars)
{
    storeList ("Drums/Kit.VORNPreset\nDrums/Sub/Snare.VORNPreset\nDrumsOld/x.VORNPreset");
    juce::String error;

    EXPECT_EQ (removeFavouritesUnder (inBank ("Drums"), error), 2);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "DrumsOld/x.VORNPreset" }));
    EXPECT_EQ (removeFavouritesUnder (inBank ("Drums"), error), 0);
    EXPECT_EQ (removeFavouritesUnder (TestSupport::isolatedHome(), error), 0);

    EXPECT_TRUE (isKeyOrUnder ("Drums/Kit.VORNPreset", "drums"));
    EXPECT_TRUE (isKeyOrUnder ("Drums", "DRUMS"));
    EXPECT_FALSE (isKeyOrUnder ("DrumsOld/x", "Drums"));
    EXPECT_FALSE (isKeyOrUnder ("Drums", ""));
}

TEST_F (Favourites, ASettingsFileThatCannotBeWrittenFailsOnlyTheStarsThatHadToMove)
{
    // Moving, renaming or deleting a preset or folder without a star changes nothing in the
    // list, so there is nothing that could not be saved. With stars, the count is still given
    // and the error says they stayed where they were.
    using Means = TestSupport::ReadOnly::Means;
    const juce::String others = "Other.VORNPreset\nKeys/Other.VORNPreset";
    const juce::String starred = "Pad.VORNPreset\nDrums/Kit.VORNPreset\nDrums/Sub/Snare.VORNPreset\n" + others;

    struct Case { const char* what; std::function<int (juce::String&)> run; int stars; };
    const Case cases[] = {
        { "rename a preset", [&] (juce::String& e) { return renameFavourites (inBank ("Pad.VORNPreset"), inBank ("Lead.VORNPreset"), e); }, 1 },
        { "rename a folder", [&] (juce::String& e) { return renameFavourites (inBank ("Drums"), inBank ("Beats"), e); }, 2 },
        { "move a preset", [&] (juce::String& e) { return renameFavourites (inBank ("Pad.VORNPreset"), inBank ("Keys/Pad.VORNPreset"), e); }, 1 },
        { "move a folder", [&] (juce::String& e) { return renameFavourites (inBank ("Drums"), inBank ("Keys/Drums"), e); }, 2 },
        { "delete a preset", [&] (juce::String& e) { return removeFavouritesUnder (inBank ("Pad.VORNPreset"), e); }, 1 },
        { "delete a folder", [&] (juce::String& e) { return removeFavouritesUnder (inBank ("Drums"), e); }, 2 },
    };

    for (const auto means : { Means::mode, Means::fileSystem })
    {
        for (const bool withStars : { false, true })
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.what) + (withStars ? ", starred" : ", no star")
                              + ", the settings file refused by " + TestSupport::ReadOnly::describe (means));
                storeList (withStars ? starred : others);
                const auto before = bytesOf (globalSettingsFile());

                TestSupport::ReadOnly refusing (globalSettingsFile(), means);
                if (! refusing.ok)
                    GTEST_SKIP() << "the settings file cannot be made unwritable here: " << refusing.reason;

                juce::String error = "left from before";
                const int count = c.run (error);

                EXPECT_EQ (count, withStars ? c.stars : 0);
                if (! withStars)
                    EXPECT_EQ (error, "");
                else if (means == Means::mode)
                    EXPECT_EQ (error, favouritesNotSavedText);
                else
                    EXPECT_TRUE (error.startsWith ("The favorites list could not be saved (")
                                 && error.endsWith ("). Nothing was changed; the stars are as they were.")) << error;
                EXPECT_EQ (bytesOf (globalSettingsFile()), before);
            }
        }
    }
}

TEST_F (Favourites, PruneDropsGoneFilesUnlessTooManyLookGone)
{
    struct Case { int stars; int gone; int removed; };
    const Case cases[] = { { 10, 1, 1 }, { 4, 2, 0 }, { 5, 2, 2 }, { 1, 1, 1 }, { 3, 0, 0 }, { 2, 2, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gone) + " of " + juce::String (c.stars));
        root().deleteRecursively();
        juce::StringArray keys;

        for (int i = 0; i < c.stars; ++i)
        {
            const auto key = "P" + juce::String (i) + ".VORNPreset";
            keys.add (key);
            if (i >= c.gone)
                writeText (inBank (key), "x");
        }

        storeList (keys.joinIntoString ("\n"));
        EXPECT_EQ (pruneFavourites (false), 0);
        EXPECT_EQ (pruneFavourites (true), c.removed);
        EXPECT_EQ (loadFavourites().size(), c.stars - c.removed);
    }

    // Keys that name nothing, or a folder, count as gone.
    root().deleteRecursively();
    writeText (inBank ("A.VORNPreset"), "a");
    writeText (inBank ("B.VORNPreset"), "b");
    ASSERT_TRUE (inBank ("Folder.VORNPreset").createDirectory().wasOk());
    storeList ("A.VORNPreset\nB.VORNPreset\n../escape.VORNPreset");
    EXPECT_EQ (pruneFavourites (true), 1);
    storeList ("A.VORNPreset\nB.VORNPreset\nFolder.VORNPreset");
    EXPECT_EQ (pruneFavourites (true), 1);
}

TEST_F (Favourites, ExistingStarsComeSortedByPath)
{
    writeText (inBank ("B/x.VORNPreset"), "x");
    writeText (inBank ("B/Sub/y.VORNPreset"), "y");
    writeText (inBank ("Pad 10.VORNPreset"), "p");
    writeText (inBank ("Pad 2.VORNPreset"), "p");
    storeList ("Pad 10.VORNPreset\nB/x.VORNPreset\nGone.VORNPreset\nB/Sub/y.VORNPreset\nPad 2.VORNPreset");

    const auto base = root().getFullPathName() + "/";
    juce::StringArray expected;
    for (const char* key : { "B/Sub/y.VORNPreset", "B/x.VORNPreset", "Pad 2.VORNPreset", "Pad 10.VORNPreset" })
        expected.add (base + key);
    EXPECT_EQ (existingFavouriteFiles(), expected);
    EXPECT_EQ (loadFavourites().size(), 5) << "stale entries are skipped, not removed";
}

TEST_F (Favourites, AStarSurvivesALetterCaseChangeMadeOutsideThePlugIn)
{
    // Keys compare ignoring letter case, as the bank's names do: a preset (or its folder) that
    // another program gave other letter case is still there, so its star is neither pruned
    // nor left out of the Favorites view.
    writeText (inBank ("Drums/Kit.VORNPreset"), "x");
    for (const char* name : { "A", "B", "C", "D" })
        writeText (inBank (juce::String (name) + ".VORNPreset"), "x");
    storeList ("drums/KIT.VORNPreset\nA.VORNPreset\nB.VORNPreset\nC.VORNPreset\nD.VORNPreset\nGone.VORNPreset");

    EXPECT_EQ (pruneFavourites (true), 1);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "drums/KIT.VORNPreset", "A.VORNPreset", "B.VORNPreset",
                                                      "C.VORNPreset", "D.VORNPreset" }));
    EXPECT_TRUE (existingFavouriteFiles().contains (inBank ("Drums/Kit.VORNPreset").getFullPathName()));
    EXPECT_EQ (existingFavouriteFiles().size(), 5);
}

TEST_F (Favourites, ADamagedSettingsFileKeepsEveryStar)
{
    const auto kit = writeText (inBank ("Drums/Kit.VORNPreset"), "x");
    storeList ("Drums/Kit.VORNPreset\nPads/Lush.VORNPreset");

    // Cut the file short, as a crash or a full disk might.
    const auto full = globalSettingsFile().loadFileAsString();
    writeText (globalSettingsFile(), full.dropLastCharacters (20));
    const auto damaged = bytesOf (globalSettingsFile());

    juce::String error;
    EXPECT_TRUE (loadFavourites().isEmpty());
    EXPECT_FALSE (toggleFavourite (kit, error)) << "the state before the call";
    EXPECT_EQ (error, "The favorites list could not be saved (the settings file could not be read and was left as it is). "
                      "Nothing was changed; the stars are as they were.");

    EXPECT_EQ (renameFavourites (inBank ("Drums"), inBank ("Beats"), error), 0);
    EXPECT_EQ (removeFavouritesUnder (inBank ("Drums"), error), 0);
    EXPECT_EQ (pruneFavourites (true), 0);
    EXPECT_FALSE (saveFavourites ({ "x" }));

    EXPECT_EQ (bytesOf (globalSettingsFile()), damaged);
}

TEST_F (Favourites, InstancesStarringAtOnceKeepEveryOnesStars)
{
    // Real processes, each its own instance, all starting at once. On a busy machine a turn
    // under the settings file's lock can take a second, and an instance can watch dozens of
    // turns of the others go by before it gets one: none of that is a failure.
    constexpr int processes = 4;
    constexpr int starsEach = 20;
    const auto failures = TestSupport::failuresOfProcessesAtOnce (processes, [] (int p)
    {
        bool starred = true;
        for (int i = 0; i < starsEach; ++i)
        {
            juce::String error;
            if (! toggleFavourite (inBank ("P" + juce::String (p) + "/Kit " + juce::String (i) + ".VORNPreset"), error))
            {
                std::fprintf (stderr, "process %d, star %d: %s\n", p, i, error.toRawUTF8());
                starred = false;
            }
        }
        return starred;
    });
    EXPECT_EQ (failures, 0) << "every star of every process was saved";

    const auto list = loadFavourites();
    EXPECT_EQ (list.size(), processes * starsEach);
    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < starsEach; ++i)
            EXPECT_TRUE (list.contains ("P" + juce::String (p) + "/Kit " + juce::String (i) + ".VORNPreset")) << p << " " << i;
}

namespace
{
    /** The settings file as another instance writes it: complete, then renamed into place. */
    bool replaceStoredList (const juce::StringArray& keys)
    {
        juce::XmlElement doc ("PROPERTIES");
        auto* value = doc.createNewChildElement ("VALUE");
        value->setAttribute ("name", "favourites");
        value->setAttribute ("val", keys.joinIntoString ("\n"));
        return globalSettingsFile().replaceWithText (doc.toString());
    }
}

TEST_F (Favourites, AStarWaitsWhileOtherInstancesKeepChangingTheList)
{
    // To an instance that loses every handover of the settings file's lock, other instances
    // starring one after another look like one holder that keeps the lock while the list keeps
    // changing: longer in all than the bound, each change well within it. Here that is a real
    // second process, holding the lock that long and writing a star every 100 ms.
    const auto kit = writeText (inBank ("Kit.VORNPreset"), "x");
    storeList ("Other.VORNPreset");
    const auto holdMs = FileLock::defaultTimeoutMs + 1000;

    int held[2];
    ASSERT_EQ (::pipe (held), 0);
    const pid_t pid = ::fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        ::close (held[0]);
        const FileLock lock (globalSettingsLockFile (Platform::resolveLinks (globalSettingsFile())));
        if (! lock.isLocked() || ::write (held[1], "x", 1) != 1)
            ::_exit (1);

        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) holdMs;
        for (int i = 0; (int) (until - juce::Time::getMillisecondCounter()) > 0; ++i)
        {
            auto list = loadFavourites();
            list.add ("Row " + juce::String (i) + ".VORNPreset");
            if (! replaceStoredList (list))
                ::_exit (1);
            juce::Thread::sleep (100);
        }
        ::_exit (0);
    }

    ::close (held[1]);
    char byte = 0;
    ASSERT_EQ (::read (held[0], &byte, 1), 1) << "the other process holds the lock";
    ::close (held[0]);

    const auto before = juce::Time::getMillisecondCounter();
    juce::String error;
    const bool starred = toggleFavourite (kit, error);
    const auto waited = juce::Time::getMillisecondCounter() - before;

    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    EXPECT_TRUE (starred);
    EXPECT_EQ (error, "");
    EXPECT_GE (waited, (juce::uint32) FileLock::defaultTimeoutMs) << "the lock stayed taken longer than the bound";

    // Every star is kept: the other process's, written while this one waited, and this one's,
    // applied to the list as it was when the lock came free.
    const auto list = loadFavourites();
    int rows = 0;
    while (list.contains ("Row " + juce::String (rows) + ".VORNPreset"))
        ++rows;
    EXPECT_GE (rows, 2);
    EXPECT_EQ (list.size(), rows + 2);
    EXPECT_EQ (list[0], "Other.VORNPreset");
    EXPECT_EQ (list[list.size() - 1], "Kit.VORNPreset");
}

namespace
{
    std::atomic<juce::uint32> fakeNow { 1000 };

    /** While set (and until rewritesEnd), the clock rewrites this file whenever it is read, as
        an instance would that holds the lock and never stops changing the file. */
    std::string rewrittenFile;
    std::atomic<juce::uint32> rewritesEnd { 0 };

    /** A clock that moves on by 100 ms whenever it is read. */
    juce::uint32 racingClock()
    {
        const auto now = fakeNow += 100;
        if (! rewrittenFile.empty() && (int) (rewritesEnd.load() - now) > 0)
        {
            timespec times[2] {};
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = (time_t) (now / 1000);
            times[1].tv_nsec = (long) (now % 1000) * 1000000;
            ::utimensat (AT_FDCWD, rewrittenFile.c_str(), times, 0);
        }
        return now;
    }
}

TEST_F (Favourites, AnInstanceHoldingTheLockMakesAStarFailInBoundedTime)
{
    // Another instance holds the settings file's lock and never lets go: one that changes
    // nothing is given up on after the bound; one that keeps changing the file, only after
    // the longest wait in all.
    struct Case
    {
        bool holderKeepsChangingTheFile;
        int waitMs;
    };

    for (const auto& c : { Case { false, FileLock::defaultTimeoutMs }, Case { true, FileLock::longestWaitMs } })
    {
        SCOPED_TRACE (c.holderKeepsChangingTheFile ? "changing" : "idle");
        const auto kit = writeText (inBank ("Kit.VORNPreset"), "x");
        storeList ("Other.VORNPreset");

        const auto settings = Platform::resolveLinks (globalSettingsFile());
        const FileLock held (globalSettingsLockFile (settings));
        ASSERT_TRUE (held.isLocked());

        const auto before = fakeNow.load();
        if (c.holderKeepsChangingTheFile)
        {
            // Without a limit in all the wait would last as long as the changes: they stop
            // long after it, so that such a wait ends and fails here rather than hanging.
            rewrittenFile = settings.getFullPathName().toStdString();
            rewritesEnd = before + 3 * FileLock::longestWaitMs;
        }

        MillisecondClock::setSourceForTesting (racingClock);
        juce::String error;
        const bool starred = toggleFavourite (kit, error);
        const auto waited = fakeNow.load() - before;
        MillisecondClock::setSourceForTesting (nullptr);
        rewrittenFile.clear();

        EXPECT_FALSE (starred);
        EXPECT_EQ (error, favouritesNotSavedMessage (FileLock::busyReason));
        EXPECT_GE (waited, (juce::uint32) c.waitMs);
        EXPECT_LE (waited, (juce::uint32) c.waitMs + 300);
        EXPECT_EQ (storedList(), "Other.VORNPreset") << "nothing was written";
    }
}
