#include "core/ValueTables.h"
#include "engine/ModelEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

using namespace vorn;

namespace
{
    using Model = ModelEngine::ModelIndex;

    /** At an 8 kHz host rate nothing is oversampled, no anti-alias filter exists and no model
        clock runs faster than the host: Linear at "Host" and ZX Spectrum 128 are their bare
        quantisers there. */
    constexpr double bareRate = 8000.0;

    juce::AudioBuffer<double> ramp (int channels, int length, double from, double to)
    {
        juce::AudioBuffer<double> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < length; ++k)
                b.setSample (c, k, from + (to - from) * k / (length - 1));
        return b;
    }

    std::set<double> distinctValues (const juce::AudioBuffer<double>& b, int channel, int from = 0)
    {
        std::set<double> values;
        for (int k = from; k < b.getNumSamples(); ++k)
            values.insert (b.getSample (channel, k));
        return values;
    }

    juce::AudioBuffer<double> sine (int channels, int length, double rate, double hz, double amplitude)
    {
        juce::AudioBuffer<double> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < length; ++k)
                b.setSample (c, k, amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * k / rate + c));
        return b;
    }
}

//==============================================================================
TEST (ModelQuantisers, Sp1200RoundsToTwelveBitsAndClipsAtFullScale)
{
    EXPECT_EQ (ModelEngine::quantizeLinear (0.3, 2048.0, false, 1.0, 0.0), 614.0 / 2048.0);
    EXPECT_EQ (ModelEngine::quantizeLinear (0.3, 2048.0, false, 1.0, 0.0), 0.2998046875);
    EXPECT_EQ (ModelEngine::quantizeLinear (-1.2, 2048.0, false, 1.0, 0.0), -1.0);
    EXPECT_EQ (ModelEngine::quantizeLinear (1.2, 2048.0, false, 1.0, 0.0), 2047.0 / 2048.0);
    // Halves round away from zero.
    EXPECT_EQ (ModelEngine::quantizeLinear (0.5 / 2048.0, 2048.0, false, 1.0, 0.0), 1.0 / 2048.0);
    EXPECT_EQ (ModelEngine::quantizeLinear (-0.5 / 2048.0, 2048.0, false, 1.0, 0.0), -1.0 / 2048.0);
}

TEST (ModelQuantisers, RoundHalvesAwayFromZeroAndKeepTheSignOfZero)
{
    // The linear quantiser against its definition with std::round, bit for bit: exact halves of a
    // step (either side of zero), values a hair inside and outside them, tiny negatives (which
    // round to -0), dither that lands on a half, and huge or NaN values.
    const double hair = std::ldexp (1.0, -40);
    for (const double L : { 2.0, 16.0, 2048.0, 32768.0, 8388608.0 })
    {
        std::vector<double> samples { 0.0, -0.0, -0.1 / L, 0.1 / L, -0.49 / L, 1.0e300, -1.0e300,
                                      std::numeric_limits<double>::quiet_NaN() };
        for (int k = -5; k <= 5; ++k)
            for (const double d : { 0.0, hair, -hair })
                samples.push_back ((k + 0.5 + d) / L);

        for (const double s : samples)
            for (const double dither : { 0.0, 0.5, -0.5, 0.25 })
            {
                double q = std::round (s * L + dither);
                q = q < -L ? -L : std::min (L - 1.0, q);
                const double expected = q / L / 1.0;
                const double got = ModelEngine::quantizeLinear (s, L, false, 1.0, dither);

                if (std::isnan (expected))
                    EXPECT_TRUE (std::isnan (got)) << s;
                else
                    EXPECT_EQ (std::memcmp (&expected, &got, sizeof (double)), 0)
                        << "L " << L << " s " << s << " dither " << dither << ": " << got << " instead of " << expected;
            }
    }

    // The gain-ranged quantiser rounds the same way.
    ModelEngine::GainRange range;
    EXPECT_EQ (ModelEngine::quantizeGainRanged (2.5 / 512.0, 512.0, 100, range), 3.0 / 512.0);
    EXPECT_EQ (ModelEngine::quantizeGainRanged (-2.5 / 512.0, 512.0, 100, range), -3.0 / 512.0);
    EXPECT_TRUE (std::signbit (ModelEngine::quantizeGainRanged (-0.2 / 512.0, 512.0, 100, range)));
}

TEST (ModelQuantisers, FollowerLiftsQuietSamplesBelowFullScaleAndScalesThemBack)
{
    const double L = 8.0;   // 4 bit
    // Without the follower 0.01 is below half a step and vanishes; lifted by 90 it survives.
    EXPECT_EQ (ModelEngine::quantizeLinear (0.01, L, false, 1.0, 0.0), 0.0);
    const double lifted = ModelEngine::quantizeLinear (0.01, L, true, 90.0, 0.0);
    EXPECT_NEAR (lifted, 0.01, 0.5 / L / 90.0);
    EXPECT_NE (lifted, 0.0);

    // The per-sample cap keeps a lifted sample at 0.99 (L - 1) / L: a gain of 1000 on 0.5
    // becomes a gain of 0.99 * 7/8 / 0.5.
    const double a = (L - 1.0) * 0.99 / (L * 0.5);
    EXPECT_DOUBLE_EQ (ModelEngine::quantizeLinear (0.5, L, true, 1000.0, 0.0), std::round (a * 0.5 * L) / L / a);

    // With the follower the input is clamped to the quantiser's range first, then capped.
    const double top = (L - 1.0) * 0.99 / (L * ((L - 1.0) / L));
    EXPECT_DOUBLE_EQ (ModelEngine::quantizeLinear (3.0, L, true, 1.0, 0.0), std::round (top * (L - 1.0)) / L / top);
    EXPECT_DOUBLE_EQ (ModelEngine::quantizeLinear (-3.0, L, true, 1.0, 0.0), std::round (-0.99 * (L - 1.0)) / L / (0.99 * (L - 1.0) / L));
}

TEST (ModelQuantisers, GainRangesStepDownOnLoudAndUpAfterQuietRuns)
{
    ModelEngine::GainRange r;
    const int hold = 5;
    const double L = 512.0;

    // Four quiet samples keep 0 dB; the fifth lifts the range to +10 dB.
    for (int i = 0; i < hold - 1; ++i)
        ModelEngine::quantizeGainRanged (0.01, L, hold, r);
    EXPECT_EQ (r.rangeIndex, 0);
    ModelEngine::quantizeGainRanged (0.01, L, hold, r);
    EXPECT_EQ (r.rangeIndex, 1);
    EXPECT_EQ (r.lowRun, 0);

    // Up to +30 dB and no further.
    for (int i = 0; i < 10 * hold; ++i)
        ModelEngine::quantizeGainRanged (0.001, L, hold, r);
    EXPECT_EQ (r.rangeIndex, 3);

    // At +30 dB a sample of 0.03 reads 0.949 > 0.875: the range drops on the next sample, not this one.
    const double loud = ModelEngine::quantizeGainRanged (0.03, L, hold, r);
    EXPECT_EQ (r.rangeIndex, 3);
    EXPECT_TRUE (r.rangeDownPending);
    EXPECT_NEAR (loud, 0.03, 0.5 / L / 31.6227766);
    ModelEngine::quantizeGainRanged (0.0, L, hold, r);
    EXPECT_EQ (r.rangeIndex, 2);
    EXPECT_FALSE (r.rangeDownPending);

    // A sample between a quarter and 0.875 of full scale breaks a quiet run.
    ModelEngine::GainRange s;
    for (int i = 0; i < hold - 1; ++i)
        ModelEngine::quantizeGainRanged (0.01, L, hold, s);
    ModelEngine::quantizeGainRanged (0.5, L, hold, s);
    EXPECT_EQ (s.lowRun, 0);
    ModelEngine::quantizeGainRanged (0.01, L, hold, s);
    EXPECT_EQ (s.rangeIndex, 0);

    // At 0 dB a loud sample only clips: the range cannot drop below 0 dB.
    ModelEngine::GainRange t;
    EXPECT_EQ (ModelEngine::quantizeGainRanged (2.0, L, hold, t), (L - 1.0) / L);
    EXPECT_EQ (ModelEngine::quantizeGainRanged (-2.0, L, hold, t), -1.0);
    EXPECT_EQ (t.rangeIndex, 0);

    // NaN reads as silence.
    EXPECT_EQ (ModelEngine::quantizeGainRanged (std::numeric_limits<double>::quiet_NaN(), L, hold, t), 0.0);
}

TEST (ModelQuantisers, ZxTakesTheNearestLevelAndTheLowerOneOnATie)
{
    // Dyadic levels make every midpoint exact: 0, 1/16 .. 14/16, 1.
    std::array<double, 16> levels {};
    for (int i = 0; i < 15; ++i)
        levels[(size_t) i] = i / 16.0;
    levels[15] = 1.0;
    const double mid = 8.0 / 16.0;

    auto level = [&] (double e) { return ModelEngine::quantizeToLevels (2.0 * e - 1.0, levels, mid, 1.0) / 2.0 + mid; };

    EXPECT_EQ (level (3.0 / 32.0), 1.0 / 16.0);    // halfway between 1/16 and 2/16
    EXPECT_EQ (level (3.0 / 32.0 + 1e-9), 2.0 / 16.0);
    EXPECT_EQ (level (15.0 / 16.0), 14.0 / 16.0);  // halfway between 14/16 and the top level 1
    EXPECT_EQ (level (15.0 / 16.0 + 1e-9), 1.0);
    EXPECT_EQ (level (0.0), 0.0);
    EXPECT_EQ (level (1.0), 1.0);
    EXPECT_EQ (ModelEngine::quantizeToLevels (5.0, levels, mid, 1.0), 1.0);   // clipped to the top level
    EXPECT_EQ (ModelEngine::quantizeToLevels (std::numeric_limits<double>::quiet_NaN(), levels, mid, 1.0), 0.0);

    // The input gain scales in and out again.
    EXPECT_EQ (ModelEngine::quantizeToLevels (0.25, levels, mid, 2.0), (12.0 / 16.0 - mid) * 2.0 / 2.0);
}

TEST (ModelQuantisers, DitherIsATriangularPureFunctionOfItsCounters)
{
    EXPECT_EQ (ModelEngine::ditherNoise (12345, 4, 2, 1), ModelEngine::ditherNoise (12345, 4, 2, 1));
    EXPECT_NE (ModelEngine::ditherNoise (12345, 4, 2, 1), ModelEngine::ditherNoise (12345, 4, 2, 0));
    EXPECT_NE (ModelEngine::ditherNoise (12345, 4, 2, 1), ModelEngine::ditherNoise (12345, 4, 3, 1));
    // Factor 1 counts like factor 2.
    EXPECT_EQ (ModelEngine::ditherNoise (77, 1, 0, 0), ModelEngine::ditherNoise (77, 2, 0, 0));

    double sum = 0.0, squares = 0.0, lowest = 1.0, highest = -1.0;
    int nearZero = 0, nearEdge = 0;
    constexpr int n = 200000;
    for (int i = 0; i < n; ++i)
    {
        const double d = ModelEngine::ditherNoise (i, 2, i & 1, i % 3);
        sum += d;
        squares += d * d;
        lowest = std::min (lowest, d);
        highest = std::max (highest, d);
        nearZero += std::abs (d) < 0.1 ? 1 : 0;
        nearEdge += std::abs (d) > 0.9 ? 1 : 0;
    }

    EXPECT_GT (lowest, -1.0);
    EXPECT_LT (highest, 1.0);
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (squares / n, 1.0 / 6.0, 0.005);    // variance of a triangle on (-1, 1)
    EXPECT_GT (nearZero, 8 * nearEdge);             // 0.19 of the mass against 0.01
}

//==============================================================================
TEST (ModelEngine, Sp1200QuantisesDcToItsTwelveBitCodes)
{
    ModelEngine e;
    e.prepare ({ 44100.0, 512, 2 });
    e.configure (Model::sp1200, 0, 0, 0, true);

    juce::AudioBuffer<double> b (2, 8000);
    for (int k = 0; k < b.getNumSamples(); ++k)
    {
        b.setSample (0, k, 0.3);
        b.setSample (1, k, -1.2);
    }
    e.process (b);

    // DC settles through the unity-gain filters onto the codes themselves.
    EXPECT_NEAR (b.getSample (0, 7999), 614.0 / 2048.0, 1e-9);
    EXPECT_NEAR (b.getSample (1, 7999), -1.0, 1e-9);
}

TEST (ModelEngine, LevelCountsOfTheBareQuantisers)
{
    struct Case
    {
        int model, bitsOrZx;
        int expectedCodes;
    };

    std::vector<Case> cases { { Model::sp1200, 0, 4096 }, { Model::zxSpectrum, 1, 16 } };
    for (int i = 2; i < ValueTables::numBitDepths; ++i)   // 16 bit and below: every code
        cases.push_back ({ Model::linear, i, 1 << ValueTables::bitDepths[i] });

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("model " + std::to_string (c.model) + " index " + std::to_string (c.bitsOrZx));

        ModelEngine e;
        e.prepare ({ bareRate, 512, 1 });
        e.configure (c.model, c.bitsOrZx, 0, 0, false);
        e.setDynamics (0.0, 10.0, 50.0);

        // SP-1200 keeps its Butterworth input filter even here: ramp slowly so it follows.
        const int length = juce::jmax (4096, 4 * c.expectedCodes);
        auto b = ramp (1, length + 400, -1.2, 1.2);
        e.process (b);

        EXPECT_EQ ((int) distinctValues (b, 0, 200).size(), c.expectedCodes);
    }
}

TEST (ModelEngine, DeepLinearDepthsUseEveryStepOfTheirGrid)
{
    for (int index : { 0, 1 })   // 24 and 20 bit
    {
        const double L = std::ldexp (1.0, ValueTables::bitDepths[index] - 1);
        ModelEngine e;
        e.prepare ({ bareRate, 512, 1 });
        e.configure (Model::linear, index, 0, 0, false);
        e.setDynamics (0.0, 10.0, 50.0);

        // A ramp one step per sample near zero, and both ends of the range.
        juce::AudioBuffer<double> b (1, 1002);
        for (int k = 0; k < 1000; ++k)
            b.setSample (0, k, (k - 500) / L);
        b.setSample (0, 1000, 2.0);
        b.setSample (0, 1001, -2.0);
        e.process (b);

        for (int k = 0; k < 1000; ++k)
            ASSERT_EQ (b.getSample (0, k) * L, (double) (k - 500)) << k;
        EXPECT_EQ (b.getSample (0, 1000), (L - 1.0) / L);
        EXPECT_EQ (b.getSample (0, 1001), -1.0);
    }
}

TEST (ModelEngine, ZxMonoHalvesALeftOnlySignalOnBothChannels)
{
    ModelEngine e;
    e.prepare ({ bareRate, 512, 2 });
    e.configure (Model::zxSpectrum, 0, 0, 0, false);
    ASSERT_TRUE (e.isZxMono());

    auto b = ramp (2, 2000, -1.0, 1.0);
    b.clear (1, 0, b.getNumSamples());
    const auto input = b;
    e.process (b);

    for (int k = 0; k < b.getNumSamples(); ++k)
    {
        const double expected = ModelEngine::quantizeToLevels (input.getSample (0, k) / 2.0, e.getZxLevels(),
                                                               e.getZxMid(), e.getZxGain());
        ASSERT_EQ (b.getSample (0, k), expected) << k;
        ASSERT_EQ (b.getSample (1, k), expected) << k;
    }

    // "Stereo" keeps the channels apart.
    e.configure (Model::zxSpectrum, 1, 0, 0, false);
    auto s = input;
    e.process (s);
    EXPECT_EQ (distinctValues (s, 1).size(), 1u);
    EXPECT_GT (distinctValues (s, 0).size(), 10u);
}

TEST (ModelEngine, ZxLevelsAreTheDacVoltagesNormalised)
{
    ModelEngine e;
    e.prepare ({ 44100.0, 512, 1 });
    const auto& levels = e.getZxLevels();
    EXPECT_EQ (levels.front(), 0.0);
    EXPECT_EQ (levels.back(), 1.0);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_GT (levels[i], levels[i - 1]);
    EXPECT_NEAR (levels[7], 0.1039 / 0.925, 1e-12);
    EXPECT_NEAR (e.getZxMid(), 0.4702 / 0.925, 1e-12);   // the level nearest 0.5
    EXPECT_EQ (e.getZxGain(), 1.0);
}

TEST (ModelEngine, OversamplingPathsFollowTheHostRate)
{
    struct Case
    {
        double rate;
        int fullFactor, hostLinearFactor;
    };

    for (const auto& c : { Case { 44100.0, 4, 2 }, Case { 48000.0, 4, 2 }, Case { 96000.0, 2, 1 },
                           Case { 192000.0, 1, 1 }, Case { 22050.0, 8, 4 }, Case { 8000.0, 1, 1 } })
    {
        SCOPED_TRACE (c.rate);
        ModelEngine e;
        e.prepare ({ c.rate, 512, 2 });

        e.configure (Model::sp1200, 0, 0, 0, true);
        EXPECT_EQ (e.getFactor(), c.fullFactor);
        EXPECT_EQ (e.isStepCorrectionOn(), c.rate >= 11000.0);

        e.configure (Model::linear, 2, 0, 0, true);
        EXPECT_EQ (e.getFactor(), c.hostLinearFactor);
        EXPECT_FALSE (e.isHoldActive());
        EXPECT_FALSE (e.isStepCorrectionOn());
        EXPECT_TRUE (e.isDitherOn());
        EXPECT_EQ (e.getLevels(), 32768.0);

        e.configure (Model::linear, 2, 7, 0, false);   // 8000 Hz
        EXPECT_EQ (e.getFactor(), c.fullFactor);
        EXPECT_FALSE (e.isDitherOn());
        EXPECT_EQ (e.isHoldActive(), c.fullFactor * c.rate > 8000.0);
    }
}

TEST (ModelEngine, ModelsSetTheirLevelsRatesAndChains)
{
    ModelEngine e;
    e.prepare ({ 44100.0, 512, 2 });
    const auto& d = e.getDesign();

    e.configure (Model::sp1200, 5, 3, 2, true);
    EXPECT_EQ (e.getLevels(), 2048.0);
    EXPECT_DOUBLE_EQ (e.getModelRate(), 26040.310400499973);
    EXPECT_TRUE (e.isHoldActive());
    EXPECT_FALSE (e.isDitherOn());
    EXPECT_EQ (e.getInputSections(), d.spInput.size());
    EXPECT_EQ (e.getOutputSections(), d.antiAlias.size());

    for (int m = 0; m < 4; ++m)
    {
        e.configure (Model::m93, 0, 0, m, true);
        EXPECT_EQ (e.getLevels(), 512.0);
        EXPECT_EQ (e.getModelRate(), ValueTables::multiplyRatesHz[m]);
        EXPECT_TRUE (e.isEmphasisOn());
        EXPECT_EQ (e.getInputSections(), d.m93In[(size_t) m].size());
        EXPECT_EQ (e.getRangeHoldCount(), (int) std::lround (0.025 * ValueTables::multiplyRatesHz[m]));
    }

    e.configure (Model::zxSpectrum, 1, 0, 0, true);
    EXPECT_EQ (e.getLevels(), 16.0);
    EXPECT_EQ (e.getModelRate(), 8000.0);
    EXPECT_FALSE (e.isZxMono());
    EXPECT_FALSE (e.isEmphasisOn());

    // Out-of-range indices are clamped to their tables.
    e.configure (Model::linear, 99, 99, 0, true);
    EXPECT_EQ (e.getLevels(), 2.0);                 // "2 bit"
    EXPECT_EQ (e.getModelRate(), 2000.0);      // the last rate
    e.configure (7, -3, -1, 0, true);
    EXPECT_EQ (e.getModel(), (int) Model::zxSpectrum);
}

TEST (ModelEngine, NonFiniteInputIsReadAsSilenceOrClampedAndNeverPoisonsTheState)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    for (int model = 0; model < 4; ++model)
    {
        SCOPED_TRACE (model);
        ModelEngine a, b;
        a.prepare ({ 44100.0, 512, 2 });
        b.prepare ({ 44100.0, 512, 2 });
        a.configure (model, 4, 2, 1, true);
        b.configure (model, 4, 2, 1, true);
        a.setDynamics (100.0, 10.0, 50.0);
        b.setDynamics (100.0, 10.0, 50.0);

        auto bad = sine (2, 4096, 44100.0, 440.0, 0.5);
        auto clean = bad;
        for (int k : { 100, 101, 2000 })
        {
            bad.setSample (0, k, nan);
            clean.setSample (0, k, 0.0);
        }
        bad.setSample (1, 300, inf);
        clean.setSample (1, 300, 16.0);
        bad.setSample (1, 301, -inf);
        clean.setSample (1, 301, -16.0);

        a.process (bad);
        b.process (clean);

        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < bad.getNumSamples(); ++k)
            {
                ASSERT_TRUE (std::isfinite (bad.getSample (c, k))) << c << " " << k;
                ASSERT_EQ (bad.getSample (c, k), clean.getSample (c, k)) << c << " " << k;
            }
    }
}

TEST (ModelEngine, TwoEnginesWithTheSameCountersProduceTheSameOutput)
{
    // The dither depends on nothing but the counters, so an engine whose counter is set to
    // another's follows it exactly: this is what lets a crossfade prime its standby engine.
    ModelEngine a, b;
    a.prepare ({ 48000.0, 512, 2 });
    b.prepare ({ 48000.0, 512, 2 });
    a.configure (Model::linear, 9, 0, 0, true);   // 4 bit: the dither is loud
    b.configure (Model::linear, 9, 0, 0, true);
    a.setDynamics (0.0, 10.0, 50.0);
    b.setDynamics (0.0, 10.0, 50.0);

    auto x = sine (2, 1000, 48000.0, 300.0, 0.3);
    auto y = x;
    a.process (x);
    b.process (y);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (x.getSample (1, k), y.getSample (1, k));

    // A different counter gives a different dither.
    b.reset();
    b.setDitherCounter (5);
    auto z = sine (2, 1000, 48000.0, 300.0, 0.3);
    auto w = z;
    a.reset();
    a.process (z);
    b.process (w);
    int differ = 0;
    for (int k = 0; k < 1000; ++k)
        differ += z.getSample (0, k) != w.getSample (0, k) ? 1 : 0;
    EXPECT_GT (differ, 100);
}

TEST (ModelEngine, FollowerMakesQuantisationNoiseFollowTheLevel)
{
    // 8 bit with the follower: a quiet sine keeps far more resolution than without it.
    auto error = [] (double amountPercent)
    {
        ModelEngine e;
        e.prepare ({ bareRate, 512, 1 });
        e.configure (Model::linear, 6, 0, 0, false);
        e.setDynamics (amountPercent, 10.0, 50.0);
        auto b = sine (1, 8000, bareRate, 200.0, 0.01);
        const auto input = b;
        e.process (b);
        double sum = 0.0;
        for (int k = 4000; k < 8000; ++k)
            sum += std::pow (b.getSample (0, k) - input.getSample (0, k), 2.0);
        return std::sqrt (sum / 4000.0);
    };

    EXPECT_LT (error (100.0), error (0.0) / 20.0);
}

TEST (ModelEngine, ConfigureAndProcessAllocateNothing)
{
    ModelEngine e;
    e.prepare ({ 44100.0, 512, 2 });
    e.configure (Model::linear, 2, 0, 0, true);
    auto b = sine (2, 512, 44100.0, 1000.0, 0.5);

    AllocationCounter counter;
    for (int model = 0; model < 4; ++model)
        for (int option = 0; option < 4; ++option)
        {
            e.configure (model, option, option * 3, option, true);
            e.setDynamics (100.0, 10.0, 50.0);
            e.process (b);
        }

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
}

TEST (ModelEngine, ConfigureResetsTheSignalState)
{
    ModelEngine e;
    e.prepare ({ 44100.0, 512, 1 });
    e.configure (Model::m93, 0, 0, 0, true);

    auto first = sine (1, 2000, 44100.0, 500.0, 0.8);
    e.process (first);
    EXPECT_EQ (e.getDitherCounter(), 2000);

    e.configure (Model::m93, 0, 0, 0, true);
    EXPECT_EQ (e.getDitherCounter(), 0);
    EXPECT_EQ (e.getGainRange (0).rangeIndex, 0);

    auto again = sine (1, 2000, 44100.0, 500.0, 0.8);
    ModelEngine fresh;
    fresh.prepare ({ 44100.0, 512, 1 });
    fresh.configure (Model::m93, 0, 0, 0, true);
    auto reference = again;
    e.process (again);
    fresh.process (reference);
    for (int k = 0; k < 2000; ++k)
        ASSERT_EQ (again.getSample (0, k), reference.getSample (0, k));
}

TEST (ModelEngine, M93RangesFollowTheSignalLevel)
{
    ModelEngine e;
    e.prepare ({ bareRate, 512, 1 });
    e.configure (Model::m93, 0, 0, 0, false);   // "1x": 32 kHz, above the host rate
    ASSERT_FALSE (e.isHoldActive());
    const int hold = e.getRangeHoldCount();
    ASSERT_EQ (hold, 200);                      // 25 ms at the 8 kHz it then runs at

    // A quiet DC (after the filters settle) climbs one range per 25 ms up to +30 dB.
    juce::AudioBuffer<double> b (1, 8 * hold);
    for (int k = 0; k < b.getNumSamples(); ++k)
        b.setSample (0, k, 0.002);
    e.process (b);
    EXPECT_EQ (e.getGainRange (0).rangeIndex, 3);
    // At +30 dB the quantiser's step is 1/512 of 1/31.6: the DC comes back within it.
    EXPECT_NEAR (b.getSample (0, b.getNumSamples() - 1), 0.002, 0.5 / 512.0 / 31.6227766 + 1e-9);

    // A loud passage brings it back down to 0 dB.
    for (int k = 0; k < b.getNumSamples(); ++k)
        b.setSample (0, k, 0.9);
    e.process (b);
    EXPECT_EQ (e.getGainRange (0).rangeIndex, 0);
}

TEST (ModelEngine, ClockSamplesTheInputAtItsOwnInstants)
{
    // Linear 24 bit at 6000 Hz on an 8 kHz host: no oversampling, no filters and no step
    // correction, so the output is the held value itself. The clock fires every 4/3 host
    // samples, and each held value is the input interpolated at that instant: a ramp of one
    // unit per sample reads 4k/3 - 1 at the k-th firing.
    ModelEngine e;
    e.prepare ({ bareRate, 512, 1 });
    e.configure (Model::linear, 0, 8, 0, false);
    e.setDynamics (0.0, 10.0, 50.0);
    ASSERT_TRUE (e.isHoldActive());
    ASSERT_EQ (e.getFactor(), 1);
    ASSERT_EQ (e.getOutputSections(), 0);

    const double unit = 1.0 / 8192.0;   // a thousand quantiser steps
    juce::AudioBuffer<double> b (1, 8000);
    for (int k = 0; k < 8000; ++k)
        b.setSample (0, k, (k - 4000) * unit);
    e.process (b);

    int firings = 0;
    double last = 0.0;   // held value before the first firing
    for (int k = 0; k < 8000; ++k)
    {
        const double y = b.getSample (0, k);
        if (y != last)
        {
            ++firings;
            ASSERT_NEAR (y / unit + 4000.0, 4.0 * firings / 3.0 - 1.0, 1e-3) << k;
            last = y;
        }
    }

    EXPECT_NEAR (firings, 6000, 1);   // the held value changes at most 6000 times a second
}

TEST (ModelEngine, OversampledPathIsTheExactSampleAndHoldSmoothedByALinearKernel)
{
    // Linear 24 bit at 8000 Hz on a 44.1 kHz host: the full path at four times the host rate.
    // Written independently of the engine's tick loop: the held signal as a continuous
    // staircase whose steps lie at the model clock's exact instants, each step holding the
    // filtered input interpolated there, then averaged under a two-tick triangle (the step
    // correction, one tick late), filtered again and decimated. 24 bits only add noise far
    // below the tolerance, while a step misplaced or unsmoothed errs by a sizeable part of it.
    constexpr double hostRate = 44100.0;
    ModelEngine e;
    e.prepare ({ hostRate, 512, 1 });
    e.configure (Model::linear, 0, 7, 0, false);
    e.setDynamics (0.0, 10.0, 50.0);
    ASSERT_EQ (e.getFactor(), 4);
    ASSERT_TRUE (e.isHoldActive());
    ASSERT_TRUE (e.isStepCorrectionOn());

    const int factor = e.getFactor(), length = 3000, ticks = length * factor;
    const auto input = sine (1, length, hostRate, 700.0, 0.5);

    auto runChain = [&] (std::vector<double>& x, const ModelFilterDesign::List& list)
    {
        for (int i = 0; i < juce::jmin (ModelEngine::maxSections, list.size()); ++i)
        {
            juce::dsp::IIR::Filter<double> f (list[i]);
            for (auto& v : x)
                v = f.processSample (v);
        }
    };

    std::vector<double> v ((size_t) ticks, 0.0);
    for (int j = 0; j < length; ++j)
        v[(size_t) (j * factor)] = input.getSample (0, j) * factor;
    runChain (v, e.getDesign().antiAlias);

    // The clock fires at tick positions n * ticksPerPeriod - 1 (n >= 1): its phase, which starts
    // at 0, is advanced before each tick is looked at.
    const double ticksPerPeriod = e.getOversampledRate() / e.getModelRate();
    std::vector<double> instants, heldValues;
    for (int n = 1; n * ticksPerPeriod - 1.0 < ticks; ++n)
    {
        const double p = n * ticksPerPeriod - 1.0;
        const int i = (int) std::floor (p);
        const double frac = p - i;
        instants.push_back (p);
        heldValues.push_back (i + 1 < ticks ? v[(size_t) i] + (v[(size_t) i + 1] - v[(size_t) i]) * frac : v[(size_t) i]);
    }

    // Share of a unit triangle on [-1, 1] below a.
    auto below = [] (double a)
    {
        if (a <= -1.0) return 0.0;
        if (a <= 0.0)  return 0.5 * (1.0 + a) * (1.0 + a);
        if (a < 1.0)   return 1.0 - 0.5 * (1.0 - a) * (1.0 - a);
        return 1.0;
    };

    std::vector<double> y ((size_t) ticks, 0.0);
    for (int T = 0; T < ticks; ++T)
    {
        const double centre = T - 1.0;
        double sum = 0.0;
        for (size_t n = 0; n < instants.size(); ++n)
        {
            if (instants[n] > centre + 1.0)
                break;
            const double end = n + 1 < instants.size() ? instants[n + 1] : 1.0e9;
            sum += heldValues[n] * (below (end - centre) - below (instants[n] - centre));
        }
        y[(size_t) T] = sum;
    }
    runChain (y, e.getDesign().antiAlias);

    auto b = input;
    e.process (b);

    for (int j = 0; j < length; ++j)
        ASSERT_NEAR (b.getSample (0, j), y[(size_t) (j * factor + factor - 1)], 1.0e-6) << j;
}

TEST (ModelEngine, LinearFollowerQuantisesEveryChannelAsTheBareQuantiserDoes)
{
    // Channels go through the quantiser two at a time, a lone last one beside a silent lane: each
    // must still be exactly what the bare quantiser makes of it with the gain and dither of its tick.
    for (const int channels : { 1, 2, 3 })
    {
        SCOPED_TRACE (channels);
        ModelEngine e;
        e.prepare ({ bareRate, 1, channels });
        e.configure (Model::linear, 9, 0, 0, true);   // 4 bit: every step shows
        e.setDynamics (100.0, 10.0, 50.0);

        auto input = sine (channels, 400, bareRate, 170.0, 0.3);
        for (int c = 0; c < channels; ++c)
            input.applyGain (c, 0, 400, 1.0 / (c + 1));

        for (int k = 0; k < 400; ++k)
        {
            const auto counter = e.getDitherCounter();
            juce::AudioBuffer<double> one (channels, 1);
            for (int c = 0; c < channels; ++c)
                one.setSample (c, 0, input.getSample (c, k));

            e.process (one);

            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (one.getSample (c, 0),
                           ModelEngine::quantizeLinear (input.getSample (c, k), e.getLevels(), true, e.getFollowerGain(),
                                                        ModelEngine::ditherNoise (counter, 1, 0, c)))
                    << "channel " << c << ", sample " << k;
        }
    }
}
