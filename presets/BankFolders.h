#pragma once

#include "presets/FolderBasics.h"

#include <juce_core/juce_core.h>

/** Where the preset bank lives: its root folder (computed once per process, when the temporary
    files that a stopped process left in the bank and beside the settings file go) and the
    startup Default inside it. The folder basics come with it: whoever asks where the bank is
    goes on to name the files in it. */
namespace vorn::PresetStore
{
    /** The bank root: "Orvane/Vorn/Presets" in the user's documents folder. Computed (and
        created when missing, waited for no longer than prepareBankRoot's bound) by the first
        call in the process; empty when the system has no documents folder. Safe on any thread. */
    juce::File bankRoot();

    /** Where the bank root is, without asking the disk (beyond the desktop's settings). */
    juce::File bankRootPath();

    /** The root at bankRootPath, created with its parents when nothing is there (a failure
        shows at the first write into the bank). */
    juce::File createBankRoot();

    /** What the first bankRoot call does to root: creates it as createBankRoot does, then
        removes the stale temporary files below it and beside settingsFile (as of nowMs). Done
        on a disk worker and waited for no longer than its bound: the documents folder may lie
        on a mount that stops answering. False when it did not answer in time; the tidy-up is
        then skipped, even once the disk answers. */
    bool prepareBankRoot (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs);

    /** "Default.VORNPreset" directly in the bank root; when only another letter case of that
        name is there, that spelling (letter case never makes two names in the bank). */
    juce::File defaultPresetFile();

    /** True when file is the startup Default (its path equals the Default's ignoring case). */
    bool isDefaultPreset (const juce::File& file);

    /** The notice for a Default that could not be written at start-up; reason is what the
        system said about the failed write (empty when it said nothing). */
    juce::String defaultWriteErrorText (const juce::File& defaultFile, const juce::String& reason = {});
}
