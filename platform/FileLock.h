#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** An exclusive advisory lock (flock) on a lock file, held from construction to destruction,
        shared by every process that takes the same file: a read-change-write of a small file
        that several instances change (the settings file) runs under it, so that no instance
        writes over another's change.

        The lock file is created when missing and never removed (removing it would let two
        processes lock two different files of the same name). The wait is bounded (by
        MillisecondClock): when the lock is not free in time the object holds nothing, and the
        caller must not write. It ends when the lock stays taken for timeoutMs while the guarded
        file (the one the lock guards) stays as it was: its holder is stuck (hung on the disk,
        stopped). Other processes that take the lock in turn and each change the guarded file
        are making headway, however long their turns add up to on a busy machine: each change
        of it starts timeoutMs afresh, up to longestWaitMs in all. Closing the file releases the
        lock, also when a process dies holding it. Message thread or any one thread per object. */
    class FileLock
    {
    public:
        /** How long a settings change waits at most while the process holding the lock
            finishes no change of the guarded file. */
        static constexpr int defaultTimeoutMs = 2000;

        /** How long it waits at most in all, also while other processes keep finishing
            changes: what a process that never stops changing the file can hold it up. */
        static constexpr int longestWaitMs = 10 * defaultTimeoutMs;

        FileLock (const juce::File& lockFile, const juce::File& guarded = {}, int timeoutMs = defaultTimeoutMs);
        ~FileLock();

        bool isLocked() const noexcept { return fd >= 0; }

        /** Why the lock is not held, as the end of a sentence; empty when it is. */
        const juce::String& getFailure() const noexcept { return failure; }

        /** The end-of-sentence reason for a lock that stayed taken until the timeout. */
        static const juce::String busyReason;

    private:
        int fd = -1;
        juce::String failure;

        JUCE_DECLARE_NON_COPYABLE (FileLock)
    };
}
