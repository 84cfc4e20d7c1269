#pragma once

#include "engine/StereoFrame.h"

#include <vector>

namespace vorn
{

/** Twice the rate and back again for one pair of channels, with the half-band equiripple FIR
    that juce::dsp::Oversampling<double> designs for one 2x stage at its maximum quality: the same
    coefficients, the same latency and, sample for sample, the same output.

    What it saves over JUCE's stage: of each filter only the nonzero taps are visited (every other
    tap of a half-band filter is zero but the centre one), each symmetric pair of taps costs one
    multiply, the two channels share one vector register, and nothing is shifted per sample. The
    input and the twice-rate signal each sit in one buffer behind the history they need, which
    moves to the front once per block. Each lane sums its taps in JUCE's order, so the results
    are JUCE's to the last bit.

    prepare() allocates; reset(), upsample() and downsample() do not. */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** Sizes the buffers for blocks of up to maxBlock host samples and clears them. */
    void prepare (int maxBlock);

    /** Clears the filters' history. */
    void reset() noexcept;

    /** n host samples (n at most the prepared block) of two channels to 2n frames at twice the
        rate, returned; right may be nullptr for a single channel (its lane is then silent). The
        frames stay valid, and may be changed in place, until downsample(). */
    StereoFrame* upsample (const double* left, const double* right, int n) noexcept;

    /** The 2n frames that upsample() returned back to n host samples; right may be nullptr. */
    void downsample (double* left, double* right, int n) noexcept;

    /** Up and down together, in host samples: an integer for these filters. */
    double getLatencyInSamples() const noexcept;

    /** The designed filters' lengths (taps, zeros included). */
    int getUpTaps() const noexcept { return 4 * upPairs - 1; }
    int getDownTaps() const noexcept { return 4 * downPairs - 1; }

private:
    /** Nonzero off-centre taps h[0], h[2], ... h[M - 1] of a filter of 2M + 1 taps (M odd), from
        juce::dsp::FilterDesign's half-band equiripple design; the centre tap is 1/2. */
    static std::vector<double> design (double transitionWidth, double stopbandDb, double& centre);

    std::vector<double> upTaps, downTaps;
    double upCentre = 0.5, downCentre = 0.5;
    int upPairs = 0, downPairs = 0;   // taps in upTaps, downTaps
    int maxBlock = 0;

    // Host-rate input (times two, as the zero-stuffed signal needs) behind 2 upPairs - 1 frames of
    // history; the twice-rate signal behind 4 downPairs - 2 frames of history.
    std::vector<StereoFrame> narrow, wide;
};

} // namespace vorn
