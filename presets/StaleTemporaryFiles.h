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

    /** Removes the temporary files that a stopped process left behind: regular files (never a
        link or a folder) named as our preset writes name them, anywhere in the bank below root
        (real folders only, links are never followed), and as our settings writes name them
        beside settingsFile; only those last written before nowMs - staleTemporaryFileAgeMs.
        Nothing else is touched. shouldStop (empty: never) is asked between entries: once it
        says yes, the walk ends there and nothing more is removed. Returns how many were removed. */
    int removeStaleTemporaryFiles (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs,
                                   const std::function<bool()>& shouldStop = {});
}
