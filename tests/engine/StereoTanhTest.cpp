#include "engine/StereoTanh.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace vorn;

namespace
{
    uint64_t bitsOf (double v)
    {
        uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    double fromBits (uint64_t b)
    {
        double v;
        std::memcpy (&v, &b, sizeof v);
        return v;
    }

    /** Every input through StereoTanh, in both lanes (paired with its neighbour in the other),
        compared bit for bit with std::tanh (NaN with NaN); the number of differences. */
    int differencesFromStd (const std::vector<double>& inputs)
    {
        std::vector<StereoFrame> frames (inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            frames[i] = StereoFrame { inputs[i], inputs[inputs.size() - 1 - i] };

        StereoTanh::process (frames.data(), (int) frames.size());

        int differences = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                const double x = lane == 0 ? inputs[i] : inputs[inputs.size() - 1 - i];
                const double expected = std::tanh (x);
                const double got = frames[i][lane];
                const bool same = std::isnan (expected) ? std::isnan (got) : bitsOf (got) == bitsOf (expected);

                if (! same && ++differences <= 5)
                    ADD_FAILURE() << "tanh (" << std::hexfloat << x << ") = " << expected << ", lanes gave " << got;
            }
        }

        return differences;
    }

    /** Values just around each point where glibc's tanh or expm1 changes branch (x and the
        argument 2|x| that tanh passes on), of both signs. */
    std::vector<double> branchEdges()
    {
        std::vector<double> edges { 0.0, 1.0, 22.0, 0x1p-55, 0x1p-28, 0x1.62e43p-3, 0x1.0a2b2p-1, 0x1.4p-2 };

        // Where k = trunc (2|x|/ln2 + 1/2) steps, through 19/20 and 56/57.
        for (int k = 2; k <= 64; ++k)
            edges.push_back ((k - 0.5) * 0.6931471805599453 / 2.0);

        std::vector<double> values;
        for (double e : edges)
        {
            double v = e;
            for (int step = 0; step < 40; ++step)
                v = std::nextafter (v, 0.0);

            for (int step = 0; step < 80; ++step)
            {
                values.push_back (v);
                values.push_back (-v);
                v = std::nextafter (v, 1.0e9);
            }
        }

        return values;
    }
}

TEST (StereoTanh, RunsInLanesWhereTheCpuHasFma)
{
   #if defined (__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2"))
    {
        EXPECT_TRUE (StereoTanh::isVectorised()) << "the lanes no longer match this C library's tanh";
    }
   #endif
}

TEST (StereoTanh, EqualsStdTanhOverADenseTable)
{
    // Every 2^-16 up to 24, and a spread of random magnitudes in every octave that matters.
    std::vector<double> inputs;
    for (int i = 0; i <= 24 * 65536; ++i)
        inputs.push_back (i * 0x1p-16 * (i % 2 == 0 ? 1.0 : -1.0));

    std::mt19937_64 random (2026);
    std::uniform_int_distribution<uint64_t> mantissa (0, (1ull << 52) - 1);
    for (int exponent = 1023 - 70; exponent <= 1023 + 6; ++exponent)
        for (int i = 0; i < 20000; ++i)
            inputs.push_back (fromBits (((uint64_t) (i & 1) << 63) | ((uint64_t) exponent << 52) | mantissa (random)));

    EXPECT_EQ (differencesFromStd (inputs), 0);
}

TEST (StereoTanh, EqualsStdTanhAtEveryBranchEdge)
{
    EXPECT_EQ (differencesFromStd (branchEdges()), 0);
}

TEST (StereoTanh, EqualsStdTanhForZerosDenormalsInfinitiesAndNaN)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> inputs {
        0.0, -0.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        0x1p-1030, -0x1p-1030, std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(),
        inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::signaling_NaN(), std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), 21.999999999999996, 22.0, -22.0, 700.0, 1.0e300
    };

    EXPECT_EQ (differencesFromStd (inputs), 0);

    // As on the audio thread, with denormals flushed: both sides see the same zeros.
    const juce::ScopedNoDenormals noDenormals;
    EXPECT_EQ (differencesFromStd (inputs), 0);
    EXPECT_EQ (differencesFromStd (branchEdges()), 0);
}
