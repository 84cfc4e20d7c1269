#pragma once

#include <juce_core/juce_core.h>

/** What every file of the store does with folders, whatever it keeps in them: a file named in a
    folder, a folder made with its parents, and the count of what a folder holds for the
    browser's confirmations. Nothing here knows where the bank or the settings live. */
namespace vorn::PresetStore
{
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
}
