#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace vorn
{

/** Parameter ID to value in the parameter's own unit (dB, Hz, percent, item index, 0/1). */
using ValueMap = std::map<juce::String, float>;

/** One set of parameter values with its name, description and tags: a preset, an A/B slot, the
    startup Default. A value type. */
struct PresetRecord
{
    juce::String name;
    juce::String note;          // the description
    juce::StringArray tags;
    int fmt = 1;                // format number of the file it came from
    ValueMap params;
};

} // namespace vorn
