#pragma once

#include "engine/Biquad.h"

namespace vorn
{

/** The K-weighting of loudness measurement (a high shelf then a high-pass, as in ITU-R BS.1770),
    re-derived for any sample rate, for one or two channels: a cascade of two biquad sections.

    A filter that was never prepared passes the signal unchanged. */
class KWeightingFilter
{
public:
    using Section = BiquadCoefficients;

    static Section shelfFor (double sampleRate) noexcept;
    static Section highPassFor (double sampleRate) noexcept;

    /** Sets the coefficients for the rate and clears the state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { sections.reset(); }

    /** One sample of channel 0 or 1. */
    double processSample (int channel, double x) noexcept { return sections.processSample (channel, x); }

    const Section& getShelf() const noexcept { return sections.getSection (0); }
    const Section& getHighPass() const noexcept { return sections.getSection (1); }

private:
    BiquadCascade<2> sections;
};

} // namespace vorn
