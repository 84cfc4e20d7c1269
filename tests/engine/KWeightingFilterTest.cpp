#include "engine/KWeightingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

using namespace vorn;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    double sectionMagnitude (const KWeightingFilter::Section& s, double hz, double rate)
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * hz / rate);
        const auto z2 = z1 * z1;
        return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
    }

    double responseDb (double hz, double rate)
    {
        return 20.0 * std::log10 (sectionMagnitude (KWeightingFilter::shelfFor (rate), hz, rate)
                                  * sectionMagnitude (KWeightingFilter::highPassFor (rate), hz, rate));
    }
}

TEST (KWeightingFilter, CoefficientsAt48kHzEqualTheStandardsTable)
{
    const auto shelf = KWeightingFilter::shelfFor (48000.0);
    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1.0e-9);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1.0e-9);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1.0e-9);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1.0e-9);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1.0e-9);

    const auto highPass = KWeightingFilter::highPassFor (48000.0);
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1.0e-9);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1.0e-9);
}

TEST (KWeightingFilter, EveryRateGetsTheSameCurveBelowTheWarpedTop)
{
    // Rederived per rate, the response must agree with the 48 kHz curve wherever the bilinear
    // warping is small; a filter left at 48 kHz coefficients would be off by decibels. (The
    // high-pass keeps the standard's unnormalised numerator, which shifts the whole curve by a
    // few hundredths of a dB from rate to rate.)
    const double rates[] { 22050.0, 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 };
    const double freqs[] { 20.0, 40.0, 100.0, 500.0, 1000.0, 2000.0, 3000.0 };

    for (double rate : rates)
        for (double hz : freqs)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz rate, " << hz << " Hz");
            EXPECT_NEAR (responseDb (hz, rate), responseDb (hz, 48000.0), rate < 30000.0 ? 0.1 : 0.05);
        }

    // The landmarks of the curve: about +0.7 dB near 1 kHz and the +4 dB shelf on top.
    EXPECT_NEAR (responseDb (997.0, 48000.0), 0.69, 0.02);
    EXPECT_NEAR (responseDb (10000.0, 96000.0), 4.0, 0.1);
    EXPECT_LT (responseDb (10.0, 44100.0), -10.0);
}

TEST (KWeightingFilter, ANewFilterPassesTheSignalAndResetForgetsThePast)
{
    KWeightingFilter fresh;
    for (double x : { 1.0, -0.5, 0.25, 3.0, 0.0 })
        EXPECT_EQ (fresh.processSample (0, x), x);

    KWeightingFilter a, b;
    a.prepare (44100.0);
    b.prepare (44100.0);

    std::mt19937 rng (3);
    std::normal_distribution<double> noise;
    for (int i = 0; i < 1000; ++i)
        a.processSample (0, noise (rng));

    a.reset();
    for (int i = 0; i < 64; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        EXPECT_EQ (a.processSample (0, x), b.processSample (0, x));
    }
}
