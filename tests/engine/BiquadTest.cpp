#include "engine/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vorn;

namespace
{
    std::vector<double> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::normal_distribution<double> d (0.0, 0.3);
        std::vector<double> x ((size_t) n);
        for (auto& v : x)
            v = d (rng);
        return x;
    }

    BiquadCoefficients fromJuce (const juce::dsp::IIR::Coefficients<double>& c)
    {
        const auto* r = c.getRawCoefficients();
        return c.getFilterOrder() == 2 ? BiquadCoefficients { r[0], r[1], r[2], r[3], r[4] }
                                       : BiquadCoefficients { r[0], r[1], 0.0, r[2], 0.0 };
    }
}

// The block paths (the wavefront over two channels, planar or side by side) and the sample path (K-weighting,
// Transformers) must be the same filter, bit for bit, and the same as JUCE's IIR filter.
TEST (BiquadCascade, BlockAndSampleAndJuceAgreeBitForBit)
{
    using IIR = juce::dsp::IIR::Coefficients<double>;
    const std::vector<IIR::Ptr> designs {
        IIR::makeLowPass (48000.0, 3000.0, 0.9), IIR::makeHighShelf (48000.0, 2000.0, 0.7, 1.8),
        IIR::makePeakFilter (48000.0, 130.0, 0.8, 1.3), IIR::makeFirstOrderHighPass (48000.0, 40.0),
        IIR::makeBandPass (48000.0, 700.0, 2.0),
    };

    BiquadCascade<8> block, sample, frames;
    std::vector<juce::dsp::IIR::Filter<double>> juceLeft, juceRight;
    for (const auto& d : designs)
    {
        const auto k = fromJuce (*d);
        ASSERT_TRUE (block.addSection (k));
        ASSERT_TRUE (sample.addSection (k));
        ASSERT_TRUE (frames.addSection (k));
        juceLeft.emplace_back (d);
        juceRight.emplace_back (d);
    }

    const int n = 777;
    auto left = noise (n, 1), right = noise (n, 2);
    auto sampleLeft = left, sampleRight = right, juceL = left, juceR = right;

    // The two channels side by side, in blocks of other uneven lengths (some shorter than the
    // cascade, so the wavefront's start and end meet).
    std::vector<StereoFrame> stereo ((size_t) n);
    for (int i = 0; i < n; ++i)
        stereo[(size_t) i] = StereoFrame { left[(size_t) i], right[(size_t) i] };
    for (int start = 0, len = 2; start < n; start += len, len = len * 5 % 89 + 1)
        frames.processFrames (stereo.data() + start, juce::jmin (len, n - start));

    // Blocks of uneven lengths: the state carries over between them.
    for (int start = 0, len = 1; start < n; start += len, len = len * 3 % 97 + 1)
    {
        const int m = juce::jmin (len, n - start);
        double* channels[] = { left.data() + start, right.data() + start };
        block.process (channels, 2, m);
    }

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (stereo[(size_t) i][0], left[(size_t) i]) << i;
        ASSERT_EQ (stereo[(size_t) i][1], right[(size_t) i]) << i;
    }

    for (int i = 0; i < n; ++i)
    {
        sampleLeft[(size_t) i] = sample.processSample (0, sampleLeft[(size_t) i]);
        sampleRight[(size_t) i] = sample.processSample (1, sampleRight[(size_t) i]);

        for (auto& f : juceLeft)
            juceL[(size_t) i] = f.processSample (juceL[(size_t) i]);
        for (auto& f : juceRight)
            juceR[(size_t) i] = f.processSample (juceR[(size_t) i]);
    }

    EXPECT_EQ (left, sampleLeft);
    EXPECT_EQ (right, sampleRight);
    EXPECT_EQ (left, juceL);
    EXPECT_EQ (right, juceR);
}

TEST (BiquadCascade, EmptyPassesAFullOneRefusesAndResetForgets)
{
    BiquadCascade<2> c;
    EXPECT_EQ (c.processSample (0, 0.25), 0.25);

    const BiquadCoefficients k { 0.2, 0.3, 0.1, -0.5, 0.2 };
    EXPECT_TRUE (c.addSection (k));
    EXPECT_TRUE (c.addSection (k));
    EXPECT_FALSE (c.addSection (k));
    EXPECT_EQ (c.getNumSections(), 2);

    const double first = c.processSample (1, 1.0);
    c.processSample (1, 0.5);
    c.reset();
    EXPECT_EQ (c.processSample (1, 1.0), first);
}

// Side by side, the sections may run in pairs (two to a register where the processor has AVX2):
// every length of cascade, odd and even, must still be the one-sample-at-a-time filter to the
// bit, in blocks shorter and longer than the cascade, with the state carried between them.
TEST (BiquadCascade, FramesAgreeWithSamplesForEveryCascadeLength)
{
    using IIR = juce::dsp::IIR::Coefficients<double>;

    for (int count = 1; count <= 12; ++count)
    {
        BiquadCascade<12> frames, sample;
        for (int s = 0; s < count; ++s)
        {
            const double hz = 150.0 * (s + 1);
            const auto d = s % 3 == 0 ? IIR::makeLowPass (96000.0, 20.0 * hz, 0.6 + 0.1 * s)
                         : (s % 3 == 1 ? IIR::makePeakFilter (96000.0, hz, 0.9, 1.5) : IIR::makeFirstOrderHighPass (96000.0, hz));
            ASSERT_TRUE (frames.addSection (fromJuce (*d)));
            ASSERT_TRUE (sample.addSection (fromJuce (*d)));
        }

        const int n = 600;
        const auto left = noise (n, (unsigned) count), right = noise (n, (unsigned) count + 100);

        std::vector<StereoFrame> stereo ((size_t) n);
        for (int i = 0; i < n; ++i)
            stereo[(size_t) i] = StereoFrame { left[(size_t) i], right[(size_t) i] };
        for (int start = 0, len = 1; start < n; start += len, len = len * 7 % 41 + 1)
            frames.processFrames (stereo.data() + start, juce::jmin (len, n - start));

        for (int i = 0; i < n; ++i)
        {
            const double l = sample.processSample (0, left[(size_t) i]);
            const double r = sample.processSample (1, right[(size_t) i]);
            ASSERT_EQ (stereo[(size_t) i][0], l) << count << " sections, frame " << i;
            ASSERT_EQ (stereo[(size_t) i][1], r) << count << " sections, frame " << i;
        }

        for (int s = 0; s < count; ++s)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (frames.stateOf (c, s), sample.stateOf (c, s)) << count << " sections, section " << s;
    }
}
