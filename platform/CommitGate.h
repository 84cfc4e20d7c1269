#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vorn
{
    /** Decides, once and for all, between a disk job that is about to make its first change to
        the disk and the caller that stops waiting for it at its bound. Whichever comes first
        wins: a job that has not begun to change anything when its caller gives up never does
        (its caller may then say truthfully that nothing changed), and a caller whose job has
        begun can no longer give it up (it must say that the outcome is still to come).

        A first change is anything another program could see: a new file (the job's own
        temporary one too), a folder, a rename, a move to the Trash. The job does not call the
        gate itself: it runs inside a Scope, and the file primitives of the platform layer ask
        the gate in charge on their thread before each change (Platform::beginChange).

        Any thread: the two decisions are one compare-and-swap. */
    class CommitGate
    {
    public:
        enum class State
        {
            pending,    // nothing changed yet; the caller may still give the job up
            changing,   // the job has begun to change the disk and will go to its end
            givenUp     // the caller gave up first: the job changes nothing any more
        };

        /** The job, before each change: true when it may make it (the first call decides).
            False once the caller has given up. */
        bool beginChange() noexcept;

        /** The caller, when it stops waiting: true when the job had not begun to change the disk
            and now never will. False when it had. */
        bool giveUp() noexcept;

        State getState() const noexcept { return state.load(); }

        /** Puts a gate in charge of the changes made on this thread for the length of the scope
            (scopes nest; the innermost is in charge). */
        class Scope
        {
        public:
            explicit Scope (CommitGate& gate) noexcept;
            ~Scope();

            Scope (const Scope&) = delete;
            Scope& operator= (const Scope&) = delete;

        private:
            CommitGate* previous;
        };

        /** True when no gate is in charge on this thread, or the one in charge lets the change
            begin. */
        static bool mayChangeDisk() noexcept;

    private:
        std::atomic<State> state { State::pending };
    };

    namespace Platform
    {
        /** Asked by every file primitive of this layer just before it changes the disk at
            target: false (change nothing) when the job on this thread was given up; otherwise
            the tests' change hook runs (it may block there, as a write into a hung mount does)
            and the change may go ahead. Higher layers ask it before a change they make
            through JUCE (a new folder). */
        bool beginChange (const juce::File& target);

        /** Before a file or folder at target is flushed to the disk: the tests' hook only (a
            slow disk is slow there). */
        void beforeFlush (const juce::File& target);
    }
}
