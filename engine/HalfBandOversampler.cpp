#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>

namespace vorn
{

namespace
{
    // juce::dsp::Oversampling's first 2x stage at maximum quality: transition widths and stopband
    // amplitudes as it passes them (float arithmetic, then widened).
    const double upTransition = (double) (0.10f * 0.5f);
    const double upStopbandDb = (double) -90.0f;
    const double downTransition = (double) (0.12f * 0.5f);
    const double downStopbandDb = (double) -75.0f;

    /** Two neighbouring frames, four lanes. */
    using FramePair = double __attribute__ ((vector_size (32)));

    // By reference: a 32-byte vector passed by value would change the ABI between the builds.
    inline void load (FramePair& v, const StereoFrame* p) noexcept { std::memcpy (&v, p, sizeof v); }
}

std::vector<double> HalfBandOversampler::design (double transitionWidth, double stopbandDb, double& centre)
{
    const auto fir = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* c = fir->getRawCoefficients();
    const auto length = (int) fir->getFilterOrder() + 1;   // 4 n + 3
    const int half = length / 2;                         // the centre, 2 n + 1

    std::vector<double> taps;
    for (int k = 0; k < half; k += 2)
        taps.push_back (c[k]);

    centre = c[half];
    return taps;
}

HalfBandOversampler::HalfBandOversampler()
{
    upTaps = design (upTransition, upStopbandDb, upCentre);
    downTaps = design (downTransition, downStopbandDb, downCentre);
    upPairs = (int) upTaps.size();
    downPairs = (int) downTaps.size();
}

void HalfBandOversampler::prepare (int newMaxBlock)
{
    maxBlock = std::max (1, newMaxBlock);
    narrow.assign ((size_t) (2 * upPairs - 1 + maxBlock), StereoFrame {});
    wide.assign ((size_t) (4 * downPairs - 2 + 2 * maxBlock), StereoFrame {});
}

void HalfBandOversampler::reset() noexcept
{
    std::fill (narrow.begin(), narrow.end(), StereoFrame {});
    std::fill (wide.begin(), wide.end(), StereoFrame {});
}

double HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // Each filter delays by half its order at twice the rate.
    return ((getUpTaps() - 1) + (getDownTaps() - 1)) * 0.5 / 2.0;
}

// The same operations whichever build runs: AVX2 holds two frames' sums in one register instead
// of two (no fused multiply-add is enabled, nor allowed in this file).
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
StereoFrame* HalfBandOversampler::upsample (const double* left, const double* right, int n) noexcept
{
    const int history = 2 * upPairs - 1;
    const int wideHistory = 4 * downPairs - 2;
    StereoFrame* in = narrow.data();
    StereoFrame* out = wide.data() + wideHistory;
    const double* h = upTaps.data();
    const int pairs = upPairs;

    for (int i = 0; i < n; ++i)
        in[history + i] = StereoFrame { 2.0 * left[i], right != nullptr ? 2.0 * right[i] : 0.0 };

    // Four outputs at once: independent sums keep the adder busy, each in the tap order. Two
    // neighbouring outputs' frames lie side by side, so their sums share a vector.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const StereoFrame* w = in + i;
        FramePair s01 {}, s23 {};
        for (int j = 0; j < pairs; ++j)
        {
            const double k = h[j];
            const StereoFrame* a = w + j;
            const StereoFrame* b = w + history - j;
            FramePair a01, a23, b01, b23;
            load (a01, a);
            load (a23, a + 2);
            load (b01, b);
            load (b23, b + 2);
            s01 += (a01 + b01) * k;
            s23 += (a23 + b23) * k;
        }

        out[2 * i] = StereoFrame { s01[0], s01[1] };
        out[2 * i + 2] = StereoFrame { s01[2], s01[3] };
        out[2 * i + 4] = StereoFrame { s23[0], s23[1] };
        out[2 * i + 6] = StereoFrame { s23[2], s23[3] };
        for (int m = 0; m < 4; ++m)
            out[2 * (i + m) + 1] = w[m + pairs] * upCentre;
    }

    for (; i < n; ++i)
    {
        // w[0] is the oldest input the even output needs, w[history] this one.
        const StereoFrame* w = in + i;
        StereoFrame even {};
        for (int j = 0; j < pairs; ++j)
            even += (w[j] + w[history - j]) * h[j];

        out[2 * i] = even;
        out[2 * i + 1] = w[pairs] * upCentre;
    }

    std::copy (in + n, in + n + history, in);
    return out;
}

void HalfBandOversampler::downsample (double* left, double* right, int n) noexcept
{
    const int history = 4 * downPairs - 2;
    StereoFrame* u = wide.data();
    const double* h = downTaps.data();
    const int pairs = downPairs;
    const int span = 2 * pairs - 1;   // even inputs between the oldest and the newest tap

    auto store = [left, right] (int i, StereoFrame sum) noexcept
    {
        left[i] = sum[0];
        if (right != nullptr)
            right[i] = sum[1];
    };

    // Four outputs at once, as in upsample().
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const StereoFrame* e = u + 2 * i;
        StereoFrame s0 {}, s1 {}, s2 {}, s3 {};
        for (int j = 0; j < pairs; ++j)
        {
            const double k = h[j];
            const StereoFrame* a = e + 2 * j;
            const StereoFrame* b = e + 2 * (span - j);
            s0 += (a[0] + b[0]) * k;
            s1 += (a[2] + b[2]) * k;
            s2 += (a[4] + b[4]) * k;
            s3 += (a[6] + b[6]) * k;
        }

        store (i, s0 + e[span] * downCentre);
        store (i + 1, s1 + e[span + 2] * downCentre);
        store (i + 2, s2 + e[span + 4] * downCentre);
        store (i + 3, s3 + e[span + 6] * downCentre);
    }

    for (; i < n; ++i)
    {
        // Even inputs at e[0], e[2], ... e[2 span]; the centre tap meets an odd input.
        const StereoFrame* e = u + 2 * i;
        StereoFrame sum {};
        for (int j = 0; j < pairs; ++j)
            sum += (e[2 * j] + e[2 * (span - j)]) * h[j];

        store (i, sum + e[span] * downCentre);
    }

    std::copy (u + 2 * n, u + 2 * n + history, u);
}

} // namespace vorn
