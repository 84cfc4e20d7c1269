#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

namespace vorn
{
    /** Every thread that the plug-in's code starts belongs here, from before it starts until it
        has ended and nobody holds it any more, so that no thread of the plug-in outlives its
        last instance: a host may close the module (dlclose) as soon as that instance is gone,
        and a thread still running then faults in unmapped code.

        When the last instance goes, stopAll asks every member to stop and waits for them, with
        a bound. A member that has not ended by then is held in a call of the system (a read on
        a hung network or FUSE mount), which nothing can stop; the module is then kept loaded
        for the rest of the process, so that the call returns into mapped code whenever the
        mount answers. The same stop runs once more as the module is unloaded, for anything
        started without an instance.

        Each binary (VST3, LV2) has its own registry: it counts the threads that run its code.
        Any thread. */
    class ThreadRegistry
    {
    public:
        using Clock = std::chrono::steady_clock;

        /** How long the last instance's teardown waits, in all, for its threads to end: a job
            that checks its stop request between entries ends within a few milliseconds. */
        static constexpr int stopWaitMs = 500;

        /** A thread as the registry sees it. */
        class Member
        {
        public:
            virtual ~Member() = default;

            /** Asks the thread to end: sets its stop request and wakes it wherever it waits.
                Never waits for the thread. */
            virtual void requestStop() = 0;

            /** True once the thread has done all it will do (also when it never started): at
                most a join that returns at once is left, which whoever lets go of the member
                last does. Never waits. */
            virtual bool hasEnded() = 0;

            /** Waits until hasEnded, or until deadline, and joins; true when the thread runs no
                code of this module any more. By default asks hasEnded every millisecond. */
            virtual bool waitForEnd (Clock::time_point deadline);
        };

        /** Adds a member, before its thread starts. The registry keeps it until it has ended
            and nobody else holds it: an owner lets a thread run out by dropping it. */
        static void add (std::shared_ptr<Member> member);

        /** Asks every member there now to stop and waits up to timeoutMs in all for them to
            end; the module is kept loaded when some have not. Returns how many have not. */
        static int stopAll (int timeoutMs = stopWaitMs);

        /** Members whose thread has not ended. */
        static int getRunning();

        /** True once stopAll left a thread running and the module was kept loaded for it. */
        static bool wasModulePinned();

        /** The calling thread's id in the system (what /proc/self/task lists). */
        static int currentThreadId();

        /** True when the system runs no thread of this process with that id any more: it has
            left every code, this module's included. */
        static bool hasThreadLeft (int threadId);
    };
}
