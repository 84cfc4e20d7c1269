#pragma once

#include "engine/Biquad.h"
#include "engine/EngineSpec.h"
#include "engine/HalfBandOversampler.h"
#include "engine/StereoFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vorn
{

/** Transformers before the converter model: a saturator at twice the host rate whose drive
    follows the low-frequency level of the signal, whose harmonics are high-passed before they are
    mixed back, and whose output tilts into a high shelf as the level rises.

    Oversampling is JUCE's half-band equiripple FIR at maximum quality with integer latency; that
    latency is the only delay Transformers adds. At a factor of 2 (the one the engine uses) the
    filter runs in HalfBandOversampler, which gives JUCE's output at a fraction of its cost; other
    factors go through juce::dsp::Oversampling itself. The saturator works on pairs of channels
    side by side. Setters mark the coefficients dirty and the next process() recomputes them.
    prepare() allocates (it rebuilds the oversampler); reset() and process() do not. */
class TransformerDriveStage
{
public:
    TransformerDriveStage();
    ~TransformerDriveStage();

    void setShelfGainDb (double db) noexcept;
    /** Takes effect on the oversampler at the next prepare(). */
    void setOversamplingFactor (int factor) noexcept;

    /** Stores the sizes (a rate <= 0 counts as 44100), rebuilds the oversampler, recomputes the
        coefficients and clears the state. */
    void prepare (const EngineSpec& spec);
    void reset() noexcept;

    /** Processes min(prepared, buffer) channels in place, in pieces of the prepared block length. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    bool hasOversampler() const noexcept { return oversampler != nullptr || ! halfBands.empty(); }
    /** The oversampler's latency in host samples (0 without one). */
    double getOversamplerLatency() const noexcept;

    int getOversamplingFactor() const noexcept { return oversamplingFactor; }
    double getShelfGainDb() const noexcept { return shelfGainDb; }
    /** The drive of a channel at its last processed sample (1e-6 .. maxDrive). */
    double getDrive (int channel) const noexcept;

    static constexpr double preGain = 4.0;
    static constexpr double residueMix = 1.4;
    static constexpr double blendThresholdDb = -18.0;
    static constexpr double levelLowpassHz = 20.0;
    static constexpr double attackS = 0.2;
    static constexpr double releaseS = 0.25;
    static constexpr double driveScale = 80.0;
    static constexpr double maxDrive = 4.0;
    static constexpr double residueHighpassHz = 4000.0;
    static constexpr double shelfHz = 3500.0;

private:
    /** The saturator's state for a pair of channels, one lane each. */
    struct PairState
    {
        StereoFrame lowpass {}, level {}, drive { 1.0e-6, 1.0e-6 };
        StereoFrame highpass[2] {}, shelf[2] {};
    };

    void updateCoefficients() noexcept;
    void processPiece (juce::AudioBuffer<double>& buffer, int numChannels, int offset, int length) noexcept;
    void saturate (StereoFrame* x, int numFrames, PairState& s) const noexcept;

    double sampleRate = 44100.0;
    int maxBlock = 1;
    int channels = 1;
    int oversamplingFactor = 8;
    double shelfGainDb = 3.18;
    std::atomic<bool> dirty { true };

    double coefficientRate = 0.0;   // stage rate the coefficients were made for
    double lowpassCoef = 0.0, attackCoef = 0.0, releaseCoef = 0.0, blendLevel = 0.006;
    BiquadCoefficients highpassCoefficients, shelfCoefficients;

    std::vector<PairState> state;                    // one per pair of channels
    std::vector<HalfBandOversampler> halfBands;      // factor 2: one per pair of channels
    std::unique_ptr<juce::dsp::Oversampling<double>> oversampler;   // any other factor
    std::vector<StereoFrame> frames;                 // JUCE's planar blocks, a pair at a time

    JUCE_DECLARE_NON_COPYABLE (TransformerDriveStage)
};

} // namespace vorn
