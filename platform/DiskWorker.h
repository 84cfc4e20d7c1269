#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn
{
    class RegisteredThread;

    /** A thread that makes file-system calls for the message thread, which waits for each one
        with a bound: a folder on a hung network or FUSE mount blocks this thread, never the
        caller.

        A call that does not end within its bound is given up on: the caller gets no answer
        and goes on with what it knew before. The thread stays blocked in the call until the
        file system answers; meanwhile every further call gives up at once (it would only block
        behind the first), and once the stuck call has ended the next one runs again. A job
        therefore never refers to anything of its caller: it takes copies and returns its
        answer by value.

        Destruction never waits for a stuck call: the thread is left to end by itself (with
        its job and nothing else), and an idle thread ends at once. Never killed: that could
        leave a heap or file lock held inside the host. The thread belongs to the
        ThreadRegistry: when the last instance goes it is stopped (a long job looks at
        RegisteredThread::stopRequested between its steps) and joined, and the next call
        starts a fresh one.

        Owned and called on one thread (the message thread). */
    class DiskWorker
    {
    public:
        /** How long a caller waits: a sound disk answers a listing or a query well within it; a
            hung mount never does. */
        static constexpr int defaultWaitMs = 250;

        DiskWorker() = default;
        ~DiskWorker();

        /** Runs job on the worker thread and waits up to timeoutMs for its answer; none when it
            did not end in time, or when an earlier call is still stuck. */
        template <typename Result>
        std::optional<Result> call (std::function<Result()> job, int timeoutMs = defaultWaitMs)
        {
            auto answer = std::make_shared<std::optional<Result>>();
            if (! run ([job = std::move (job), answer] { *answer = job(); }, timeoutMs))
                return std::nullopt;
            return std::move (*answer);
        }

        /** How long a caller waits for a job that changes the disk (DiskWrite): defaultWaitMs,
            unless a test set another. A test of what a write leaves on disk wants the write
            done, and on a busy machine a flush can take longer than the bound; a test of a
            hung or slow disk sets the bound back (tests/support/HungMount.h). */
        static int writeWaitMs() noexcept;

        /** Replaces writeWaitMs for tests; 0 restores defaultWaitMs. */
        static void setWriteWaitForTesting (int ms) noexcept;

        /** A call that was given up on is still running: the next call gives up at once. */
        bool isStuck() const;

        /** Calls given up on since construction. */
        int getCallsGivenUp() const noexcept { return callsGivenUp; }

        /** Worker threads of every DiskWorker in this process that were left blocked in a call
            and have not ended yet. */
        static int getLingering();

        /** Waits until no thread is left blocked (tests, before they remove a blocking hook);
            false after timeoutMs. */
        static bool waitUntilNoneLinger (int timeoutMs);

    private:
        struct Shared;

        /** Hands task to the thread and waits; false when it did not end in time. */
        bool run (std::function<void()> task, int timeoutMs);

        /** Lets the thread go: joined when it has nothing left to do, otherwise left to end by
            itself once its call returns. */
        void abandon();

        std::shared_ptr<Shared> shared;
        std::shared_ptr<RegisteredThread> thread;
        int callsGivenUp = 0;

        JUCE_DECLARE_NON_COPYABLE (DiskWorker)
    };
}
