#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** The ranges of the parameters whose values a preset holds. The preset writer asks them how
        many decimals each value needs; the processor answers for its parameters, and without an
        answer a value is written as a plain number. */
    class ParameterRanges
    {
    public:
        virtual ~ParameterRanges() = default;

        /** The range of the parameter whose ID is exactly id; null when there is none. */
        virtual const juce::NormalisableRange<float>* findParameterRange (const juce::String& id) const = 0;
    };
}
