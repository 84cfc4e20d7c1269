#pragma once

#include "engine/EngineSpec.h"
#include "engine/HoldStage.h"
#include "engine/HostTransport.h"
#include "engine/LatencyTable.h"
#include "engine/LoudnessMatcher.h"
#include "engine/ModelEngine.h"
#include "engine/ModelTable.h"
#include "engine/SmoothingSlots.h"
#include "engine/TransformerDriveStage.h"
#include "engine/TransformerLowStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The signal chain of the plug-in, run in place in 64-bit on the host's audio thread.

    Life cycle as in juce_dsp: prepare() sizes everything (and measures the latency table),
    reset() clears the state, process() runs the chain and never allocates or locks.
    Parameter values arrive as atomic floats through setParameter() from any thread. */
class AudioEngine
{
public:
    AudioEngine();

    // Parameter mirror, in declaration order. Defaults are the host parameters' defaults.
    std::atomic<float> bypass { 0.0f };
    std::atomic<float> match { 0.0f };
    std::atomic<float> transformers { 1.0f };
    std::atomic<int> matchTrigger { 0 };
    std::atomic<int> matchRequest { 0 };
    std::atomic<float> matchRequestGain { 0.0f };
    std::atomic<int> changeCounter { 0 };
    std::atomic<float> mix { 0.0f };
    std::atomic<float> output { 0.0f };
    std::atomic<float> input { 0.0f };
    std::atomic<float> dynamicsAmount { 100.0f };
    std::atomic<float> dynamicsAttack { 10.0f };
    std::atomic<float> dynamicsRelease { 50.0f };
    std::atomic<float> hold { 0.0f };
    std::atomic<float> holdRate { 8.0f };
    std::atomic<float> division2 { 10.0f };
    std::atomic<float> divisionOld { 6.0f };
    std::atomic<float> holdSegment { 50.0f };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> model { 0.0f };
    std::atomic<float> bits { 2.0f };
    std::atomic<float> rate { 0.0f };
    std::atomic<float> multiply { 0.0f };
    std::atomic<float> zxChannels { 0.0f };

    static constexpr int scopeSize = 8192;
    static constexpr int scopeMask = scopeSize - 1;

    void prepare (const EngineSpec& spec);
    void reset();
    void resetStages();

    /** Any thread: stores a parameter's value into the mirror (a non-finite value is ignored). */
    void setParameter (const juce::String& id, float value) noexcept;

    /** Any thread: the next refresh of the smoothing slots snaps to the mirror. */
    void requestSnap() noexcept { slots.requestSnap(); }
    void refreshSlots() { slots.refreshSlots(); }
    bool slotsReady() const noexcept { return slots.isReady(); }
    SmoothingSlots& getSlots() noexcept { return slots; }

    void setTransport (const HostTransport& t, int startSample) noexcept;

    /** Runs the chain in place over at most the prepared maximum block. */
    void process (juce::AudioBuffer<double>& buffer, int position);

    /** Latency of the mirror's configuration (not the latched one), for the host. */
    int getLatencySamples() const noexcept;

    /** Copies the last n (at most 4096) samples of both scope traces, the input delayed to
        line up with the output. Lock-free; may mix samples from before and after a write. */
    void copyScope (float* in, float* out, int n) const noexcept;

    using ScopeRing = std::array<std::atomic<float>, scopeSize>;

    /** The copy behind copyScope, on any pair of rings: n is cut to 4096 and the latency that
        delays the input trace to [0, 4096]. */
    static void copyScopeRings (const ScopeRing& inRing, const ScopeRing& outRing, int writePos,
                                int latency, float* in, float* out, int n) noexcept;

    /** Audio thread, from the MATCH control: publishes a committed Output value (dB) for the
        processor's timer. The gain is stored before the flag, and the flag with release order,
        so the timer that takes the flag (acquire) always reads this gain. */
    void postMatchRequest (float outputDb) noexcept;

    /** Where and how long the recent chunks of the chain were, oldest entry overwritten first.
        Written on the audio thread; read it only while no block runs (tests, diagnostics). */
    struct ChunkRecord { int position = 0, length = 0; };
    static constexpr int chunkHistorySize = 64;
    int getChunkCount() const noexcept { return (int) chunkCount; }
    ChunkRecord getChunkRecord (int index) const noexcept { return chunkHistory[(size_t) (index & (chunkHistorySize - 1))]; }

    const EngineSpec& getSpec() const noexcept { return spec; }
    int getPreparedMaxBlock() const noexcept { return preparedMaxBlock; }
    int getScopeWritePos() const noexcept { return scopeWritePos.load(); }
    int getScopeLatency() const noexcept { return scopeLatency.load(); }

    const ModelEngine& getModelEngine (int i) const noexcept { return engines[(size_t) i]; }
    int getActiveIndex() const noexcept { return activeIndex; }
    bool isFading() const noexcept { return fading; }
    /** True while switching HOLD on primes the standby path, before its fade starts. */
    bool isPrimingHold() const noexcept { return primingHold; }
    int getDryDelay() const noexcept { return dryDelay; }
    int getHoldLatency() const noexcept { return holdLatency.load(); }
    int getTransformerLatency() const noexcept { return transformerLatency.load(); }
    const LatencyTable& getLatencyTable() const noexcept { return latencyTable; }
    const HoldStage& getHoldStage() const noexcept { return holdStage; }
    const LoudnessMatcher& getMatcher() const noexcept { return matcher; }

    /** Hold period in seconds for the mirror's HOLD mode (0 when Off). */
    double holdPeriodSeconds() const noexcept;

    static int toIndex (float choiceValue) noexcept { return (int) (choiceValue + 0.5f); }

private:
    struct LatchedConfig
    {
        int model = -1, bitsOrZx = -1, rateIndex = -1, multiplyIndex = -1, holdOn = 0, transformersOn = -1;

        bool operator== (const LatchedConfig& o) const noexcept
        {
            return model == o.model && bitsOrZx == o.bitsOrZx && rateIndex == o.rateIndex
                && multiplyIndex == o.multiplyIndex && holdOn == o.holdOn && transformersOn == o.transformersOn;
        }
    };

    LatchedConfig configFromMirror() const noexcept;
    void latchModelConfig (int engineIndex);
    void processChunk (juce::AudioBuffer<double>& buffer, int position);
    void startCrossfade (int n);
    void beginFade (int standby);
    void primeStandby (int standby);
    void beginHoldPriming (int standby);
    bool advanceHoldPriming (int n);
    double inputGainAtChunkStart() const noexcept;
    void updateMatch (int n);
    HoldSettings makeHoldSettings (int position) const noexcept;
    void runDriveStage (int pair, juce::AudioBuffer<double>& buffer, int n);
    void runLowStage (int pair, juce::AudioBuffer<double>& buffer, int n);
    void configureTransformers();
    void resetPaths();
    int latchedVariantLatency() const noexcept;
    static float chunkPeak (const juce::AudioBuffer<double>& b, int channels, int n) noexcept;

    EngineSpec spec;
    int preparedMaxBlock = 0;

    SmoothingSlots slots;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> mixRamp, outputRamp, inputRamp, bypassRamp;
    double primingGain = 1.0;

    juce::AudioBuffer<double> standbyBuffer, primingBuffer, workBuffer, dryRing;
    int dryMask = 0;
    int dryWritePos = 0;

    int dryDelay = 0, pendingDryDelay = 0;
    bool holdOn = false, pendingHoldOn = false;
    // Read by getLatencySamples on the message thread while a prepare may run on another.
    std::atomic<int> holdLatency { 0 };
    int activeIndex = 0;
    bool fading = false;
    double fadePosition = 0.0;
    double fadeStep = 0.01;

    // Switching HOLD on runs 3N samples of history through the standby path before the fade can
    // start. Done in one callback that costs several block periods, so it is spread: each chunk
    // primes at most holdPrimingSpeed times its own length, catching up on the chunks that arrive
    // meanwhile, and the fade starts on the chunk where the standby path has caught up.
    static constexpr int holdPrimingSpeed = 4;
    bool primingHold = false;
    int primingLag = 0;   // samples between the standby path's next input and this chunk's start
    std::array<bool, 2> transformersActive { false, false };
    std::atomic<int> transformerLatency { 0 };
    HostTransport transport;
    int chunkPosition = 0;

    LatchedConfig latched;
    ModelTable table;
    std::array<ModelEngine, 2> engines;
    HoldStage holdStage;
    LoudnessMatcher matcher;
    std::array<TransformerDriveStage, 2> driveStages;
    std::array<TransformerLowStage, 2> lowStages;
    LatencyTable latencyTable;

    // MATCH control
    int lastChangeCount = 0;
    bool awaitingOutput = false;
    double outputAtCommit = 0.0;
    double requestedOutput = 0.0;
    int triggerCountdown = 0;

    std::array<ChunkRecord, chunkHistorySize> chunkHistory {};
    unsigned chunkCount = 0;   // wraps: a long session in small blocks passes 2^31 chunks

    ScopeRing scopeIn {}, scopeOut {};
    std::atomic<int> scopeWritePos { 0 };
    std::atomic<int> scopeLatency { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
