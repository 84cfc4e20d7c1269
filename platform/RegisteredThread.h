#pragma once

#include "platform/ThreadRegistry.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorn
{
    /** A thread of the plug-in's own, in the ThreadRegistry from before it starts until it has
        ended and has been joined. Its body looks at stopRequested between steps of any length
        (between the entries of a folder, say) and returns when it is set; the registry sets it
        when the last instance goes.

        Held by shared pointer: an owner that lets the thread run out just drops it, and the
        registry joins it once it has ended. Never detached, never killed. */
    class RegisteredThread : public ThreadRegistry::Member
    {
    public:
        /** Starts body on a new thread named name (at most 15 characters). wake, when given,
            is called by requestStop after the stop request is set, to wake the body where it
            waits. Null when the system gives no thread. */
        static std::shared_ptr<RegisteredThread> start (const char* name, std::function<void()> body,
                                                        std::function<void()> wake = {});

        /** On a RegisteredThread: true once it was asked to stop. False on any other thread. */
        static bool stopRequested() noexcept;

        ~RegisteredThread() override;

        void requestStop() override;
        bool hasEnded() override;

        /** Waits for the body to return until deadline, and then for the thread to end. */
        bool waitForEnd (ThreadRegistry::Clock::time_point deadline) override;

        /** Waits without bound: only for a thread whose body has returned or is about to (its
            owner saw it idle and asked it to stop). */
        void join();

        /** Private to start (public for std::make_shared). */
        RegisteredThread (std::function<void()> body, std::function<void()> wake);

    private:
        void run();

        std::function<void()> body, wake;
        std::atomic<bool> stopFlag { false };

        std::mutex lock;
        std::condition_variable changed;
        bool bodyReturned = false;

        std::mutex joinLock;
        std::thread thread;

        JUCE_DECLARE_NON_COPYABLE (RegisteredThread)
    };
}
