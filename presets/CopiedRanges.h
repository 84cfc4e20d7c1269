#pragma once

#include "presets/ParameterRanges.h"

#include <map>

namespace vorn
{
    /** The ranges of some parameters, copied from another ParameterRanges: for a preset write
        on another thread, which must not refer back to the processor that answered. */
    class CopiedRanges : public ParameterRanges
    {
    public:
        /** Copies from's range of each of ids that it has. */
        CopiedRanges (const ParameterRanges& from, const juce::StringArray& ids);

        const juce::NormalisableRange<float>* findParameterRange (const juce::String& id) const override;

    private:
        std::map<juce::String, juce::NormalisableRange<float>> ranges;
    };
}
