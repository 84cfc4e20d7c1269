#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorn
{
    /** Lets callbacks that run on the message thread (the processor's timer, its deferred A/B
        seeding) and a destructor that may run on any other thread exclude each other: once the
        gate is closed no callback enters, and closing waits, for a bounded time only, for the
        ones inside to leave. */
    class CallbackGate
    {
    public:
        /** Held for the whole of a callback; false (do nothing) once the gate is closed. */
        class Entry
        {
        public:
            explicit Entry (CallbackGate& g) : gate (g), entered (g.enter()) {}
            ~Entry() { if (entered) gate.leave(); }
            explicit operator bool() const noexcept { return entered; }

            Entry (const Entry&) = delete;
            Entry& operator= (const Entry&) = delete;

        private:
            CallbackGate& gate;
            const bool entered;
        };

        /** Closes the gate, then waits at most timeout for the callbacks inside to leave.
            Returns whether none is inside. */
        bool close (std::chrono::milliseconds timeout);

    private:
        bool enter();
        void leave();

        std::mutex mutex;
        std::condition_variable left;
        int inside = 0;
        bool closed = false;
    };
}
