#pragma once

#include <juce_core/juce_core.h>

/** Item texts of the choice parameters, in index order. Built once at load. */
namespace vorn::ChoiceLists
{
    extern const juce::StringArray models;
    extern const juce::StringArray bitDepths;
    extern const juce::StringArray rates;
    extern const juce::StringArray multiply;
    extern const juce::StringArray zxChannels;
    extern const juce::StringArray holdModes;
    /** The 15 note divisions of the current Division parameter. */
    extern const juce::StringArray divisions;
    /** The 11 divisions of older versions ("Division (old)"); no whole or half notes. */
    extern const juce::StringArray oldDivisions;
}
