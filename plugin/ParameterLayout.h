#pragma once

#include "core/ParameterRows.h"
#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorn
{
    /** The host parameters of one instance, made from the parameter rows in the order hosts
        list them: IDs, names, ranges, defaults, value texts, automatable flags and the version
        hints that hosts store them under. */
    class ParameterLayout
    {
    public:
        /** Every row's parameter; each ID is also added to ids, in that order. */
        static juce::AudioProcessorValueTreeState::ParameterLayout create (AudioEngine& engine, juce::StringArray& ids);

        /** One row's parameter. A continuous one parses typed text against the engine's value. */
        static std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row, const AudioEngine& engine);
    };
}
