#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn
{
    /** The host parameters of one instance: IDs, names, ranges, defaults (the engine's own),
        value texts and the version hints that hosts store them under, in the order hosts list
        them. Each ID is also added to ids, in that order. */
    class ParameterLayout
    {
    public:
        static juce::AudioProcessorValueTreeState::ParameterLayout create (AudioEngine& engine, juce::StringArray& ids);

    private:
        ParameterLayout (AudioEngine& e, juce::StringArray& i) : engine (e), ids (i) {}

        void addChoice (const juce::String& id, const juce::String& name, float defaultIndex,
                        const juce::StringArray& items, bool automatable, int versionHint);
        void addBool (const juce::String& id, const juce::String& name, EngineParameter target,
                      std::function<juce::String (float, int)> valueToText, bool automatable, int versionHint);
        void addFloat (const juce::String& id, const juce::String& name, EngineParameter target,
                       float min, float max, float interval, float skew,
                       std::function<juce::String (float, int)> valueToText,
                       std::function<float (const juce::String&)> textToValue);

        AudioEngine& engine;
        juce::StringArray& ids;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
    };
}
