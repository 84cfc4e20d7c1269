#pragma once

#include "core/PresetRecord.h"
#include "engine/AudioEngine.h"
#include "plugin/AbCompare.h"
#include "plugin/BlockHeartbeat.h"
#include "plugin/CallbackGate.h"
#include "plugin/EngineBinding.h"
#include "plugin/InstanceCount.h"
#include "plugin/MessageThreadPause.h"
#include "plugin/PresetSession.h"
#include "plugin/PresetValues.h"
#include "presets/ParameterRanges.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

namespace vorn
{

/** The audio processor the host creates for each instance. It keeps JUCE's overrides (the
    block driver, latency reporting, the host state) and owns parts with one job each: the
    parameter layout (ParameterLayout), the binding of host parameters to the engine
    (EngineBinding), the preset values (PresetValues), the preset session with its
    A/B slots (PresetSession, which reads and writes the state chunk) and the heartbeat.
    The editor and the browser reach it only through the interface below the overrides. */
class PluginProcessor : public juce::AudioProcessor,
                        public juce::MultiTimer,
                        public ParameterRanges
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
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    /** Defined by the editor (editor/EditorFactory.cpp), which this layer never includes. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback (int timerID) override;

    /** The range of the ranged parameter with exactly this ID: how a preset writes its value. */
    const juce::NormalisableRange<float>* findParameterRange (const juce::String& id) const override;

    //==============================================================================
    // The editor's and the browser's interface.

    // Parameters. The tree and its attachments: message thread.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }
    bool isStereo() const;

    // Meters, scope, MATCH and HOLD: lock-free, any thread but the audio thread.
    float takeInputPeak() noexcept { return engine.takeInputPeak(); }
    float takeOutputPeak() noexcept { return engine.takeOutputPeak(); }
    void copyScope (float* in, float* out, int n) const noexcept { engine.copyScope (in, out, n); }
    float getMatchCorrection() const noexcept { return engine.getMatchCorrection(); }
    int getMatchState() const noexcept { return engine.getMatchState(); }
    float getMatchResidual() const noexcept { return engine.getMatchResidual(); }
    bool isMatchOn() const noexcept { return engine.isMatchOn(); }
    void triggerMatch() noexcept { engine.triggerMatch(); }
    int getHoldHitCount() const noexcept { return engine.getHoldHitCount(); }
    float getHoldHit (int i) const noexcept { return engine.getHoldHit (i); }
    ConverterModel getModel() const noexcept { return engine.getModel(); }
    HoldMode getHoldMode() const noexcept { return engine.getHoldMode(); }
    std::array<double, 4> getM93PassbandEdges() const { return engine.getM93PassbandEdges(); }

    /** When the last block came, how long it lasts and when the last one with signal came:
        tells that audio has stopped or plays silence. */
    const BlockHeartbeat& getHeartbeat() const noexcept { return heartbeat; }

    /** Tells its listeners, from the processor's timer on the message thread, that something an
        editor at rest shows may have changed without an event of its own reaching the editor:
        signal came again after a rest (blocks after none, or after blocks of silence), a state
        was restored (a new generation), or a parameter moved (a host's automation or its own
        controls). An editor lets its timers sleep until this, the pointer or its own controls
        wake it. */
    juce::ChangeBroadcaster& getActivity() noexcept { return activity; }

    // Preset values (message thread, except currentValues).
    static bool isExcludedFromPresets (const juce::String& id) { return PresetValues::isExcludedFromPresets (id); }
    static void setWithGesture (juce::RangedAudioParameter& p, float plainValue) { PresetValues::setWithGesture (p, plainValue); }
    PresetRecord captureValues (const juce::String& name, const juce::String& note) { return values.captureValues (name, note); }
    PresetRecord captureAbState() { return values.captureAbState(); }
    ValueMap currentValues() { return values.currentValues(); }
    void applyValues (const PresetRecord& r) { values.applyValues (r); }

    // The preset session: A/B, the loaded preset, the baseline, the startup Default and its
    // notice, the lock that guards them (PresetSession says which thread may call what).
    PresetSession& getSession() noexcept { return session; }
    AbCompare& abCompare() noexcept { return session.getAbCompare(); }
    juce::CriticalSection& stateLock() noexcept { return session.getLock(); }
    int getStateGeneration() const noexcept { return session.getStateGeneration(); }
    juce::String takeStartupNotice() { return session.takeStartupNotice(); }

    void applyPreset (const PresetRecord& r, const juce::String& label) { session.applyPreset (r, label); }
    void baselineFromLiveSlot() { session.baselineFromLiveSlot(); }
    void loadStartupDefault() { session.loadStartupDefault(); }
    bool lacksWindowWidth() { return session.lacksWindowWidth(); }

    void setLoadedPreset (const juce::File& file, const juce::String& name) { session.setLoadedPreset (file, name); }
    void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                          const Platform::FileIdentity& identity = {}) { session.setLoadedPreset (file, name, mtimeMs, identity); }
    juce::File unchangedLoadedDefault() { return session.unchangedLoadedDefault(); }
    void takeOwnWrite (const juce::File& file) { session.takeOwnWrite (file); }
    LateAnswers::Sender lateAnswersSender() const { return session.lateAnswersSender(); }
    void getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name) { session.getLoadedPreset (file, mtimeMs, name); }
    void getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name, Platform::FileIdentity& identity)
    {
        session.getLoadedPreset (file, mtimeMs, name, identity);
    }
    juce::String getLoadedName() { return session.getLoadedName(); }
    juce::File getLoadedFile() { return session.getLoadedFile(); }
    juce::int64 getLoadedMtimeMs() { return session.getLoadedMtimeMs(); }
    void clearLoadedPreset() { session.clearLoadedPreset(); }
    void setMissingLoadedPath (const juce::File& path, const juce::String& name) { session.setMissingLoadedPath (path, name); }
    juce::File getMissingLoadedPath() { return session.getMissingLoadedPath(); }
    ValueMap getBaseline() { return session.getBaseline(); }
    void setBaselineIfGeneration (const ValueMap& m, int generation) { session.setBaselineIfGeneration (m, generation); }

    // What the editor keeps per instance (message thread).
    bool isBrowserInFavourites() const noexcept { return session.isBrowserInFavourites(); }
    void setBrowserInFavourites (bool shown) noexcept { session.setBrowserInFavourites (shown); }

    /** The engine itself, for tests and benchmarks. */
    AudioEngine& getEngine() noexcept { return engine; }

private:
    /** Declared first, so destroyed last, after every part that owns a thread: the last
        instance stops and joins every thread of the plug-in, with the message thread no longer
        paused. */
    InstanceCount instanceCount;

    /** Declared next, so destroyed after every member but the count: a destructor on another
        thread keeps the message thread paused here until every member is gone, the parameter
        tree (whose own timer runs there) included. */
    std::optional<MessageThreadPause> destructionPause;

    /** Under the LV2 wrapper, which reads the latency on the audio thread after every block,
        the audio thread reports it (the timer does not). */
    void reportLatencyOnTheAudioThread() noexcept;
    bool latencyFollowsTheAudioThread() const noexcept { return wrapperType == wrapperType_LV2; }
    void beginBlock (int numSamples) noexcept;
    void readPlayHead() noexcept;
    void runEngine (juce::AudioBuffer<double>& b, int startSample) noexcept;
    /** The 32-bit path: each chunk copied into conversionBuffer, run, and copied back. */
    void convertAndRun (juce::AudioBuffer<float>& buffer) noexcept;

    friend struct PluginProcessorTestAccess;

    BlockHeartbeat heartbeat;
    juce::StringArray parameterIds;
    AudioEngine engine;
    HostTransport transport;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    EngineBinding engineBinding { parameters, engine };
    PresetValues values { *this, parameters, engine };

    /** The timer and the A/B seeding enter it; the destructor closes it. */
    CallbackGate callbackGate;

    PresetSession session { *this, *this, parameters, engine, values, callbackGate };

    /** Held by prepareToPlay throughout and by the timer while it reports a new latency, so
        that JUCE's latency field is written from one place at a time; the timer skips a tick
        rather than wait for a prepare. Never taken on the audio thread. */
    juce::CriticalSection latencyLock;

    EngineSpec spec;
    juce::AudioBuffer<double> conversionBuffer;
    int maxChunk = 0;

    // What the timer last saw, to tell the activity listeners of a change (message thread).
    juce::ChangeBroadcaster activity;
    bool timerWasResting = false;
    int timerSeenGeneration = 0;
    std::vector<float> timerSeenValues;
    /** True when a parameter's value differs from the last one seen (which it then becomes). */
    bool parametersMovedSinceLastTick();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace vorn
