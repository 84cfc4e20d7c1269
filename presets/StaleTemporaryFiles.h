#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn::PresetStore
{
    /** How old a temporary file of ours must be before it counts as left behind: no write of a
        preset or of the settings file takes anywhere near this long. */
    constexpr juce::int64 staleTemporaryFileAgeMs = 60 * 60 * 1000;

    /** True when name is one that this system gives the temporary file of a write to target's
        name: target's name without extension, "_temp", 1 to 8 lower-case hexadecimal digits,
        target's extension (exact letter case). */
    bool isTemporaryNameFor (const juce::String& name, const juce::String& targetExtension,
                             const juce::String& targetStem = {});

    /** Removes the temporary files that a stopped process of ours left behind: files named as
        our preset writes name them in the bank below root, down to the depth the bank's walks
        reach, and as our settings writes name them beside settingsFile, last written before
        nowMs - staleTemporaryFileAgeMs; and of those only what the writer marked as its own
        unfinished write (Platform::OpenedFolder::removeUnfinishedWrite: that very file, owned
        by this user, one link, never reached through a link nor on another file system
        mounted in the bank). A user's file of the same name stays, and so does every leftover
        on a file system that keeps no mark. shouldStop, when given, is asked before every
        entry: once it says true the tidy-up ends at once (the next first use finishes it).
        Returns how many were removed. */
    int removeStaleTemporaryFiles (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs,
                                   const std::function<bool()>& shouldStop = {});
}
