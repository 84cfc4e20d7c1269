#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>
#include <vector>

namespace vorn
{
    /** Every preset file of the bank with what Search and the tag menu need from it, so that
        neither reads a preset file on the message thread.

        The polling thread builds one per pass; once handed to the message thread it never
        changes again, and is shared as std::shared_ptr<const BankIndex>. */
    struct BankIndex
    {
        struct Entry
        {
            juce::String path;               // full path of the file
            juce::int64 modifiedMs = 0;      // last-write time in ms since 1970 UTC; 0 when unknown
            juce::String searchText;         // folded name, folder, description and tags
            juce::String description;        // as read; empty for a placeholder
            juce::StringArray tags;          // as read, in file order
            juce::StringArray foldedTags;    // each tag folded for search, same order
            bool read = false;               // read in this pass or an earlier one
            bool parsed = false;             // the read found a valid preset
        };

        /** Sorted by path in natural order ignoring case. */
        std::vector<Entry> entries;

        /** Exact path text to the position in entries. */
        std::unordered_map<juce::String, int> byPath;

        /** Entries that are placeholders because the pass ran out of reads. */
        int unreadCount = 0;

        /** The fingerprint of the bank, from the same walk. */
        juce::uint64 fingerprint = 0;

        /** Every subfolder of the root that the same walk entered (full paths, as
            BankWalker::listSubfolders gives them), sorted with PresetStore::pathLess: what the
            browser's folder list is re-read from when this pass found the bank changed. */
        juce::StringArray folders;

        /** The presets directly in each folder that the same walk entered, the root included,
            as the folder view lists them and in its order (sortAsListed): every file whose name
            ends in the preset extension but those beginning with "._", hidden and temporary
            ones too, and a link as a file (the walk never follows one). Keyed by the folder's
            full path; a folder without presets has no key. A bank step and an opening list the
            bank from it, so that neither asks the disk. */
        std::unordered_map<juce::String, juce::StringArray> presetsByFolder;

        /** The root held an entry whose name does not begin with ".". */
        bool rootHasEntries = false;

        /** The entry of this exact path, or null. */
        const Entry* find (const juce::String& path) const;

        /** The presets of the folder at this exact path (presetsByFolder); empty when none. */
        const juce::StringArray& presetsIn (const juce::String& folderPath) const;

        /** The listed preset at path: that path when the walk listed it, else the one listed
            whose path equals it ignoring case; empty when none. */
        juce::String listedPath (const juce::String& path) const;

        /** True when the walk entered a folder at this exact path, the root (root) included. */
        bool isFolder (const juce::String& path, const juce::String& root) const;

        /** Puts the full paths of one folder's presets in the folder view's order: by name in
            natural order (the exact text decides between names equal but for letter case),
            then the first one named "Default" in any letter case moved to the front. */
        static void sortAsListed (juce::StringArray& paths);

        /** True for an entry name that the folder view lists as a preset (when it is no
            folder): the preset extension in any letter case, and no "._" companion file. */
        static bool isListedPresetName (const juce::String& name);
    };
}
