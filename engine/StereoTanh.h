#pragma once

#include "engine/StereoFrame.h"

namespace vorn
{

/** std::tanh on both lanes of each frame, to the last bit, in a fraction of two calls' time.

    On x86-64 with FMA and AVX2, where the C library (glibc) computes tanh with its fdlibm code
    and an expm1 built for FMA, the same arithmetic runs here on two frames (four lanes) in one
    register: the same operations in the same order, fused exactly where glibc's are. At load, the lanes
    are compared with std::tanh over a sweep of inputs; on any other machine or C library, or if
    the sweep finds one difference, every lane goes through std::tanh itself. Lanes at 22 or
    beyond, infinite or NaN (rare in audio) always do.

    Allocation-free and lock-free; the floating-point mode (denormals flushed or not) counts as
    it does for std::tanh. */
class StereoTanh
{
public:
    /** x[i] = tanh (x[i]) per lane, for i in [0, n). */
    static void process (StereoFrame* x, int n) noexcept;

    /** Whether the lanes run side by side (true) or through std::tanh one at a time. */
    static bool isVectorised() noexcept;
};

} // namespace vorn
