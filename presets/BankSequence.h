#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace vorn
{
    /** The presets of the whole bank in the order a bank step walks them: the folders in the
        order given, each one's presets in the order its listing gives them.

        A folder is listed only when a question needs it, and then kept, so stepping from a
        preset to its neighbour looks at its own folder (and the next one with presets when
        it is the last of its folder), not at every folder of the bank. The answers are the
        same as those of the whole list built at once: positions compare in that list's
        order, paths compare ignoring letter case.

        Message thread; lives for one step or one load. */
    class BankSequence
    {
    public:
        /** The full paths of the presets of one folder, in display order. */
        using Lister = std::function<juce::StringArray (const juce::File& folder)>;

        /** A place in the sequence: a folder's index and the preset's index in that folder. */
        struct Position
        {
            int folder = -1;
            int item = -1;

            bool isValid() const noexcept { return folder >= 0; }
            bool operator< (const Position& other) const noexcept
            {
                return folder != other.folder ? folder < other.folder : item < other.item;
            }
        };

        /** lister gives a folder's presets in order; unordered, when given, the same presets in
            any order, more cheaply, for passing over folders in a search. */
        BankSequence (const juce::Array<juce::File>& folders, Lister lister, Lister unordered = {});

        /** The presets of folder i (empty when out of range). */
        const juce::StringArray& presetsIn (int folder);

        juce::String pathAt (Position p);

        /** The number of presets, counted only up to limit. */
        int countUpTo (int limit);

        Position first();
        Position last();

        /** The neighbour delta (-1 or +1) steps away, wrapping at either end; p itself when it
            is the only preset of the bank. */
        Position step (Position p, int delta);

        /** The first position whose path equals path ignoring case; invalid when none. */
        Position find (const juce::String& path);

        /** The first position, in order, whose folder equals folder ignoring case and whose path
            passes test; invalid when none. */
        Position findInFolder (const juce::File& folder, const std::function<bool (const juce::String&)>& test);

        /** The first position, in order, whose path passes test (may look at every folder). */
        Position findFirst (const std::function<bool (const juce::String&)>& test);

    private:
        const juce::Array<juce::File>& folders;
        Lister lister, unordered;
        std::map<int, juce::StringArray> listed;
        const juce::StringArray none;

        JUCE_DECLARE_NON_COPYABLE (BankSequence)
    };
}
