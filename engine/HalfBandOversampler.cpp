#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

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

    // Four outputs at once: four independent sums keep the adder busy, each in the tap order.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const StereoFrame* w = in + i;
        StereoFrame s0 {}, s1 {}, s2 {}, s3 {};
        for (int j = 0; j < pairs; ++j)
        {
            const double k = h[j];
            const StereoFrame* a = w + j;
            const StereoFrame* b = w + history - j;
            s0 += (a[0] + b[0]) * k;
            s1 += (a[1] + b[1]) * k;
            s2 += (a[2] + b[2]) * k;
            s3 += (a[3] + b[3]) * k;
        }

        out[2 * i] = s0;
        out[2 * i + 2] = s1;
        out[2 * i + 4] = s2;
        out[2 * i + 6] = s3;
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
