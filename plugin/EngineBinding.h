#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vorn
{

/** The host parameters bound to what they drive in the engine, set up once when the processor is
    built: each bound parameter gets a listener that holds its engine target, so a change reaches
    the engine without its ID being looked at, and the parameters that glide get their smoothing
    slots in their own normalised domains. */
class EngineBinding
{
public:
    /** Binds every parameter whose row has an engine target (all but the old Division), in host
        order, and wires the smoothing slots of the rows that name one. */
    EngineBinding (juce::AudioProcessorValueTreeState& tree, AudioEngine& engine);
    ~EngineBinding();

    /** Sets every bound parameter's present value in the engine, as if each had just changed. */
    void pushAll() const;

    /** What a parameter drives in the engine (its row's target); EngineParameter::none for one
        it does not follow. */
    static EngineParameter targetFor (const juce::String& id);

    /** Whether the engine follows a parameter of this ID. */
    static bool isBound (const juce::String& id);

private:
    struct Listener : public juce::AudioProcessorValueTreeState::Listener
    {
        Listener (AudioEngine& e, EngineParameter t, juce::String i) : engine (e), target (t), id (std::move (i)) {}

        // Runs inside the parameter tree's locks, on whichever thread changes the parameter.
        void parameterChanged (const juce::String&, float value) override { engine.setParameter (target, value); }

        AudioEngine& engine;
        const EngineParameter target;
        const juce::String id;
    };

    juce::AudioProcessorValueTreeState& tree;
    AudioEngine& engine;
    std::vector<std::unique_ptr<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE (EngineBinding)
};

} // namespace vorn
