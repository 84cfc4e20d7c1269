#pragma once

#include "engine/StereoFrame.h"

namespace vorn
{

struct BiquadCoefficients;

/** A cascade of biquad sections over frames of two channels, two sections at a time in the four
    lanes of an AVX register: the wavefront of BiquadCascade::processFrames (at step k section m
    works on frame k - m), with sections 2p and 2p + 1 side by side. Each lane does exactly the
    scalar step's arithmetic in its order (no fused multiply-add), so the output and the state
    are BiquadCascade's to the last bit.

    Runs only where the processor has AVX2; process() returns false (and touches nothing)
    elsewhere, or for fewer than two or more than twelve sections. */
class BiquadSectionPairs
{
public:
    static constexpr int maxSections = 12;

    /** numFrames frames of x in place through count sections; z1 and z2 hold each section's
        state (both channels), read before and written after. */
    static bool process (const BiquadCoefficients* sections, int count, StereoFrame* z1, StereoFrame* z2,
                         StereoFrame* x, int numFrames) noexcept;
};

} // namespace vorn
