// A job that changes the disk, waited for with a bound: whether it may still change anything
// once its caller stops waiting is decided in one step. A job that had not begun by then never
// changes the disk afterwards; one that had begun goes on, and its answer arrives later. The
// jobs here make real folders; where they block, they wait for an event, as a call into a hung
// mount waits for the mount.

#include "platform/DiskWrite.h"
#include "platform/Platform.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vorn;

namespace
{
    // Short: only jobs that are meant to outlast it ever wait this long.
    constexpr int boundMs = 50;
    constexpr int releaseMs = 20000;

    /** What a late answer left, and when it came. */
    struct LateAnswer
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> value { false };

        std::function<void (bool)> receiver()
        {
            return [this] (bool answer)
            {
                value.store (answer);
                ++calls;
            };
        }
    };
}

using DiskWriteTest = StoreTest;

TEST_F (DiskWriteTest, AJobChangesTheDiskOnlyWhenItBeganBeforeItsCallerGaveUp)
{
    struct Case
    {
        const char* what;
        bool holdBeforeFirstChange;   // where the job waits for the release
        bool holdAfterFirstChange;
        DiskWrite<bool>::Wait wait;
        bool firstMade, secondMade;   // once released
    };

    using Wait = DiskWrite<bool>::Wait;
    const Case cases[] = {
        { "a job that ends in time", false, false, Wait::answered, true, true },
        { "a job held before its first change", true, false, Wait::givenUp, false, false },
        { "a job held after its first change", false, true, Wait::underWay, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto first = root().getChildFile ("First");
        const auto second = root().getChildFile ("Second");
        first.deleteRecursively();
        second.deleteRecursively();

        auto released = std::make_shared<juce::WaitableEvent> (true);
        if (! c.holdBeforeFirstChange && ! c.holdAfterFirstChange)
            released->signal();

        LateAnswer late;
        {
            DiskWorker worker;
            DiskWrite<bool> write ([first, second, released, before = c.holdBeforeFirstChange]
            {
                if (before)
                    released->wait (releaseMs);
                const bool made = Platform::createFolderNoReplace (first) == Platform::CreateResult::created;
                released->wait (releaseMs);
                return made && Platform::createFolderNoReplace (second) == Platform::CreateResult::created;
            }, late.receiver());

            EXPECT_EQ (write.run (worker, boundMs), c.wait);
            if (c.wait == Wait::answered)
            {
                EXPECT_TRUE (write.answer());
            }

            released->signal();
        }

        // A worker left in its job ends by itself once the job and its answer are done.
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (releaseMs));
        EXPECT_EQ (late.calls.load(), c.wait == Wait::underWay ? 1 : 0) << "only an answer still owed arrives late";
        if (c.wait == Wait::underWay)
        {
            EXPECT_TRUE (late.value.load()) << "the answer of the job that went on";
        }

        EXPECT_EQ (first.isDirectory(), c.firstMade);
        EXPECT_EQ (second.isDirectory(), c.secondMade);
    }
}

TEST_F (DiskWriteTest, AJobBehindAStuckOneNeverRunsAndChangesNothing)
{
    const auto folder = root().getChildFile ("Behind");
    auto released = std::make_shared<juce::WaitableEvent> (true);
    auto ran = std::make_shared<std::atomic<bool>> (false);
    LateAnswer late;
    {
        DiskWorker worker;
        EXPECT_FALSE (worker.call<bool> ([released] { return released->wait (releaseMs); }, boundMs).has_value());

        DiskWrite<bool> write ([folder, ran]
        {
            ran->store (true);
            return Platform::createFolderNoReplace (folder) == Platform::CreateResult::created;
        }, late.receiver());

        EXPECT_EQ (write.run (worker, releaseMs), DiskWrite<bool>::Wait::givenUp) << "gives up at once behind the stuck call";
        released->signal();
    }

    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (releaseMs));
    EXPECT_FALSE (ran->load());
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (late.calls.load(), 0);
}

TEST (CommitGate, AJobAndItsCallerNeverBothWin)
{
    // Each round, one thread begins a change while the other gives up: exactly one of them
    // wins, whatever the order.
    for (int round = 0; round < 200; ++round)
    {
        CommitGate gate;
        std::atomic<int> ready { 0 };
        bool changed = false, gaveUp = false;

        std::thread job ([&]
        {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            changed = gate.beginChange();
        });

        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        gaveUp = gate.giveUp();
        job.join();

        ASSERT_NE (changed, gaveUp) << "round " << round;
        EXPECT_EQ (gate.beginChange(), changed) << "the first decision stands";
        EXPECT_EQ (gate.giveUp(), gaveUp);
    }
}

TEST (CommitGate, OnlyTheGateInChargeOfThisThreadDecides)
{
    CommitGate given;
    ASSERT_TRUE (given.giveUp());

    EXPECT_TRUE (CommitGate::mayChangeDisk()) << "no gate in charge";
    {
        const CommitGate::Scope scope (given);
        EXPECT_FALSE (CommitGate::mayChangeDisk());

        std::atomic<bool> elsewhere { false };
        std::thread other ([&] { elsewhere = CommitGate::mayChangeDisk(); });
        other.join();
        EXPECT_TRUE (elsewhere.load()) << "another thread's changes are not this gate's";

        CommitGate open;
        {
            const CommitGate::Scope inner (open);
            EXPECT_TRUE (CommitGate::mayChangeDisk());
        }
        EXPECT_FALSE (CommitGate::mayChangeDisk()) << "the outer gate is in charge again";
    }
    EXPECT_TRUE (CommitGate::mayChangeDisk());
}
