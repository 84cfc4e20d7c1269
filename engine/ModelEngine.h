#pragma once

#include "core/ChoiceLists.h"
#include "engine/Biquad.h"
#include "engine/EngineSpec.h"
#include "engine/ModelFilterDesign.h"
#include "engine/ModelTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vorn
{

/** One converter model at work: input filters at an oversampled rate, a sample-and-hold clock
    at the model's rate, the model's quantiser, step correction, output filters and back to the
    host rate.

    Life cycle as in juce_dsp: prepare() sizes everything and designs every filter (allocates);
    configure() selects a model and resets; process() runs in place. configure() and process()
    run on the audio thread and never allocate: configure copies the numbers of sections designed
    in prepare (all biquads) into fixed chains, so no reference-counted coefficient object is
    touched there. The chains are biquad cascades run over sub-blocks of oversampled ticks, two
    channels at a time side by side in one vector register. */
class ModelEngine
{
public:
    enum ModelIndex
    {
        linear = (int) ConverterModel::linear,
        sp1200 = (int) ConverterModel::sp1200,
        m93 = (int) ConverterModel::m93,
        zxSpectrum = (int) ConverterModel::zxSpectrum
    };

    /** Sections a filter chain can run. */
    static constexpr int maxSections = 10;

    explicit ModelEngine (const ModelTable& table = ModelTable::standard());
    ~ModelEngine();

    /** Sets the host rate and channel count, the ZX levels, the per-channel state and designs
        every filter. Not for the audio thread. */
    void prepare (const EngineSpec& spec);

    /** Selects the model and its chains, then resets. Indices are clamped to their tables:
        bitsOrZx is the bit-depth index for Linear and "Mono"/"Stereo" for ZX Spectrum 128. */
    void configure (int newModel, int bitsOrZx, int rateIndex, int multiplyIndex, bool ditherOn) noexcept;

    /** Clears the signal state: clock, follower, dither counter, held values and filters. */
    void reset() noexcept;

    /** Linear level follower: amount in percent (ramped over 10 ms once audio has run), times in ms. */
    void setDynamics (double amountPercent, double attackMs, double releaseMs) noexcept;

    /** Processes the first min(channels, buffer channels) channels of the buffer in place. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    /** A crossfade's incoming engine takes over the outgoing one's level follower when both are
        Linear's, so that it lifts the signal as much from its first sample. */
    void takeOverFollower (const ModelEngine& outgoing) noexcept;

    /** Sets the dither's sample counter, so that a primed engine counts alike with another. */
    void setDitherCounter (int64_t counter) noexcept { ditherCounter = counter; }

    /** The M.93 passband edges for "1x" to "8x", in Hz. Constant after construction. */
    std::array<double, 4> m93PassbandEdges() const noexcept;

    //==============================================================================
    /** Gain-range state of one M.93 channel. */
    struct GainRange
    {
        int rangeIndex = 0;
        bool rangeDownPending = false;
        int lowRun = 0;
    };

    /** Linear and SP-1200 quantiser with L steps per polarity. With the follower, the sample is
        lifted by up to followerGain (kept below full scale) before quantising and scaled back. */
    static double quantizeLinear (double s, double levels, bool follower, double followerGain,
                                  double ditherValue) noexcept;

    /** M.93: L steps per polarity behind four gain ranges of 0, 10, 20 and 30 dB. */
    static double quantizeGainRanged (double s, double levels, int rangeHoldCount, GainRange& state) noexcept;

    /** ZX Spectrum 128: the DAC level nearest the sample (the lower one on a tie). */
    static double quantizeToLevels (double s, const std::array<double, 16>& levels, double mid, double gain) noexcept;

    /** TPDF dither in (-1, 1) steps, a pure function of the sample counter, tick and channel. */
    static double ditherNoise (int64_t counter, int factor, int subIndex, int channel) noexcept;

    //==============================================================================
    int getFactor() const noexcept { return factor; }
    int getChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getOversampledRate() const noexcept { return oversampledRate; }
    double getModelRate() const noexcept { return modelRate; }
    bool isHoldActive() const noexcept { return holdActive; }
    bool isDitherOn() const noexcept { return dither; }
    bool isStepCorrectionOn() const noexcept { return stepCorrection; }
    bool isEmphasisOn() const noexcept { return emphasisOn; }
    bool isZxMono() const noexcept { return zxMono; }
    int getInputSections() const noexcept { return inputFilters; }
    int getOutputSections() const noexcept { return outputFilters; }
    int getRangeHoldCount() const noexcept { return rangeHoldCount; }
    const std::array<double, 16>& getZxLevels() const noexcept { return zxLevels; }
    double getZxMid() const noexcept { return zxMid; }
    double getZxGain() const noexcept { return zxGain; }
    const ModelFilterDesign::Lists& getDesign() const noexcept { return design; }
    GainRange getGainRange (int channel) const noexcept;

    int getModel() const noexcept { return model; }
    double getLevels() const noexcept { return levels; }
    int64_t getDitherCounter() const noexcept { return ditherCounter; }
    double getEnvelope() const noexcept { return envelope; }
    double getFollowerGain() const noexcept { return followerGain; }

private:
    double envelope = 0.0;
    double followerGain = 1.0;
    double levels = 32768.0;
    double levelsInverse = 1.0 / 32768.0;   // 1/levels when multiplying by it is exact, else 0
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> amount;
    int model = linear;
    int64_t ditherCounter = 0;

    /** Ten filter sections and an emphasis section. */
    static constexpr int chainLength = maxSections + 1;

    /** The sections a chain runs, in order, for one pair of channels: up to ten filter sections
        and the emphasis section after (input) or before (output) them. */
    using Chain = BiquadCascade<chainLength>;

    struct ChannelState
    {
        double prevIn = 0.0, held = 0.0, stepCarry = 0.0;
        GainRange range;
    };

    /** Host samples handled per pass through the tick scratch. */
    static constexpr int subBlock = 64;

    void processSubBlock (juce::AudioBuffer<double>& buffer, int numChannels, int start, int length) noexcept;
    /** Advances the model clock by a tick: whether the tick takes a sample, and if so `at`, where
        between the last tick and this one the clock fell (1 without HOLD). */
    bool clockTakes (double& at) noexcept;
    void genericTicks (int numChannels, int numTicks) noexcept;
    void linearPairTicks (int numChannels, int numTicks) noexcept;
    double quantize (int channel, double s, double currentAmount) noexcept;
    static void appendSections (const ModelFilterDesign::List& list, Chain& chain) noexcept;
    static void appendSection (const ModelFilterDesign::Coefficients* coefficients, Chain& chain) noexcept;
    void runChains (std::vector<Chain>& chains, int numChannels, int numTicks) noexcept;
    StereoFrame* pairTicks (int pair) noexcept { return ticks.data() + (size_t) pair * (size_t) ticksPerPair; }
    void computeFollowerCoefficients() noexcept;

    ModelTable table;
    double sampleRate = 44100.0;
    double oversampledRate = 44100.0;
    int factor = 1;
    int channels = 2;
    bool dither = false;
    double modelRate = 44100.0;
    bool holdActive = false;
    double phase = 0.0, phaseStep = 1.0;
    int rangeHoldCount = 1;
    double attackMs = 10.0, releaseMs = 50.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    int subIndex = 0;

    std::array<double, 16> zxLevels {};
    double zxMid = 0.5;
    double zxGain = 1.0;
    bool zxMono = true;

    bool inputChainOn = false, outputChainOn = false;
    bool emphasisOn = false;
    bool stepCorrection = false;

    ModelFilterDesign::Lists design;
    std::vector<Chain> inputChains, outputChains;   // one per pair of channels, all alike
    int inputFilters = 0, outputFilters = 0;
    std::vector<ChannelState> state;
    // One sub-block at the oversampled rate, per pair of channels side by side.
    static constexpr int ticksPerPair = subBlock * 8;   // eight ticks a sample at most
    std::vector<StereoFrame> ticks;

    JUCE_DECLARE_NON_COPYABLE (ModelEngine)
};

} // namespace vorn
