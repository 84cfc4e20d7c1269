#pragma once

#include <juce_core/juce_core.h>

/** Where the preset bank lives: its root folder (computed once per process), the startup
    Default inside it, folder creation and the counting of a folder's contents for the
    browser's confirmations. */
namespace vorn::PresetStore
{
    /** The bank root: "Orvane/Vorn/Presets" in the user's documents folder. Computed (and
        created when missing) by the first call in the process; empty when the system has no
        documents folder. Safe on any thread. */
    juce::File bankRoot();

    /** What bankRoot computes once: the root, created with its parents when nothing is there
        (a failure shows at the first write into the bank). */
    juce::File createBankRoot();

    /** "Default.VORNPreset" directly in the bank root; when only another letter case of that
        name is there, that spelling (letter case never makes two names in the bank). */
    juce::File defaultPresetFile();

    /** True when file is the startup Default (its path equals the Default's ignoring case). */
    bool isDefaultPreset (const juce::File& file);

    /** folder + "/" + name, taken literally: JUCE's getChildFile reads a name beginning with "~"
        as a home folder and returns an absolute name unchanged, so a name could leave the bank.
        Empty when folder is empty or name is empty, "." or "..", or holds a "/". */
    juce::File childFile (const juce::File& folder, const juce::String& name);

    /** Creates folder with all missing parents. Empty when the folder exists afterwards,
        otherwise the reason. */
    juce::String ensureFolder (const juce::File& folder);

    /** Counts the files below folder, recursively, hidden ones and links to folders left out
        (a link is never followed, so a link loop cannot hang the caller): presets are those
        ending in ".VORNPreset" (any letter case), others all the rest. Both 0 when folder is
        not an existing folder. False when the folder, or a folder inside it, could not be
        listed: the counts then leave out what it holds. */
    bool countFolderContents (const juce::File& folder, int& presets, int& others);

    /** The notice for a Default that could not be written at start-up; reason is what the
        system said about the failed write (empty when it said nothing). */
    juce::String defaultWriteErrorText (const juce::File& defaultFile, const juce::String& reason = {});

    /** The system's reason for a failure ("No space left on device") as the end of one of our
        sentences ("no space left on device"). */
    juce::String systemReasonText (const juce::String& reason);

    /** " (" + systemReasonText + ")", or empty for no reason. */
    juce::String reasonInBrackets (const juce::String& reason);
}
