#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** An exclusive advisory lock (flock) on a lock file, held from construction to destruction,
        shared by every process that takes the same file: a read-change-write of a small file
        that several instances change (the settings file) runs under it, so that no instance
        writes over another's change.

        The lock file is created when missing and never removed (removing it would let two
        processes lock two different files of the same name). The wait is bounded: when the
        lock is not free within timeoutMs (by MillisecondClock) the object holds nothing, and
        the caller must not write. Closing the file releases the lock, also when a process dies
        holding it. Message thread or any one thread per object. */
    class FileLock
    {
    public:
        /** How long a settings change waits at most for another process to finish its own. */
        static constexpr int defaultTimeoutMs = 2000;

        FileLock (const juce::File& lockFile, int timeoutMs = defaultTimeoutMs);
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
