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

namespace vorn
{
    /** The converter models, by their index in ChoiceLists::models. */
    enum class ConverterModel { linear, sp1200, m93, zxSpectrum };
    inline constexpr int numModels = 4;

    /** The HOLD modes, by their index in ChoiceLists::holdModes. */
    enum class HoldMode { off, free, sync };
    inline constexpr int numHoldModes = 3;
}
