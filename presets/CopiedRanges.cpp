/*
 * Copies, at construction, the ranges a source knows for the given ids, and answers lookups from
 * that copy alone.
 */
#include "presets/CopiedRanges.h"

namespace vorn
{
    CopiedRanges::CopiedRanges (const ParameterRanges& from, const juce::StringArray& ids)
    {
        // Ids the source lacks are skipped, so their lookups return null.
        for (const auto& id : ids)
            if (const auto* range = from.findParameterRange (id))
                ranges.emplace (id, *range);
    }

    const juce::NormalisableRange<float>* CopiedRanges::findParameterRange (const juce::String& id) const
    {
        const auto found = ranges.find (id);
        return found != ranges.end() ? &found->second : nullptr;
    }
}
