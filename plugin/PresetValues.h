#pragma once

#include "core/PresetRecord.h"
#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn
{
    /** The parameters of one instance as values: what a preset or an A/B slot captures, and
        setting captured values back, each change inside a host gesture. Message thread, except
        currentValues. */
    class PresetValues
    {
    public:
        PresetValues (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                      AudioEngine& engine);

        /** Match, Transformers and the old Division never enter or leave a preset. */
        static bool isExcludedFromPresets (const juce::String& id);

        /** Sets a parameter to a plain value (snapped to its range) inside one change gesture. */
        static void setWithGesture (juce::RangedAudioParameter& p, float plainValue);

        /** The live preset parameters, with name and note cleaned of channel-mode labels. */
        PresetRecord captureValues (const juce::String& name, const juce::String& note);
        /** What an A/B slot stores: the preset parameters without Bypass, plus Match. */
        PresetRecord captureAbState();
        /** Every parameter's plain value, excluded ones included. Any thread. */
        ValueMap currentValues();

        /** Gives every parameter exactly the normalised value of its plain value in the tree
            (after the tree's state was replaced), telling the host of each one that changes. */
        void settleOnTreeValues();

        /** Sets each parameter of r that differs from its present value, one gesture each, with
            a snap of the smoothed parameters before and after. */
        void applyValues (const PresetRecord& r);

        juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    private:
        juce::AudioProcessor& processor;
        juce::AudioProcessorValueTreeState& parameters;
        AudioEngine& engine;

        JUCE_DECLARE_NON_COPYABLE (PresetValues)
    };
}
