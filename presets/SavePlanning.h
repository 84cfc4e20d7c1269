#pragma once

#include "platform/FileIdentity.h"

#include <juce_core/juce_core.h>

namespace vorn
{

/** Where a save may go. Exactly one holds: error is empty and target is set (with or without
    renameFrom), or error is set and both files are empty. */
struct SavePlan
{
    juce::File target;       // the preset file to write
    juce::File renameFrom;   // the loaded preset that SAVE writes into and then renames to target
    juce::String error;      // the refusal for the status line, capitalised
};

/** Save planning, the changed-on-disk test, the rename primitive and the order of paths. Names
    clash the way they do on Windows: "pad" and "Pad" are one name, also where the file system
    would keep both. Message thread. */
namespace PresetStore
{
    /** SAVE (saveAs false) overwrites the loaded preset, renaming it when the typed name
        differs; SAVE AS writes a new preset into folder. typedName is trimmed by the caller.
        Nothing is written here. loadedIdentity: the loaded file's identity as it was read (for
        changedOnDisk). */
    SavePlan planSave (const juce::File& loaded, juce::int64 loadedMtimeMs, const juce::File& folder,
                       bool saveAs, const juce::String& typedName, const Platform::FileIdentity& loadedIdentity = {});

    /** Why the loaded preset is missing: its folder is gone, a folder took its name, or the
        file alone is gone. */
    juce::String missingLoadedPresetText (const juce::File& loaded);

    /** True when the file's last-write time differs from mtimeMs (or cannot be read), or when
        its name on disk now has other letter case. False when no time was remembered (0).
        With a known identity (taken from the same open as the file's read), also true when the
        file's whole identity differs: another program's replacement that kept the last-write
        time is a change too. When the identity carries the hash of the bytes read, the file is
        read again and its bytes must hash the same: a rewrite in place with as many bytes and
        the old time put back is a change too. */
    bool changedOnDisk (const juce::File& file, juce::int64 mtimeMs, const Platform::FileIdentity& identity = {});

    /** The spelling on disk of file's name: the exact name when an entry has it, otherwise the
        last entry equal to it ignoring case; empty when none. */
    juce::String onDiskFileName (const juce::File& file);

    /** Renames a file or folder and never replaces anything. A change of letter case only is
        allowed when from and to are one object on disk or nothing else has the name; any other
        entry whose name equals to's ignoring case makes it fail. */
    bool renameFile (const juce::File& from, const juce::File& to);

    /** Path order: element by element, natural order ignoring case (Pad 2 before Pad 10). */
    int comparePaths (const juce::String& a, const juce::String& b);
    bool pathLess (const juce::String& a, const juce::String& b);
}

} // namespace vorn
