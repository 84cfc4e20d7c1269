#pragma once

#include "engine/Biquad.h"
#include "engine/EngineSpec.h"
#include "engine/StereoFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace vorn
{

/** Transformers after the converter model: a bell around the low band that rises with the level
    in that band, plus the residue of a biased (hence asymmetric) saturation of the band, strongest
    at low level. Runs at the host rate and adds no latency.

    Pairs of channels run side by side. Setters mark the coefficients dirty and the next process() recomputes them. prepare()
    allocates; reset() and process() do not. */
class TransformerLowStage
{
public:
    TransformerLowStage() = default;

    void setBandHz (double hz) noexcept;
    void setBandQ (double q) noexcept;
    void setBellMaxDb (double db) noexcept;
    void setAttackS (double seconds) noexcept;
    void setReleaseS (double seconds) noexcept;
    void setThresholdDb (double db) noexcept;

    /** Stores the sizes (a rate <= 0 counts as 44100), recomputes the coefficients and clears the state. */
    void prepare (const EngineSpec& spec);
    void reset() noexcept;

    /** Processes min(prepared, buffer) channels in place. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    double getBandHz() const noexcept { return bandHz; }
    double getBandQ() const noexcept { return bandQ; }
    double getBellMaxDb() const noexcept { return bellMaxDb; }
    double getAttackS() const noexcept { return attackS; }
    double getReleaseS() const noexcept { return releaseS; }
    double getThresholdDb() const noexcept { return thresholdDb; }

    /** The bell's gain of a channel at its last processed sample, in dB (0 .. bellMaxDb). */
    double getBellGainDb (int channel) const noexcept;

    static constexpr double residueDrive = 4.0;
    static constexpr double residueBias = 0.15;

private:
    /** The state of a pair of channels, one lane each. */
    struct PairState
    {
        StereoFrame band[2] {}, bell[2] {};
        StereoFrame level {};
        StereoFrame previousResidue {}, dcBlocked {};
        StereoFrame bellGainDb {};
    };

    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    int maxBlock = 1;
    int channels = 1;

    double bandHz = 130.0;
    double bandQ = 0.8;
    double bellMaxDb = 2.5;
    double attackS = 0.005;
    double releaseS = 0.15;
    double thresholdDb = -14.0;
    std::atomic<bool> dirty { true };

    // Band-pass (constant 0 dB peak) and the bell's shared cos w0 and alpha.
    BiquadCoefficients bandCoefficients;
    double cosW0 = 1.0, alpha = 0.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    double threshold = 1.0;
    double dcCoef = 0.0;
    double biasTanh = 0.0;

    std::vector<PairState> state;   // one per pair of channels

    JUCE_DECLARE_NON_COPYABLE (TransformerLowStage)
};

} // namespace vorn
