// When the last instance goes, a host may close the module at once: every thread of the plug-in
// is asked to stop and joined first, within a bound. A job that checks its stop request between
// steps ends; a thread held in a call of the system (HungMount stands for a hung network or FUSE
// mount) cannot, and the module is then kept loaded for it instead. The next instance starts its
// threads afresh.

#include "platform/DiskWorker.h"
#include "platform/Platform.h"
#include "platform/RegisteredThread.h"
#include "platform/ThreadRegistry.h"
#include "plugin/InstanceCount.h"
#include "presets/BankFolders.h"
#include "presets/FingerprintThread.h"
#include "presets/StoreFixture.h"
#include "support/HungMount.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vorn;

namespace
{
    constexpr int giveUpMs = 50;

    /** Threads of this process whose name the system shows as one of ours. */
    int threadsOfOurs()
    {
        int count = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = task.getChildFile ("comm").loadFileAsString().trim();
            if (name.startsWith ("Vorn "))
                ++count;
        }
        return count;
    }

    /** A job as long as a walk of a huge bank: it looks at its stop request between steps. */
    std::function<bool()> longJob (std::atomic<bool>& started, std::atomic<bool>& stoppedEarly)
    {
        return [&started, &stoppedEarly]
        {
            started.store (true);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) HungMount::holdMs;
            while (juce::Time::getMillisecondCounter() < end)
            {
                if (RegisteredThread::stopRequested())
                {
                    stoppedEarly.store (true);
                    return false;
                }
                juce::Thread::sleep (1);
            }
            return true;
        };
    }

    /** Builds the only instance and frees it: the teardown of the last instance. */
    InstanceCount::Teardown lastInstanceComesAndGoes()
    {
        EXPECT_EQ (InstanceCount::getLive(), 0);
        {
            TestHost host;
            EXPECT_EQ (InstanceCount::getLive(), 1);
        }
        EXPECT_EQ (InstanceCount::getLive(), 0);
        return InstanceCount::getLastTeardown();
    }
}

using LastInstanceTeardown = StoreTest;

TEST_F (LastInstanceTeardown, StopsAJobThatRunsAndAnIdleWorkerAndNextInstancesStartAfresh)
{
    const bool pinnedBefore = ThreadRegistry::wasModulePinned();

    // An idle worker that outlives the instance (a program's own), and a long job that was given
    // up on and left running.
    DiskWorker idle;
    ASSERT_EQ (idle.call<int> ([] { return 1; }), std::optional<int> (1));

    std::atomic<bool> started { false }, stoppedEarly { false };
    {
        DiskWorker left;
        EXPECT_FALSE (left.call<bool> (longJob (started, stoppedEarly), giveUpMs).has_value());
    }
    ASSERT_TRUE (started.load());
    ASSERT_EQ (DiskWorker::getLingering(), 1);
    ASSERT_GE (threadsOfOurs(), 2);

    const auto teardown = lastInstanceComesAndGoes();

    EXPECT_TRUE (stoppedEarly.load()) << "the job was not asked to stop";
    EXPECT_EQ (teardown.threadsLeft, 0);
    EXPECT_LT (teardown.ms, (double) ThreadRegistry::stopWaitMs) << "a job that checks its stop request ends at once";
    EXPECT_EQ (ThreadRegistry::getRunning(), 0);
    EXPECT_EQ (DiskWorker::getLingering(), 0);
    EXPECT_EQ (threadsOfOurs(), 0) << "a thread of the plug-in outlived its last instance";
    EXPECT_EQ (ThreadRegistry::wasModulePinned(), pinnedBefore) << "kept loaded although every thread ended";

    // The worker that was stopped while idle answers again from a fresh thread, and a new
    // instance writes its missing Default as the first one did.
    EXPECT_EQ (idle.call<int> ([] { return 2; }), std::optional<int> (2));
    ASSERT_TRUE (PresetStore::defaultPresetFile().deleteFile());
    {
        TestHost host;
        EXPECT_TRUE (PresetStore::defaultPresetFile().existsAsFile());
    }
}

TEST_F (LastInstanceTeardown, AThreadHeldInTheSystemIsWaitedForWithTheBoundAndKeepsTheModuleLoaded)
{
    const auto hungFolder = inBank ("Mounted");
    ASSERT_TRUE (hungFolder.createDirectory().wasOk());

    struct Case
    {
        const char* what;
        int threadsHeld;    // the held thread, and the one waiting for it to free it
    };

    const Case cases[] = { { "a disk job given up on", 1 }, { "a bank pass handed to letRunOut", 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HungMount hung (hungFolder);
        hung.arm();

        if (c.threadsHeld == 1)
        {
            DiskWorker worker;
            EXPECT_FALSE (worker.call<bool> ([hungFolder] { return Platform::isFolder (hungFolder); },
                                             giveUpMs).has_value());
        }
        else
        {
            // The pass walks the bank and is held in the mounted folder.
            auto pass = std::make_shared<FingerprintThread>();
            pass->prepare (juce::WeakReference<FingerprintThread::Receiver>(), nullptr, {});
            ASSERT_TRUE (pass->startThread());
            while (hung.insideNow() == 0)
                juce::Thread::sleep (1);
            FingerprintThread::letRunOut (std::move (pass));
        }

        ASSERT_EQ (hung.insideNow(), 1);
        ASSERT_EQ (ThreadRegistry::getRunning(), c.threadsHeld);

        const auto teardown = lastInstanceComesAndGoes();

        EXPECT_EQ (teardown.threadsLeft, c.threadsHeld);
        EXPECT_GE (teardown.ms, (double) ThreadRegistry::stopWaitMs - 1.0) << "gave up before the bound";
        EXPECT_LT (teardown.ms, (double) ThreadRegistry::stopWaitMs + 1000.0) << "waited past the bound";
        EXPECT_EQ (threadsOfOurs(), c.threadsHeld) << "only the held thread may be left";
        EXPECT_TRUE (ThreadRegistry::wasModulePinned()) << "a thread of the plug-in may run on after the host's dlclose";

        // Once the mount answers, the held thread ends by itself.
        hung.release();
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
        ASSERT_TRUE (FingerprintThread::waitUntilNoneLinger (HungMount::holdMs));
        EXPECT_EQ (ThreadRegistry::stopAll(), 0);
        EXPECT_EQ (threadsOfOurs(), 0);
    }
}
