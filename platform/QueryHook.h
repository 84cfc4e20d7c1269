#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn::Platform
{
    /** Tests: runs on the calling thread before every folder listing, attribute query and file
        read that this layer makes, with the path it is about. It may block, as every call into
        a hung network or FUSE mount does, so that a test can show which thread such a call
        would hold. */
    using QueryHook = std::function<void (const juce::File& target)>;

    /** Installs f (an empty function removes it). Safe while other threads query: a hook that
        is replaced stays callable until the process ends. */
    void setQueryHook (QueryHook f);

    /** Runs the installed hook with target; nothing when none is installed (one atomic load). */
    void beforeQuery (const juce::File& target);

    /** What a change to the disk does at its target. */
    enum class Change
    {
        write,  // creates, renames, replaces or trashes what is at the target
        flush   // flushes the target's data or entries to the disk
    };

    /** Tests: runs on the calling thread before every change that this layer makes to the disk
        (beginChange, beforeFlush), with its target. It may block, as a write into a mount that
        answers lookups but hangs on writes does, or as a slow disk's flush does. */
    using ChangeHook = std::function<void (const juce::File& target, Change change)>;

    /** Installs f (an empty function removes it), as setQueryHook does. */
    void setChangeHook (ChangeHook f);

    /** Runs the installed change hook; nothing when none is installed (one atomic load). */
    void beforeChange (const juce::File& target, Change change);
}
