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

        /** The entry of this exact path, or null. */
        const Entry* find (const juce::String& path) const;
    };
}
