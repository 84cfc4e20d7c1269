#pragma once

#include "presets/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn
{
    /** The browser's Search over the bank index: it reads no preset file.

        A preset matches when every word of the query matches it: a word beginning with "#"
        must occur within one of its tags ("#" alone matches any tagged preset), any other
        word within its name, folder, description or tags. Query and index are folded alike
        (letter case and accents never matter). Results come in index order; every match is
        counted, and at most maxRows are listed. */
    class BankSearch
    {
    public:
        static constexpr int maxRows = 500;

        struct Result
        {
            juce::StringArray rows;   // full paths, at most maxRows
            int matchCount = 0;       // every match, listed or not
        };

        /** words as PresetStore::splitQuery gives them (folded). index may be null (no pass has
            returned yet: nothing matches). isHidden leaves out the paths the browser removed
            itself; with starFilter, only presets whose favourite key is one of favouriteKeys
            (ignoring case) are considered. */
        static Result run (const BankIndex* index, const juce::StringArray& words,
                           const std::function<bool (const juce::String& path)>& isHidden, bool starFilter,
                           const juce::StringArray& favouriteKeys);

        /** True when every word matches the entry. */
        static bool matches (const BankIndex::Entry& entry, const juce::StringArray& words);

        BankSearch() = delete;
    };
}
