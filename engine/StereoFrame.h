#pragma once

namespace vorn
{

/** Two channels of one sample side by side in one vector register (SSE2 on x86-64, NEON on
    arm64), through GCC's vector extensions. Each lane does exactly the arithmetic of the scalar
    code it replaces, in the same order, so that a stereo loop gives the same bits as two mono
    ones: no fused multiply-add, no reassociation. */
using StereoFrame = double __attribute__ ((vector_size (16)));

/** The lanes' magnitudes: the sign bit cleared, as std::abs does. */
inline StereoFrame stereoAbs (StereoFrame x) noexcept
{
    using Bits = long long __attribute__ ((vector_size (16)));
    constexpr Bits magnitude { 0x7fffffffffffffffll, 0x7fffffffffffffffll };
    return (StereoFrame) ((Bits) x & magnitude);
}

/** juce::jmax per lane: a < b ? b : a. */
inline StereoFrame stereoMax (StereoFrame a, StereoFrame b) noexcept { return a < b ? b : a; }

/** juce::jmin per lane: b < a ? b : a. */
inline StereoFrame stereoMin (StereoFrame a, StereoFrame b) noexcept { return b < a ? b : a; }

/** juce::jlimit per lane: v < lo ? lo : (hi < v ? hi : v). */
inline StereoFrame stereoLimit (StereoFrame lo, StereoFrame hi, StereoFrame v) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

/** Both lanes set to x. */
inline StereoFrame stereoSplat (double x) noexcept { return StereoFrame { x, x }; }

} // namespace vorn
