/*
 * Filters the bank index for the browser's Search. run walks the index entries in order, drops
 * those the caller hides, and keeps those that every query word matches; only then does it check
 * favourites, when the star filter is on. Every match is counted, but only the first maxRows paths
 * are kept.
 */
#include "presets/BankSearch.h"

#include "presets/Favourites.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"

namespace vorn
{
    namespace
    {
        // A path whose favourite key comes out empty counts as not starred, so it never matches an
        // empty entry in favouriteKeys.
        bool isStarred (const juce::String& path, const juce::StringArray& favouriteKeys)
        {
            const auto key = PresetStore::favouriteKeyFor (juce::File (path));
            if (key.isEmpty())
                return false;

            for (const auto& k : favouriteKeys)
                if (Platform::equalsIgnoringCase (k, key))
                    return true;

            return false;
        }
    }

    bool BankSearch::matches (const BankIndex::Entry& entry, const juce::StringArray& words)
    {
        for (const auto& word : words)
            if (! PresetStore::matchesQueryWord (word, entry.searchText, entry.foldedTags))
                return false;

        return true;
    }

    BankSearch::Result BankSearch::run (const BankIndex* index, const juce::StringArray& words,
                                        const std::function<bool (const juce::String&)>& isHidden, bool starFilter,
                                        const juce::StringArray& favouriteKeys)
    {
        Result result;
        // With no index, no words, or a star filter and no favourites, the result is zero matches
        // with no rows, so an empty query lists nothing rather than the whole bank.
        if (index == nullptr || words.isEmpty() || (starFilter && favouriteKeys.isEmpty()))
            return result;

        for (const auto& entry : index->entries)
        {
            if (isHidden != nullptr && isHidden (entry.path))
                continue;

            if (! matches (entry, words))
                continue;

            // After the text test: finding the key of every preset of the bank would cost more.
            if (starFilter && ! isStarred (entry.path, favouriteKeys))
                continue;

            ++result.matchCount;
            // Counting goes on past the row limit: 620 matches give 500 rows and a matchCount of
            // 620.
            if (result.rows.size() < maxRows)
                result.rows.add (entry.path);
        }

        return result;
    }
}
