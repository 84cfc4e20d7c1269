/*
 * Compares HalfBandOversampler with JUCE's two-times half-band equiripple oversampler. It checks
 * equal latency, then sample-by-sample agreement up and down across block patterns with a tanh
 * bend between them. It also checks that reset clears the history and that processing allocates
 * nothing. Upsampling returns 2n stereo frames that the caller may change in place before
 * downsample writes n samples back into the same left and right arrays.
 */
#include "engine/HalfBandOversampler.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>

using namespace vorn;

namespace
{
    /** Tones and noise, different in each channel, with a loud click. */
    juce::AudioBuffer<double> busySignal (int channels, int length)
    {
        // Channel c's slow tone has its frequency scaled by c + 1, so the channels differ; the 3.0
        // click at sample 777 hits both filters hard.
        juce::AudioBuffer<double> b (channels, length);
        std::mt19937 random (11);
        std::uniform_real_distribution<double> noise (-0.2, 0.2);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, 0.6 * std::sin (0.013 * i * (c + 1)) + 0.3 * std::sin (2.9 * i) + noise (random)
                                       + (i == 777 ? 3.0 : 0.0));
        return b;
    }

    double relativeError (double a, double b)
    {
        // The difference is scaled by the larger magnitude; the 1e-300 floor stops two zeros from
        // dividing by zero, and gives 0.
        return std::abs (a - b) / std::max (1.0e-300, std::max (std::abs (a), std::abs (b)));
    }

    struct BlockCase
    {
        int channels;
        int maxBlock;
        std::vector<int> blocks;   // cycled
    };

    class HalfBandAgainstJuce : public ::testing::TestWithParam<BlockCase> {};
}

TEST (HalfBandOversampler, HasJucesLengthsAndLatency)
{
    HalfBandOversampler ours;
    // Two channels, one stage (factor 2), maximum quality and integer latency; the same options
    // are used below.
    juce::dsp::Oversampling<double> juces (2, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, true);
    juces.initProcessing (64);

    EXPECT_EQ (ours.getLatencyInSamples(), juces.getLatencyInSamples());
    EXPECT_EQ (ours.getLatencyInSamples(), std::round (ours.getLatencyInSamples()));
    // Tap counts are three more than a multiple of four, for example 19 or 23.
    EXPECT_EQ ((ours.getUpTaps() - 3) % 4, 0);
    EXPECT_EQ ((ours.getDownTaps() - 3) % 4, 0);
}

TEST_P (HalfBandAgainstJuce, UpAndDownMatchJuceSampleBySample)
{
    // Both the twice-rate signal and the way back, with a change between them (as the saturator
    // makes one), block after block of varying length.
    const auto& p = GetParam();
    constexpr int length = 6000;
    const auto input = busySignal (p.channels, length);

    HalfBandOversampler ours;
    ours.prepare (p.maxBlock);
    juce::dsp::Oversampling<double> juces ((size_t) p.channels, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, true);
    juces.initProcessing ((size_t) p.maxBlock);

    auto theirs = input, mine = input;
    double worstUp = 0.0, worstDown = 0.0;
    size_t next = 0;

    for (int start = 0; start < length;)
    {
        // Block lengths cycle through the case's list, cut short at the signal's end.
        const int n = std::min (p.blocks[next++ % p.blocks.size()], length - start);

        juce::dsp::AudioBlock<double> block (theirs.getArrayOfWritePointers(), (size_t) p.channels, (size_t) start, (size_t) n);
        auto up = juces.processSamplesUp (block);

        double* left = mine.getWritePointer (0, start);
        // A null right pointer marks mono input.
        double* right = p.channels > 1 ? mine.getWritePointer (1, start) : nullptr;
        StereoFrame* frames = ours.upsample (left, right, n);

        ASSERT_EQ ((int) up.getNumSamples(), 2 * n);
        for (int i = 0; i < 2 * n; ++i)
            for (int c = 0; c < p.channels; ++c)
            {
                const double theirsUp = up.getSample (c, i);
                worstUp = std::max (worstUp, relativeError (theirsUp, frames[i][c]));
                ASSERT_LE (relativeError (theirsUp, frames[i][c]), 1.0e-12) << "up, channel " << c << " at " << 2 * start + i;

                // The same tanh bend is written into both upsampled signals, so the two
                // downsamplers see identical input.
                const double bent = std::tanh (1.5 * theirsUp);
                up.setSample (c, i, bent);
                frames[i][c] = bent;
            }

        juces.processSamplesDown (block);
        // downsample overwrites n samples at left and right, where the input came from.
        ours.downsample (left, right, n);
        start += n;
    }

    for (int c = 0; c < p.channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            worstDown = std::max (worstDown, relativeError (theirs.getSample (c, i), mine.getSample (c, i)));
            ASSERT_LE (relativeError (theirs.getSample (c, i), mine.getSample (c, i)), 1.0e-12) << "down, channel " << c << " at " << i;
        }

    // Each lane sums in JUCE's order, so the two agree to the last bit on this machine; the
    // bound above leaves room for a compiler that contracts multiply and add.
    RecordProperty ("worst_up", juce::String (worstUp, 3, true).toStdString());
    RecordProperty ("worst_down", juce::String (worstDown, 3, true).toStdString());
}

// The cases cover one full-size block, irregular short blocks down to 1 sample under a 64-sample
// maximum, and mono.
INSTANTIATE_TEST_SUITE_P (Blocks, HalfBandAgainstJuce,
                          ::testing::Values (BlockCase { 2, 512, { 512 } },
                                             BlockCase { 2, 64, { 1, 2, 3, 5, 7, 64, 13, 4 } },
                                             BlockCase { 1, 100, { 100, 37, 1 } }));

TEST (HalfBandOversampler, ResetForgetsTheHistory)
{
    HalfBandOversampler a, b;
    a.prepare (32);
    b.prepare (32);

    std::vector<double> loud (32, 0.9), left (32), right (32);
    a.upsample (loud.data(), loud.data(), 32);
    a.downsample (left.data(), right.data(), 32);
    // a has been driven with loud input; after reset it must match the untouched b to the bit.
    a.reset();

    std::vector<double> impulse (32, 0.0), fresh (32), freshRight (32);
    impulse[0] = 1.0;
    a.upsample (impulse.data(), nullptr, 32);
    a.downsample (left.data(), right.data(), 32);
    b.upsample (impulse.data(), nullptr, 32);
    // downsample is given a right buffer here even though the input was mono.
    b.downsample (fresh.data(), freshRight.data(), 32);

    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (left[(size_t) i], fresh[(size_t) i]) << i;
}

TEST (HalfBandOversampler, RunsWithoutAllocating)
{
    HalfBandOversampler o;
    o.prepare (256);
    std::vector<double> left (256, 0.25), right (256, -0.5);

    // Only calls made after the counter is created are counted, reset included.
    const AllocationCounter count;
    o.upsample (left.data(), right.data(), 256);
    o.downsample (left.data(), right.data(), 256);
    o.reset();
    EXPECT_EQ (count.allocations(), 0);
}
