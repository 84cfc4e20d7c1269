// The loaded preset may lie in a folder on a network or FUSE mount that stops answering. A
// host that restores its project, or the editor that marks a preset as loaded, must then get
// its call back within the disk worker's bound, with the preset kept as it was named, and
// whoever else waits for the session's lock meanwhile must not be held. Every query of the
// folder blocks the thread that makes it (HungMount); the message thread must not ask it at all.

#include "core/ParamIDs.h"
#include "platform/Platform.h"
#include "presets/SavePlanning.h"
#include "presets/StoreFixture.h"
#include "support/HungMount.h"
#include "support/StateContainer.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using namespace vorn;

namespace
{
    const juce::String savedChanged { "Changed on disk since you loaded it" };
    const juce::String savedGone { "The loaded preset's file is gone" };

    /** A host state with Output at -1 dB that names a loaded preset by key and stored time. */
    juce::MemoryBlock stateNaming (const juce::String& name, const juce::String& key, juce::int64 storedMs)
    {
        const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VORN vorn_loadedname=\"" + name + "\" vorn_loadedpath=\""
                         + key + "\" vorn_loadedmtime=\"" + juce::String (storedMs) + "\"><PARAM id=\"" + ParamIDs::output
                         + "\" value=\"-1\"/></VORN>";
        return StateContainer::wrap (xml.toStdString());
    }

    /** What a SAVE under the loaded name would be told: empty when it may go ahead. */
    juce::String saveRefusal (PluginProcessor& p)
    {
        juce::File file;
        juce::int64 mtimeMs = 0;
        juce::String name;
        Platform::FileIdentity identity;
        p.getLoadedPreset (file, mtimeMs, name, identity);
        return PresetStore::planSave (file, mtimeMs, {}, false, name, identity).error;
    }

    /** An instance, then the folder armed; the instance goes before the folder lets go. */
    struct ArmedRig
    {
        explicit ArmedRig (const juce::File& folder) : hung (folder) { hung.arm(); }

        HungMount hung;
        TestHost host;
    };

    bool waitFor (const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            std::this_thread::yield();
        return done();
    }

    /** What the call does to the processor, and what it must leave behind. */
    struct HungCase
    {
        const char* what;
        juce::String onDisk;                                  // the preset's name in Hung, or none
        std::function<void (TestHost&, juce::int64 fileMs)> call;
        juce::int64 expectedMs;                               // -1: the file's own time
        juce::String saveRefusalStart;                        // empty: SAVE goes ahead
    };

    std::vector<HungCase> hungCases (const juce::File& deep)
    {
        const auto restoreWithTime = [] (juce::int64 offsetMs)
        {
            return [offsetMs] (TestHost& host, juce::int64 fileMs)
            {
                host.restoreState (stateNaming ("Deep", "Hung/Deep.VORNPreset", fileMs + offsetMs));
            };
        };

        return {
            { "a restore naming the preset as it is on disk", "Deep.VORNPreset", restoreWithTime (0), -1, {} },
            { "a restore naming a preset changed since the project was saved", "Deep.VORNPreset", restoreWithTime (-5000),
              1700000000000 - 5000, savedChanged },
            { "a restore naming a preset renamed in letter case", "DEEP.VORNPreset", restoreWithTime (0), -1, savedChanged },
            { "a restore naming a deleted preset", {}, restoreWithTime (1700000000000), 1700000000000, savedGone },
            { "marking a preset as loaded", "Deep.VORNPreset",
              [deep] (TestHost& host, juce::int64) { host.processor().setLoadedPreset (deep, "Deep"); },
              PresetSession::unreadTimeMs, savedChanged },
        };
    }
}

class SessionHungFolder : public StoreTest
{
protected:
    /** A fresh bank holding Hung/<onDisk> (nothing when onDisk is empty); its time. */
    juce::int64 freshBankWith (const juce::String& onDisk)
    {
        wipeHome();
        EXPECT_TRUE (root().createDirectory().wasOk());
        EXPECT_TRUE (inBank ("Hung").createDirectory().wasOk());
        if (onDisk.isEmpty())
            return 0;

        const auto file = writeText (inBank ("Hung/" + onDisk), "x");
        setWriteTimeMs (file, 1700000000000);
        return 1700000000000;
    }

    /** Runs check for every case, each in a fresh bank with its own instance and the folder
        armed. */
    void forEachCase (const std::function<void (const HungCase&, ArmedRig&, juce::int64 fileMs)>& check)
    {
        for (const auto& c : hungCases (deep))
        {
            SCOPED_TRACE (c.what);
            const auto fileMs = freshBankWith (c.onDisk);
            ArmedRig rig (inBank ("Hung"));
            check (c, rig, fileMs);
        }
    }

    const juce::File deep = inBank ("Hung/Deep.VORNPreset");
};

TEST_F (SessionHungFolder, TheMessageThreadGetsItsCallBackAndKeepsThePresetAsNamed)
{
    forEachCase ([this] (const HungCase& c, ArmedRig& rig, juce::int64 fileMs)
    {
        auto& hung = rig.hung;
        auto& host = rig.host;
        auto& p = host.processor();
        const int generation = p.getStateGeneration();

        c.call (host, fileMs);

        EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
        EXPECT_GE (hung.insideNow(), 1) << "the call returned while the folder still held the worker";

        EXPECT_EQ (p.getLoadedName(), "Deep");
        EXPECT_EQ (p.getLoadedFile(), deep) << "the preset the call named, not called missing";
        EXPECT_EQ (p.getMissingLoadedPath(), juce::File());
        EXPECT_EQ (p.getLoadedMtimeMs(), c.expectedMs < 0 ? fileMs : c.expectedMs);
        if (c.expectedMs != PresetSession::unreadTimeMs)
        {
            EXPECT_EQ (p.getStateGeneration(), generation + 1);
            EXPECT_EQ (p.getValueTreeState().getRawParameterValue (ParamIDs::output)->load(), -1.0f) << "the state's values";
        }

        hung.release();
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
        const auto refusal = saveRefusal (p);
        EXPECT_TRUE (c.saveRefusalStart.isEmpty() ? refusal.isEmpty() : refusal.startsWith (c.saveRefusalStart)) << refusal;

        // The project saved now and opened later, the preset still there, tells a SAVE the same.
        if (c.onDisk.isNotEmpty())
        {
            TestHost reopened;
            reopened.restoreState (host.saveState());
            EXPECT_EQ (saveRefusal (reopened.processor()), refusal);
        }
    });
}

TEST_F (SessionHungFolder, CallsOnAHostThreadLeaveTheLockFreeWhileTheFolderHangs)
{
    forEachCase ([this] (const HungCase& c, ArmedRig& rig, juce::int64 fileMs)
    {
        auto& hung = rig.hung;
        auto& host = rig.host;
        auto& p = host.processor();

        std::atomic<bool> returned { false };
        std::thread hostThread ([&] { c.call (host, fileMs); returned = true; });

        // While the folder holds a thread, the session's locked calls answer at once.
        const bool asked = waitFor ([&] { return hung.enteredSoFar() >= 1; });
        EXPECT_TRUE (asked) << "the call never asked the folder";
        if (asked)
        {
            juce::ignoreUnused (p.getLoadedName(), p.getBaseline(), p.lacksWindowWidth(), p.getMissingLoadedPath());
            EXPECT_GE (hung.insideNow(), 1) << "the locked calls waited for the hung folder";
        }

        EXPECT_TRUE (waitFor ([&] { return returned.load(); }));
        EXPECT_GE (hung.insideNow(), 1) << "the host thread's call waited for the hung folder";
        hung.release();
        hostThread.join();

        EXPECT_EQ (p.getLoadedFile(), deep);
        EXPECT_EQ (p.getLoadedName(), "Deep");

        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
        EXPECT_TRUE (saveRefusal (p).startsWith (c.saveRefusalStart)) << saveRefusal (p);
    });
}

TEST_F (SessionHungFolder, TheEditorsOwnWriteOfTheDefaultAsksTheDiskWithABound)
{
    TestHost host;
    auto& p = host.processor();
    const auto defaultFile = PresetStore::defaultPresetFile();
    p.setLoadedPreset (defaultFile, "Default");
    ASSERT_FALSE (PresetStore::changedOnDisk (defaultFile, p.getLoadedMtimeMs()));

    HungMount hung (root());
    hung.arm();

    // Before the write: without an answer the Default does not count as unchanged, so the
    // write's new time is not taken as the loaded one.
    EXPECT_EQ (p.unchangedLoadedDefault(), juce::File());
    EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
    EXPECT_GE (hung.insideNow(), 1) << "the check returned while the folder still held the worker";

    // After it: without an answer nothing is known of the version on disk.
    p.takeOwnWrite (defaultFile);
    EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
    EXPECT_EQ (p.getLoadedFile(), defaultFile);
    EXPECT_EQ (p.getLoadedMtimeMs(), PresetSession::unreadTimeMs);

    hung.release();
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
    EXPECT_TRUE (saveRefusal (p).startsWith (savedChanged)) << saveRefusal (p);
}
