#pragma once

#include "plugin/AbCompare.h"
#include "plugin/CallbackGate.h"
#include "plugin/EngineBinding.h"
#include "plugin/MessageThreadPause.h"
#include "core/PresetRecord.h"
#include "engine/AudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

/** The audio processor the host creates for each instance: parameters, the per-block driver of
    the engine, latency reporting and the lock-free accessors the editor reads. */
class PluginProcessor : public juce::AudioProcessor,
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
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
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

    //==============================================================================
    // Editor side: lock-free, callable on the message thread.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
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
    int getModelIndex() const noexcept { return engine.getModelIndex(); }
    int getHoldModeIndex() const noexcept { return engine.getHoldModeIndex(); }
    std::array<double, 4> getM93PassbandEdges() const { return engine.getM93PassbandEdges(); }
    bool isStereo() const;

    AudioEngine& getEngine() noexcept { return engine; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }

    //==============================================================================
    // Preset values, A/B compare and baseline. Message thread unless said otherwise.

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

    /** Sets each parameter of r that differs from its present value, one gesture each, with a
        snap of the smoothed parameters before and after. */
    void applyValues (const PresetRecord& r);
    /** Applies a preset (missing entries reset to their defaults, Bypass excepted), then fills
        both A/B slots with it under label and takes the live slot's baseline. */
    void applyPreset (const PresetRecord& r, const juce::String& label);
    void baselineFromLiveSlot();

    /** Loads the startup Default into the parameters, once per instance, keeping Bypass. */
    void loadStartupDefault();
    /** True while no editor has stored its window width in the state. Takes stateLock. */
    bool lacksWindowWidth();

    // Loaded-preset bookkeeping; each takes stateLock.
    void setLoadedPreset (const juce::File& file, const juce::String& name);
    juce::String getLoadedName();
    juce::File getLoadedFile();
    juce::int64 getLoadedMtimeMs();
    /** File, stored time and name at one moment (one acquisition of stateLock). */
    void getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name);
    /** As setLoadedPreset, with the stored time given instead of read from the file: a change
        that another program made before the browser's own must stay visible to the next SAVE. */
    void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs);
    void clearLoadedPreset();
    void setMissingLoadedPath (const juce::File& path, const juce::String& name);
    /** The remembered path of a vanished preset, while the loaded name is still the one it had. */
    juce::File getMissingLoadedPath();

    ValueMap getBaseline();
    /** The editor's baseline write-back: refused when a state was restored since the editor read
        generation, so a stale editor cannot overwrite the restored baseline. */
    void setBaselineIfGeneration (const ValueMap& m, int generation);

    /** Called by a state restore (holding stateLock): seeds both A/B slots now on the message
        thread, otherwise leaves the seeding to slotSeeder. */
    void seedSlotsAfterRestore (const juce::String& label, const ValueMap& restoredBaseline);

    /** Runs a seeding of the A/B slots that a restore on another thread left for the message
        thread. */
    class SlotSeeder : public juce::AsyncUpdater
    {
    public:
        explicit SlotSeeder (PluginProcessor& p) : owner (p) {}
        ~SlotSeeder() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

    private:
        PluginProcessor& owner;
    };

private:
    /** Declared first, so destroyed last: a destructor on another thread keeps the message
        thread paused here until every member is gone, the parameter tree (whose own timer
        runs there) included. */
    std::optional<vorn::MessageThreadPause> destructionPause;

public:
    /** Heartbeat: the editor tells that audio has stopped from these. */
    std::atomic<juce::uint32> lastBlockTimeMs { 0 };
    std::atomic<int> blockDurationMs { 0 };

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addChoice (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                    const juce::String& name, float defaultIndex,
                    const juce::StringArray& items, bool automatable, int versionHint);
    void addBool (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                  const juce::String& name, EngineParameter target,
                  std::function<juce::String (float, int)> valueToText, bool automatable, int versionHint);
    void addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                   const juce::String& name, EngineParameter target, float min, float max,
                   float interval, float skew, std::function<juce::String (float, int)> valueToText,
                   std::function<float (const juce::String&)> textToValue);

    void noteBlock (int numSamples) noexcept;
    /** Under the LV2 wrapper, which reads the latency on the audio thread after every block,
        the audio thread reports it (the timer does not). */
    void reportLatencyOnTheAudioThread() noexcept;
    bool latencyFollowsTheAudioThread() const noexcept { return wrapperType == wrapperType_LV2; }
    void readPlayHead() noexcept;
    void runEngine (juce::AudioBuffer<double>& b, int startSample) noexcept;
    /** The 32-bit path: each chunk copied into conversionBuffer, run, and copied back. */
    void convertAndRun (juce::AudioBuffer<float>& buffer) noexcept;

    /** Writes the Default into the bank when none is there (or a folder is), with every preset
        parameter at its default; a failure leaves startupNotice for the first editor. */
    void writeMissingDefault();

    /** Reads the startup Default from the bank: the record, or nothing when it is missing,
        unreadable or empty. */
    std::optional<PresetRecord> readStartupDefault();
    void loadStartupDefaultFrom (const std::function<std::optional<PresetRecord>()>& read);
    /** Drops a seeding still waiting for the message thread; a newer one is about to happen. */
    void cancelPendingSeeding();

    friend struct PluginProcessorTestAccess;

public:
    /** Guards the loaded-preset bookkeeping, the baseline and the pending A/B seeding. Taken
        before the parameter tree's own locks, never after: nothing that runs inside a parameter
        or tree listener may take it. Never taken on the audio thread. */
    juce::CriticalSection stateLock;

private:
    // Guarded by stateLock.
    juce::File loadedFile;
    juce::int64 loadedMtimeMs = 0;
    juce::String loadedName;
    juce::File missingPath;
    juce::String missingName;

public:
    bool browserInFavourites = false;
    /** The control panel's height in design units; the editor sets it. Message thread. */
    int panelDesignHeight = 500;
    std::atomic<int> stateGeneration { 0 };
    juce::String startupNotice;

private:
    juce::StringArray parameterIds;
    AudioEngine engine;
    HostTransport transport;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    EngineBinding engineBinding { parameters, engine, parameterIds };

    bool startupDefaultDone = false;    // message thread

public:
    AbCompare abCompare { *this };      // message thread

private:
    // Guarded by stateLock.
    juce::String pendingSlotLabel;
    ValueMap pendingSlotBaseline;
    bool pendingSlotSeed = false;       // a seeding waits for the message thread
    ValueMap baseline;

    SlotSeeder slotSeeder { *this };

    /** The timer and the A/B seeding enter it; the destructor closes it. */
    vorn::CallbackGate callbackGate;

    /** Held by prepareToPlay throughout and by the timer while it reports a new latency, so
        that JUCE's latency field is written from one place at a time; the timer skips a tick
        rather than wait for a prepare. Never taken on the audio thread. */
    juce::CriticalSection latencyLock;

    EngineSpec spec;
    juce::AudioBuffer<double> conversionBuffer;
    int maxChunk = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
