#pragma once

#include "engine/Crossfade.h"
#include "engine/DryRing.h"
#include "core/EngineParameter.h"
#include "engine/EngineSpec.h"
#include "engine/HoldStage.h"
#include "engine/HostTransport.h"
#include "engine/LatencyTable.h"
#include "engine/MatchControl.h"
#include "engine/ModelTable.h"
#include "engine/ParameterMirror.h"
#include "engine/PathConfig.h"
#include "engine/Scope.h"
#include "engine/SmoothingSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vorn
{

/** The signal chain of the plug-in, run in place in 64-bit on the host's audio thread.

    The chain, per chunk: gain targets, the MATCH control, the dry ring, a crossfade when the
    configuration changed, the input gain and its peak, HOLD, the active path (Transformers drive,
    model, Transformers low) with the scope taps, the standby path while a fade runs, then the mix
    with the delayed dry signal, the output and MATCH gains and the bypass, and the output peak.
    Each stage has the life cycle of juce_dsp: prepare (const EngineSpec&) sizes everything,
    reset() clears the state, process() runs in place and never allocates or locks.

    Parameter values arrive through setParameter() from any thread. The processor and the editor
    read what the engine publishes through the lock-free accessors below. */
class AudioEngine
{
public:
    AudioEngine();

    static constexpr int scopeSize = Scope::size;
    static constexpr int scopeMask = Scope::mask;
    using ScopeRing = Scope::Ring;

    /** The Linear level follower's settings, which no host parameter changes. */
    static constexpr double dynamicsAmount = 100.0, dynamicsAttackMs = 10.0, dynamicsReleaseMs = 50.0;

    /** Sizes everything for the spec, prepares the stages, takes the latency table (measured once
        per rate and process), then resets. A spec that cannot be processed leaves the engine
        unprepared. Not for the audio thread. */
    void prepare (const EngineSpec& spec);

    /** Full reset, with the ramps and smoothing slots put at the mirror's values. */
    void reset();

    /** Resets the paths (as the host's reset asks), leaving the slots, ramps and MATCH control. */
    void resetStages();

    //==============================================================================
    // Parameters.

    /** Any thread: stores a parameter's value (a non-finite value is ignored). */
    void setParameter (EngineParameter p, float value) noexcept { mirror.set (p, value); }
    float getParameter (EngineParameter p) const noexcept { return mirror.get (p); }
    /** Changes of the parameters that alter the sound, counted since construction. */
    int getChangeCount() const noexcept { return mirror.getChangeCount(); }
    static float defaultValue (EngineParameter p) noexcept { return ParameterMirror::defaultValue (p); }
    /** The atomic that holds a parameter's value, for readers that keep a reference to it. */
    const std::atomic<float>& getParameterSource (EngineParameter p) const noexcept { return mirror.source (p); }

    /** Processor's constructor: smoothing slot `slot` follows `target`, whose host parameter has
        this range. */
    void wireSmoothing (int slot, const juce::NormalisableRange<float>& range, EngineParameter target);

    /** Any thread: the next refresh of the smoothing slots snaps to the mirror. */
    void requestSnap() noexcept { slots.requestSnap(); }
    void refreshSlots() { slots.refreshSlots(); }
    bool slotsReady() const noexcept { return slots.isReady(); }
    SmoothingSlots& getSlots() noexcept { return slots; }

    void setTransport (const HostTransport& t, int startSample) noexcept;

    /** Runs the chain in place over at most the prepared maximum block. */
    void process (juce::AudioBuffer<double>& buffer, int position);

    /** Latency of the mirror's configuration (not the latched one), for the host. Any thread. */
    int getLatencySamples() const noexcept;

    //==============================================================================
    // What the processor and the editor read: lock-free, any thread.

    /** The largest input (after the input gain) and output peak since the last take. */
    float takeInputPeak() noexcept { return inputPeak.exchange (0.0f); }
    float takeOutputPeak() noexcept { return outputPeak.exchange (0.0f); }

    /** Copies the last n (at most 4096) samples of both scope traces, the input delayed to line
        up with the output. May mix samples from before and after a write. */
    void copyScope (float* in, float* out, int n) const noexcept { scope.copy (in, out, n); }
    static void copyScopeRings (const ScopeRing& inRing, const ScopeRing& outRing, int writePos,
                                int latency, float* in, float* out, int n) noexcept
    {
        Scope::copyRings (inRing, outRing, writePos, latency, in, out, n);
    }

    /** MATCH: the correction in dB (0 while off), LoudnessMatcher::State, and the part of the
        wanted correction cut off by the +-24 dB limit. */
    float getMatchCorrection() const noexcept { return match.getMatcher().publishedCorrection.load(); }
    int getMatchState() const noexcept { return match.getMatcher().publishedState.load(); }
    float getMatchResidual() const noexcept { return match.getMatcher().publishedResidual.load(); }
    bool isMatchOn() const noexcept { return mirror.isOn (EngineParameter::match); }

    /** The editor: the user has clicked MATCH off, so the correction is committed to Output. */
    void triggerMatch() noexcept { match.trigger(); }

    /** The processor's timer: takes a committed Output value (dB) for it to set. */
    bool takeMatchRequest (float& outputDb) noexcept { return match.takeRequest (outputDb); }
    bool isMatchRequestPending() const noexcept { return match.isRequestPending(); }
    /** Audio thread (and tests): publishes a committed Output value for the processor's timer. */
    void postMatchRequest (float outputDb) noexcept { match.postRequest (outputDb); }

    /** HOLD's onset positions within the period, for the segment display. */
    int getHoldHitCount() const noexcept { return holdStage.getHitCount(); }
    float getHoldHit (int i) const noexcept { return holdStage.getHit (i); }

    /** The mirror's model and HOLD mode; an index outside the lists reads as Linear and Off. */
    ConverterModel getModel() const noexcept;
    HoldMode getHoldMode() const noexcept;

    /** The M.93 passband edges for "1x" to "8x" in Hz (constants of the model table). */
    std::array<double, 4> getM93PassbandEdges() const noexcept { return crossfade.path (0).getModel().m93PassbandEdges(); }

    //==============================================================================
    // For tests and diagnostics (read while no block runs).

    /** Where and how long the recent chunks of the chain were, oldest entry overwritten first. */
    struct ChunkRecord { int position = 0, length = 0; };
    static constexpr int chunkHistorySize = 64;
    int getChunkCount() const noexcept { return (int) chunkCount; }
    ChunkRecord getChunkRecord (int index) const noexcept { return chunkHistory[(size_t) (index & (chunkHistorySize - 1))]; }

    const EngineSpec& getSpec() const noexcept { return spec; }
    int getPreparedMaxBlock() const noexcept { return preparedMaxBlock; }
    int getScopeWritePos() const noexcept { return scope.getWritePos(); }
    int getScopeLatency() const noexcept { return scope.getLatency(); }

    const ModelEngine& getModelEngine (int i) const noexcept { return crossfade.path (i).getModel(); }
    int getActiveIndex() const noexcept { return crossfade.getActiveIndex(); }
    bool isFading() const noexcept { return crossfade.isFading(); }
    /** True while switching HOLD on primes the standby path, before its fade starts. */
    bool isPrimingHold() const noexcept { return crossfade.isPrimingHold(); }
    int getDryDelay() const noexcept { return dryDelay; }
    int getHoldLatency() const noexcept { return holdLatency.load(); }
    int getTransformerLatency() const noexcept { return transformerLatency.load(); }
    const LatencyTable& getLatencyTable() const noexcept { return latencyTable; }
    const HoldStage& getHoldStage() const noexcept { return holdStage; }
    const LoudnessMatcher& getMatcher() const noexcept { return match.getMatcher(); }

    /** Hold period in seconds for the mirror's HOLD mode (0 when Off). */
    double holdPeriodSeconds() const noexcept;

    static int toIndex (float choiceValue) noexcept { return ParameterMirror::toIndex (choiceValue); }

private:
    /** Which gains of a chunk come sample by sample from a smoothing slot. */
    struct ChunkGains { bool mix = false, output = false, input = false; };

    void processChunk (juce::AudioBuffer<double>& chunk, int position);
    ChunkGains setGainTargets (int n) noexcept;
    void controlMatch (int n, ChunkGains& gains) noexcept;
    void applyInputGain (juce::AudioBuffer<double>& chunk, const ChunkGains& gains) noexcept;
    void runHold (const juce::AudioBuffer<double>& chunk, juce::AudioBuffer<double>& work, int position) noexcept;
    void runActivePath (juce::AudioBuffer<double>& chunk, juce::AudioBuffer<double>& work) noexcept;
    void mix (juce::AudioBuffer<double>& chunk, const juce::AudioBuffer<double>& standby, const ChunkGains& gains) noexcept;

    void resetPaths();
    PathConfig configFromMirror() const noexcept;
    void latch (ModelPath& path) noexcept;
    int dryDelayFor (const PathConfig& c) const noexcept;
    Crossfade::Sources crossfadeSources() noexcept;
    double inputGainAtChunkStart() const noexcept;
    HoldSettings makeHoldSettings (int position) const noexcept;
    static float chunkPeak (const juce::AudioBuffer<double>& b, int channels, int n) noexcept;
    static void publishPeak (std::atomic<float>& peak, float value) noexcept;

    EngineSpec spec;
    int preparedMaxBlock = 0;

    ParameterMirror mirror;
    SmoothingSlots slots;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> mixRamp, outputRamp, inputRamp, bypassRamp;

    ModelTable table;
    DryRing dryRing;
    HoldStage holdStage;
    Crossfade crossfade;
    MatchControl match;
    LatencyTable latencyTable;
    Scope scope;
    juce::AudioBuffer<double> workBuffer;   // HOLD's output

    PathConfig latched;   // the configuration most recently latched into a path
    int dryDelay = 0;
    bool holdOn = false;
    // Read by getLatencySamples on the message thread while a prepare may run on another.
    std::atomic<int> holdLatency { 0 };
    std::atomic<int> transformerLatency { 0 };
    HostTransport transport;
    int chunkPosition = 0;

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    std::array<ChunkRecord, chunkHistorySize> chunkHistory {};
    unsigned chunkCount = 0;   // wraps: a long session in small blocks passes 2^31 chunks

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};

} // namespace vorn
