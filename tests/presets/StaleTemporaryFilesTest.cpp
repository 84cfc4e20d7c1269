#include "presets/StaleTemporaryFiles.h"

#include "core/ParamIDs.h"
#include "platform/OpenedFolder.h"
#include "presets/PresetFile.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"
#include "support/HungFuseMount.h"
#include "support/MountNamespace.h"
#include "support/NestedFolders.h"
#include "support/Sandbox.h"
#include "support/UnfinishedWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace
{
    constexpr juce::int64 hourMs = 60 * 60 * 1000;

    class StaleTemporaryFiles : public StoreTest
    {
    protected:
        static juce::File settings() { return PresetStore::globalSettingsFile(); }

        /** Makes a file an hour and a minute old. */
        static void age (const juce::File& f)
        {
            setWriteTimeMs (f, juce::Time::currentTimeMillis() - hourMs - 60000);
        }

        /** The files in folder whose names hold "_temp", found by listing it after a write. */
        static juce::Array<juce::File> leftIn (const juce::File& folder)
        {
            return folder.findChildFiles (juce::File::findFiles, false, "*_temp*", juce::File::FollowSymlinks::no);
        }

        /** What a preset save of target leaves beside it when its process ends inside the write. */
        static juce::File leftBySave (const juce::File& target)
        {
            EXPECT_TRUE (target.getParentDirectory().createDirectory().wasOk());
            juce::XmlElement xml (ParamIDs::treeType);
            xml.setAttribute ("fmt", 1);
            xml.setAttribute ("note", juce::String::repeatedString ("x", 200));

            EXPECT_TRUE (TestSupport::unfinishedWrite ([&] { PresetStore::writeXmlFile (target, xml); }));
            const auto left = leftIn (target.getParentDirectory());
            EXPECT_EQ (left.size(), 1) << target.getFullPathName();
            return left.isEmpty() ? juce::File() : left.getFirst();
        }

        /** What the writer leaves under name in folder (below base) when it is cut short. */
        static juce::File leftUnder (const juce::File& base, const juce::File& folder, const juce::String& name)
        {
            EXPECT_TRUE (folder.createDirectory().wasOk());
            const std::string data (4096, 'x');
            EXPECT_TRUE (TestSupport::unfinishedWrite ([&]
            {
                Platform::OpenedFolder (base, folder).writeCompleteFile (name, {}, data.data(), data.size());
            }));
            return folder.getChildFile (name);
        }
    };
}

TEST_F (StaleTemporaryFiles, UsersFilesWithTemporaryNamesStay)
{
    const auto beside = settings().getParentDirectory();
    ASSERT_TRUE (inBank ("Deep").createDirectory().wasOk());
    const TestSupport::NestedFolders nested (inBank ("Deep"), 40, "");

    // Presets copied in from elsewhere, named as our temporary files are named.
    const juce::Array<juce::File> files {
        writeText (inBank ("Lead_temp2.VORNPreset"), "lead"),
        writeText (inBank ("My Song_temp12.VORNPreset"), "song"),
        writeText (inBank ("Drums/Snare_tempface.VORNPreset"), "snare"),
        writeText (inBank ("Locked_temp3.VORNPreset"), "locked"),
        writeText (nested.at (40).getChildFile ("Far Down_temp4.VORNPreset"), "41 folders deep"),
        writeText (inBank ("Theirs_temp5.VORNPreset"), "another user's"),
        writeText (inBank ("Twice_temp6.VORNPreset"), "linked twice"),
        writeText (beside.getChildFile ("Vorn_Globals_temp1.settings"), "beside the settings"),
    };

    setMode (inBank ("Locked_temp3.VORNPreset"), 0444);
    ASSERT_EQ (::link (inBank ("Twice_temp6.VORNPreset").getFullPathName().toRawUTF8(),
                       inBank ("Twice.VORNPreset").getFullPathName().toRawUTF8()), 0);
    if (::geteuid() == 0)
    {
        ASSERT_EQ (::chown (inBank ("Theirs_temp5.VORNPreset").getFullPathName().toRawUTF8(), 65534, 65534), 0);
    }

    for (const auto& f : files)
        age (f);

    TestSupport::Sandbox sandbox;
    sandbox.add ("bank/", root());
    sandbox.add ("settings/", beside);
    const auto before = sandbox.take();

    EXPECT_EQ (PresetStore::removeStaleTemporaryFiles (root(), settings(), juce::Time::currentTimeMillis()), 0);

    const auto diff = TestSupport::Sandbox::compare (before, sandbox.take());
    EXPECT_TRUE (diff.removed.isEmpty() && diff.changed.isEmpty() && diff.added.isEmpty()) << diff.describe();
}

TEST_F (StaleTemporaryFiles, OnlyWhatOurOwnWritesLeftGoesOnceAnHourOld)
{
    const auto beside = settings().getParentDirectory();
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("elsewhere");

    // Saves and a settings change whose processes ended inside the write.
    const juce::Array<juce::File> ours {
        leftBySave (inBank ("Pad.VORNPreset")),
        leftBySave (inBank ("Drums/Kit.VORNPreset")),
        leftBySave (inBank ("Drums/Deep/Kit.VORNPreset")),
        [&]
        {
            EXPECT_TRUE (TestSupport::unfinishedWrite ([] { PresetStore::writeGlobalSetting ("k", "v"); }));
            const auto left = leftIn (beside);
            EXPECT_EQ (left.size(), 1);
            return left.isEmpty() ? juce::File() : left.getFirst();
        }(),
    };

    // Cut short too, but named as no write of a preset or of the settings names its file, or
    // too recent, or reached only through a link.
    const juce::Array<juce::File> kept {
        leftBySave (inBank ("Fresh/Kit.VORNPreset")),
        leftUnder (root(), root(), "Pad_temp3FA9.VORNPreset"),          // upper-case digits
        leftUnder (root(), root(), "Pad_temp123456789.VORNPreset"),     // nine digits
        leftUnder (root(), root(), "Pad_temp12.vornpreset"),            // another spelling of the extension
        leftUnder (root(), root(), "Pad_temp12.txt"),
        leftUnder (root(), root(), "_temp12.VORNPreset"),               // no name before the marker
        leftUnder (root(), root(), "Pad.VORNPreset"),
        leftUnder (beside, beside, "Other_temp9a.settings"),
        leftUnder (beside, beside, "Vorn_Globals_temp9a.xml"),
        leftUnder (elsewhere, elsewhere, "Far_temp1.VORNPreset"),
    };
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Shared").getFullPathName().toRawUTF8()), 0);

    for (const auto& f : ours)
        age (f);
    for (int i = 1; i < kept.size(); ++i)
        age (kept[i]);

    EXPECT_EQ (PresetStore::removeStaleTemporaryFiles (root(), settings(), juce::Time::currentTimeMillis()), ours.size());

    for (const auto& f : ours)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();
    for (const auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
}

TEST_F (StaleTemporaryFiles, ADeepBankIsTidiedOnlyDownToTheDepthLimitOneLevelAtATime)
{
    constexpr int levels = 1500;
    const TestSupport::NestedFolders nested (root(), levels);
    ASSERT_TRUE (nested.isComplete());

    // Left by saves 32 folders down (as deep as the bank's walks go) and 33.
    const auto within = leftUnder (root(), nested.at (32), "Kit_temp1.VORNPreset");
    const auto below = leftUnder (root(), nested.at (33), "Kit_temp1.VORNPreset");
    age (within);
    age (below);

    int asks = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (PresetStore::removeStaleTemporaryFiles (root(), settings(), juce::Time::currentTimeMillis(),
                                                       [&] { ++asks; return false; }), 1);
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_FALSE (within.exists());
    EXPECT_TRUE (below.existsAsFile());

    // Two entries a level and a step back up for each of the 33 folders it lists, plus the
    // settings folder: nothing of the 1,467 levels below.
    EXPECT_LT (asks, 150);
    std::cout << "tidied a bank " << levels << " folders deep in " << juce::String (tookMs, 1) << " ms, "
              << asks << " looks\n";
}

TEST_F (StaleTemporaryFiles, AStopRequestFromAnotherThreadEndsTheTidyUpAtTheNextEntry)
{
    // Enough entries for the tidy-up to take a while, each one looked at closely (an old file
    // named as ours are).
    constexpr int folders = 20, perFolder = 100;
    for (int f = 0; f < folders; ++f)
        for (int p = 0; p < perFolder; ++p)
            age (writeText (inBank ("Kit " + juce::String (f) + "/P" + juce::String (p) + "_temp1.VORNPreset"), "p"));

    // The request comes from another thread while the tidy-up runs; a run that ends before it
    // lands shows nothing, so it runs again.
    double worstMs = 0;
    int stoppedRuns = 0;
    for (int run = 0; run < 20 && stoppedRuns < 5; ++run)
    {
        std::atomic<bool> stop { false }, stopSeen { false };
        std::atomic<int> asks { 0 }, asksAtRequest { 0 };
        std::atomic<double> requestedAt { 0 };
        juce::WaitableEvent underWay;

        std::thread requester ([&]
        {
            underWay.wait (10000);
            requestedAt = juce::Time::getMillisecondCounterHiRes();
            stop = true;
            asksAtRequest = asks.load();
        });

        PresetStore::removeStaleTemporaryFiles (root(), settings(), juce::Time::currentTimeMillis(), [&]
        {
            if (++asks == 100)
                underWay.signal();
            stopSeen = stop.load();
            return stopSeen.load();
        });
        const auto returnedAt = juce::Time::getMillisecondCounterHiRes();
        underWay.signal();
        requester.join();

        if (! stopSeen)
            continue;

        ++stoppedRuns;
        worstMs = juce::jmax (worstMs, returnedAt - requestedAt.load());

        // The first look after the request ends it.
        EXPECT_LE (asks.load() - asksAtRequest.load(), 1);
    }

    ASSERT_GT (stoppedRuns, 0) << "no run was still going when the request came";
    std::cout << stoppedRuns << " tidy-ups stopped, the slowest " << juce::String (worstMs, 3)
              << " ms after the request\n";
    EXPECT_LT (worstMs, 1000.0);
}

TEST_F (StaleTemporaryFiles, AMountInsideTheBankIsNeverEnteredNorAsked)
{
    const auto outside = TestSupport::isolatedHome().getChildFile ("outside");
    for (const auto* name : { "Tmpfs", "Bound", "Hung" })
        ASSERT_TRUE (inBank (name).createDirectory().wasOk());

    const auto outcome = TestSupport::MountNamespace::run ([&] (int report)
    {
        const auto say = [report] (const std::string& text) { TestSupport::MountNamespace::say (report, text); };

        // Another file system, and a bind mount of a folder outside the bank on the bank's own
        // disk: each holds what a cut-short save left.
        if (::mount ("tmpfs", inBank ("Tmpfs").getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") != 0
            || ! leftUnder (outside, outside, "Bound_temp1.VORNPreset").existsAsFile()
            || ::mount (outside.getFullPathName().toRawUTF8(), inBank ("Bound").getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
        {
            say ("could not mount: " + std::string (std::strerror (errno)));
            return false;
        }

        const juce::Array<juce::File> mounted { leftUnder (inBank ("Tmpfs"), inBank ("Tmpfs"), "Tmpfs_temp1.VORNPreset"),
                                                inBank ("Bound/Bound_temp1.VORNPreset") };
        const auto onTheBanksOwn = leftUnder (root(), root(), "Pad_temp1.VORNPreset");
        for (const auto& f : mounted)
            age (f);
        age (onTheBanksOwn);

        // A file system that never answers, mounted last.
        TestSupport::HungFuseMount fuse;
        if (const auto why = fuse.mount (inBank ("Hung")); ! why.empty())
        {
            say (why);
            return false;
        }

        say ("tidy-up started; ");
        const int removed = PresetStore::removeStaleTemporaryFiles (root(), settings(), juce::Time::currentTimeMillis());
        say ("removed " + std::to_string (removed) + (onTheBanksOwn.exists() ? ", the bank's own kept" : "")
             + (mounted[0].existsAsFile() ? "" : ", the tmpfs's removed") + (mounted[1].existsAsFile() ? "" : ", the bound one's removed")
             + ", requests to the hung mount: " + std::to_string (fuse.requestsSince()));

        // The mount is a hung one indeed: a plain look at it asks it, and waits.
        std::thread plain ([&] { struct stat st; ::stat (inBank ("Hung").getFullPathName().toRawUTF8(), &st); });
        plain.detach();
        say (fuse.requestsSince (10000) > 0 ? "; a plain stat waits on it" : "; a plain stat did not ask it");
        return true;
    }, 30000);

    if (! outcome.made)
        GTEST_SKIP() << "no mount namespace here (needs root): the mounts inside the bank were not tried";

    ASSERT_TRUE (outcome.finished) << "held by a mount inside the bank: " << outcome.text;
    ASSERT_TRUE (outcome.ok) << outcome.text;
    EXPECT_EQ (outcome.text, "tidy-up started; removed 1, requests to the hung mount: 0; a plain stat waits on it");
}

TEST_F (StaleTemporaryFiles, TheNameIsTheOneAWriteGivesItsTemporaryFile)
{
    EXPECT_TRUE (PresetStore::isTemporaryNameFor ("Warm Pad_temp3fa9c01b.VORNPreset", ".VORNPreset"));
    EXPECT_TRUE (PresetStore::isTemporaryNameFor ("Vorn_Globals_tempa.settings", ".settings", "Vorn_Globals"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Vorn_Globals_tempa.settings", ".settings", "Vorn"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_temp.VORNPreset", ".VORNPreset"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_TEMP1.VORNPreset", ".VORNPreset"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_temp1.VORNPreset", ""));
}
