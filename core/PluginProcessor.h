/*
 * Declares the processor the host instantiates, which is also a listener on its own parameter tree
 * and a multi-timer. The host calls prepareToPlay and then one of the two processBlock overloads,
 * in single or double precision. The private helpers noteBlock, readPlayHead and runEngine belong
 * to that per-block path, and runEngine works on a double buffer. Parameter changes arrive through
 * parameterChanged, and timed work arrives through timerCallback with the ID of the timer that
 * fired. The editor reads meters, scope, MATCH and HOLD state straight from the engine's atomics,
 * so none of those reads takes a lock against the audio thread.
 */
#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The audio processor the host creates for each instance: parameters, the per-block driver of
    the engine, latency reporting and the lock-free accessors the editor reads. */
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    // Returning true lets the host call the double overload of processBlock as well as the float
    // one.
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    // bypassParameter starts as null, and while it stays null the host gets no dedicated bypass
    // parameter from here.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    // There is one fixed, unnamed program, and setCurrentProgram and changeProgramName ignore
    // their arguments.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // MultiTimer sends every timer to this one callback, so the body has to tell the timers apart
    // by timerID.
    void timerCallback (int timerID) override;

    //==============================================================================
    // Editor side: lock-free, callable on the message thread.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    // Exchanging with zero returns the peak gathered since the previous take and clears it, so
    // each peak is read once; two callers would split the peaks between them.
    float takeInputPeak() noexcept { return engine.inputPeak.exchange (0.0f); }
    float takeOutputPeak() noexcept { return engine.outputPeak.exchange (0.0f); }
    void copyScope (float* in, float* out, int n) const noexcept { engine.copyScope (in, out, n); }
    // These three only load atomics that the matcher publishes, so they can be a block behind the
    // engine's working values.
    float getMatchCorrection() const noexcept { return engine.getMatcher().publishedCorrection.load(); }
    int getMatchState() const noexcept { return engine.getMatcher().publishedState.load(); }
    float getMatchResidual() const noexcept { return engine.getMatcher().publishedResidual.load(); }
    // The switch is stored as a float, and any value above 0.5 counts as on.
    bool isMatchOn() const noexcept { return engine.match.load() > 0.5f; }
    // This stores 1 and drops the previous value, so calling it again before the flag is reset
    // leaves it at 1.
    void triggerMatch() noexcept { engine.matchTrigger.exchange (1); }
    int getHoldHitCount() const noexcept { return engine.getHoldStage().getHitCount(); }
    float getHoldHit (int i) const noexcept { return engine.getHoldStage().getHit (i); }
    // Both index getters load the atomic first and then map it through AudioEngine::toIndex.
    int getModelIndex() const noexcept { return AudioEngine::toIndex (engine.model.load()); }
    int getHoldModeIndex() const noexcept { return AudioEngine::toIndex (engine.hold.load()); }
    // The passband edges always come from model engine 0.
    std::array<double, 4> getM93PassbandEdges() const { return engine.getModelEngine (0).m93PassbandEdges(); }
    bool isStereo() const;

    AudioEngine& getEngine() noexcept { return engine; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }

    /** Heartbeat: the editor tells that audio has stopped from these. */
    std::atomic<juce::uint32> lastBlockTimeMs { 0 };
    std::atomic<int> blockDurationMs { 0 };

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addChoice (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                    const juce::String& name, const std::atomic<float>* mirror,
                    const juce::StringArray& items, bool automatable, int versionHint);
    void addBool (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                  const juce::String& name, const std::atomic<float>* mirror,
                  std::function<juce::String (float, int)> valueToText, bool automatable, int versionHint);
    void addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                   const juce::String& name, const std::atomic<float>* mirror, float min, float max,
                   float interval, float skew, std::function<juce::String (float, int)> valueToText,
                   std::function<float (const juce::String&)> textToValue);

    void noteBlock (int numSamples) noexcept;
    void readPlayHead() noexcept;
    void runEngine (juce::AudioBuffer<double>& b, int startSample) noexcept;

public:
    juce::CriticalSection stateLock;
    bool browserInFavourites = false;
    std::atomic<int> stateGeneration { 0 };
    juce::String startupNotice;

private:
    // Members are constructed in declaration order, so parameterIds and engine exist before
    // parameters is built; moving them below it would construct them afterwards.
    juce::StringArray parameterIds;
    AudioEngine engine;
    HostTransport transport;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    EngineSpec spec;
    juce::AudioBuffer<double> conversionBuffer;
    int maxChunk = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
