// The worker that makes file-system calls for the message thread: a call that does not end in
// time is given up on and never waited for again, not even by the worker's destruction. The
// blocked call is a job waiting for an event, as a call into a hung mount waits for the mount.

#include "platform/DiskWorker.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vorn;

namespace
{
    // Short: only calls that are meant to be given up on ever wait this long.
    constexpr int giveUpMs = 50;
    constexpr int releaseMs = 20000;

    struct Blocker
    {
        juce::WaitableEvent released { true };
        std::atomic<int> started { 0 };
        std::atomic<int> ended { 0 };

        std::function<int()> job()
        {
            return [this]
            {
                ++started;
                released.wait (releaseMs);
                ++ended;
                return 7;
            };
        }
    };
}

TEST (DiskWorker, AnswersACallThatEndsInTime)
{
    DiskWorker worker;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (worker.call<int> ([i] { return i * 2; }), std::optional<int> (i * 2));

    EXPECT_FALSE (worker.isStuck());
    EXPECT_EQ (worker.getCallsGivenUp(), 0);
}

TEST (DiskWorker, AStuckCallIsGivenUpAndTheNextGiveUpAtOnceUntilItEnds)
{
    Blocker blocker;
    DiskWorker worker;

    EXPECT_FALSE (worker.call<int> (blocker.job(), giveUpMs).has_value());
    EXPECT_EQ (blocker.ended.load(), 0) << "given up while the call still runs";
    EXPECT_TRUE (worker.isStuck());

    std::atomic<int> ranBehind { 0 };
    EXPECT_FALSE (worker.call<int> ([&ranBehind] { return ++ranBehind; }, releaseMs).has_value())
        << "gives up at once instead of waiting behind the stuck call";
    EXPECT_EQ (ranBehind.load(), 0);
    EXPECT_EQ (worker.getCallsGivenUp(), 1);

    // Until the released call has ended, every call still gives up at once.
    blocker.released.signal();
    std::optional<int> answer;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) releaseMs;
    while (! answer.has_value() && (int) (juce::Time::getMillisecondCounter() - end) < 0)
        if (answer = worker.call<int> ([] { return 3; }, releaseMs); ! answer.has_value())
            juce::Thread::yield();

    EXPECT_EQ (answer, std::optional<int> (3)) << "a fresh thread answers once the stuck call has ended";
    EXPECT_EQ (blocker.ended.load(), 1);
}

TEST (DiskWorker, DestructionNeverWaitsForAStuckCall)
{
    Blocker blocker;
    {
        DiskWorker worker;
        EXPECT_FALSE (worker.call<int> (blocker.job(), giveUpMs).has_value());
    }

    EXPECT_EQ (blocker.ended.load(), 0) << "destroyed while its call was still blocked";
    EXPECT_EQ (DiskWorker::getLingering(), 1);

    blocker.released.signal();
    EXPECT_TRUE (DiskWorker::waitUntilNoneLinger (releaseMs));
    EXPECT_EQ (blocker.ended.load(), 1) << "the call ended by itself";
}

TEST (DiskWorker, AnIdleWorkerEndsWithItsOwner)
{
    {
        DiskWorker worker;
        EXPECT_EQ (worker.call<int> ([] { return 1; }), std::optional<int> (1));
    }
    EXPECT_EQ (DiskWorker::getLingering(), 0);
}
