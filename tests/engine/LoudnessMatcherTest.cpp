#include "engine/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vorn;

namespace
{
    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

    /** Drives a matcher the way the engine's mix step does: stereo noise as the dry signal and
        the same noise scaled as the wet one, one gain step per sample. */
    struct Driver
    {
        explicit Driver (LoudnessMatcher& m, double rate = 48000.0) : matcher (m)
        {
            matcher.prepare ({ rate, 512, 2 });
        }

        void run (double seconds, double wetDb, double dryLevel = 0.1)
        {
            runSamples ((int) std::lround (seconds * matcher.getSampleRate()), wetDb, dryLevel);
        }

        void runSamples (int samples, double wetDb, double dryLevel = 0.1)
        {
            const double wetGain = dbToGain (wetDb);
            for (int k = 0; k < samples; ++k)
            {
                for (int c = 0; c < 2; ++c)
                {
                    const double x = dryLevel * noise (rng);
                    matcher.addSample (c, x, wetGain * x);
                }
                matcher.countSample();
                lastGain = matcher.nextGain();
            }
        }

        void runWindows (int windows, double wetDb, double dryLevel = 0.1)
        {
            runSamples (windows * matcher.getWindowLength(), wetDb, dryLevel);
        }

        LoudnessMatcher& matcher;
        std::mt19937 rng { 7 };
        std::normal_distribution<double> noise;
        double lastGain = 1.0;
    };
}

TEST (LoudnessMatcher, WindowConstantsFollowTheRate)
{
    struct Case { double rate; int window, minBase, cap, holdoff, quiet; };
    const Case cases[] {
        { 48000.0, 480, 40, 350, 10, 50 },
        { 44100.0, 441, 40, 350, 10, 50 },
        { 96000.0, 960, 40, 350, 10, 50 },
        { 22050.0, 221, 40, 349, 10, 50 },   // 220.5 rounds up; a window of 10.02 ms
        { 8000.0, 80, 40, 350, 10, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LoudnessMatcher m;
        m.prepare ({ c.rate, 512, 2 });
        EXPECT_EQ (m.getWindowLength(), c.window);
        EXPECT_EQ (m.getMinWindowsBase(), c.minBase);
        EXPECT_EQ (m.getMinWindows(), c.minBase);
        EXPECT_EQ (m.getCapWindows(), c.cap);
        EXPECT_EQ (m.getHoldoffWindows(), c.holdoff);
        EXPECT_EQ (m.getQuietWindows(), c.quiet);
    }

    LoudnessMatcher fresh;
    EXPECT_EQ (fresh.getWindowLength(), 441);
    EXPECT_EQ (fresh.getMinWindows(), 40);
    EXPECT_EQ (fresh.getGainDb(), 0.0);

    LoudnessMatcher m;
    m.prepare ({ 48000.0, 512, 0 });
    EXPECT_EQ (m.getChannels(), 1);
    m.prepare ({ 48000.0, 512, 6 });
    EXPECT_EQ (m.getChannels(), 2);
}

TEST (LoudnessMatcher, TheLimitCutsTheCorrectionAndPublishesTheResidual)
{
    struct Case { double wetDb, correction, tolerance, residual; int state; };
    const Case cases[] {
        { -30.0, 4.0, 0.1, 6.0, LoudnessMatcher::atLimit },    // Output +20 leaves only +4 dB
        { -10.0, -10.0, 0.3, 0.0, LoudnessMatcher::matching },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wetDb);
        LoudnessMatcher m;
        Driver d (m);
        m.setOutputOffset (20.0);
        m.setActive (true, false);

        for (int i = 0; i < 60; ++i)
        {
            d.run (0.1, c.wetDb);
            ASSERT_LE (m.getCorrection(), 4.0);
            ASSERT_TRUE (std::isfinite (m.getCorrection()));
        }

        EXPECT_NEAR (m.getCorrection(), c.correction, c.tolerance);
        EXPECT_NEAR (m.getResidual(), c.residual, 0.01);
        EXPECT_EQ (m.publishedState.load(), c.state);
        EXPECT_FLOAT_EQ (m.publishedCorrection.load(), (float) m.getCorrection());
        EXPECT_FLOAT_EQ (m.publishedResidual.load(), (float) m.getResidual());
        EXPECT_NEAR (d.lastGain, dbToGain (m.getCorrection()), 1.0e-12);
    }
}

TEST (LoudnessMatcher, WaitsThenConvergesFastThenFollowsSlowlyWithHysteresis)
{
    LoudnessMatcher m;
    Driver d (m);
    m.setActive (true, false);

    // The first 39 audible windows only measure.
    d.runWindows (39, -6.0);
    EXPECT_EQ (m.getCorrection(), 0.0);
    d.runWindows (1, -6.0);
    EXPECT_GT (m.getCorrection(), 0.2);

    // By the end of the first 3.5 s it is close.
    d.runWindows (350 - 40, -6.0);
    EXPECT_EQ (m.getLongCount(), 350);
    EXPECT_NEAR (m.getCorrection(), 6.0, 0.15);
    const double settled = m.getCorrection();

    // A change that stays inside the 0.3 dB band is ignored...
    d.run (3.0, -6.15);
    EXPECT_EQ (m.getCorrection(), settled);
    EXPECT_FALSE (m.isCorrecting());

    // ...one beyond it is followed until the error against the (still moving) long means is
    // below 0.05 dB, which leaves the correction inside the band.
    d.run (3.0, -7.5);
    EXPECT_TRUE (m.isCorrecting());
    EXPECT_GT (m.getCorrection(), settled + 0.3);
    d.run (30.0, -7.5);
    EXPECT_FALSE (m.isCorrecting());
    EXPECT_NEAR (m.getCorrection(), 7.5, 0.3);
}

TEST (LoudnessMatcher, EachWindowStepsTheCorrectionByItsPhasesRule)
{
    // The wet signal is the dry one at -6 dB sample by sample, so the long means put the wanted
    // correction at exactly 6 dB from the first window on, and every step can be followed window
    // by window: nothing until minWindows, then minWindows * cAdapt / n of the error while
    // n < 350, then cSlow of it from the first error of 0.3 dB or more until one below 0.05 dB.
    const double cAdapt = 1.0 - std::exp (-0.01 / 0.2), cSlow = 1.0 - std::exp (-0.01 / 2.0);

    struct Case { double holdPeriod; int minWindows; bool slowPhaseRuns; };
    const Case cases[] {
        { 0.0, 40, false },     // converged to within 0.3 dB by the end of the fast phase
        { 3.49, 349, true },    // one fast step, then the slow phase takes over
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.minWindows);
        LoudnessMatcher m;
        Driver d (m);
        m.setHoldPeriod (c.holdPeriod);
        ASSERT_EQ (m.getMinWindows(), c.minWindows);
        m.setActive (true, false);

        double expected = 0.0;
        bool correcting = false, slowSteps = false;
        for (int n = 1; n <= 1400; ++n)
        {
            d.runWindows (1, -6.0);

            const double e = 6.0 - expected;
            if (n >= c.minWindows && n < 350)
            {
                expected += (c.minWindows * cAdapt / n) * e;
            }
            else if (n >= 350)
            {
                correcting = correcting || std::abs (e) >= 0.3;
                if (correcting)
                {
                    expected += cSlow * e;
                    slowSteps = true;
                    correcting = std::abs (e) >= 0.05;
                }
            }

            ASSERT_NEAR (m.getCorrection(), expected, 1.0e-9) << "window " << n;
            ASSERT_EQ (m.isCorrecting(), correcting) << "window " << n;
        }

        EXPECT_EQ (slowSteps, c.slowPhaseRuns);
        EXPECT_LT (std::abs (6.0 - m.getCorrection()), c.slowPhaseRuns ? 0.05 : 0.3);
    }
}

TEST (LoudnessMatcher, QuietWindowsChangeNothingAndFiftyOfThemMeanWaiting)
{
    LoudnessMatcher m;
    Driver d (m);
    m.setActive (true, false);
    d.runWindows (100, -3.0);
    ASSERT_EQ (m.publishedState.load(), LoudnessMatcher::matching);

    // The filters ring into the first silent windows, which may still count as audio.
    d.runWindows (5, 0.0, 0.0);
    const int quiet = m.getQuietCount();
    ASSERT_GE (quiet, 1);
    const double correction = m.getCorrection();
    const int count = m.getLongCount();

    d.runWindows (49 - quiet, 0.0, 0.0);
    EXPECT_EQ (m.getQuietCount(), 49);
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::matching);
    d.runWindows (1, 0.0, 0.0);
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::waitingForAudio);
    d.runWindows (100, 0.0, 0.0);
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::waitingForAudio);
    EXPECT_EQ (m.getCorrection(), correction);
    EXPECT_EQ (m.getLongCount(), count);

    d.runWindows (1, -3.0);
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::matching);
    EXPECT_EQ (m.getQuietCount(), 0);
}

TEST (LoudnessMatcher, TheGainMovesLinearlyOverOneWindow)
{
    LoudnessMatcher m;
    m.prepare ({ 48000.0, 512, 2 });
    m.setActive (true, false);
    m.compensateInput (0.0, 1.0);
    m.compensateInput (6.0, 1.0);
    EXPECT_DOUBLE_EQ (m.getCorrection(), -6.0);
    EXPECT_EQ (m.getHoldoff(), 10);

    const double target = dbToGain (-6.0);
    const double step = (target - 1.0) / 480.0;
    double previous = 1.0;
    for (int k = 1; k <= 480; ++k)
    {
        const double g = m.nextGain();
        if (k < 480)
        {
            ASSERT_NEAR (g - previous, step, 1.0e-12) << k;
        }
        previous = g;
    }
    EXPECT_EQ (previous, target);
    EXPECT_EQ (m.nextGain(), target);
    EXPECT_NEAR (m.getGainDb(), -6.0, 1.0e-12);
}

TEST (LoudnessMatcher, ACommitFreezesTheGainUntilItIsReleased)
{
    LoudnessMatcher m;
    m.prepare ({ 48000.0, 512, 2 });
    m.setActive (true, false);
    m.compensateInput (-4.0, 1.0);   // +4 dB correction
    for (int k = 0; k < 480; ++k)
        m.nextGain();

    m.setActive (false, true);
    EXPECT_TRUE (m.isKept());
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::off);
    EXPECT_EQ (m.publishedCorrection.load(), 0.0f);
    for (int k = 0; k < 10000; ++k)
        ASSERT_EQ (m.nextGain(), dbToGain (4.0));

    // Switched on again before the hand-over: matching goes on from the gain in force.
    m.setOutputOffset (-1.0);
    m.setActive (true, false);
    EXPECT_NEAR (m.getCorrection(), 4.0, 1.0e-9);
    EXPECT_EQ (m.getReference(), -1.0);
    EXPECT_FALSE (m.isKept());
    EXPECT_NEAR (m.publishedCorrection.load(), 4.0f, 1.0e-5f);

    // The hand-over moves the correction into Output without moving the product.
    m.handOverWhileMatching (-1.0 - 3.0);
    EXPECT_NEAR (m.getCorrection(), 0.0, 1.0e-9);
    EXPECT_NEAR (m.getReference(), 3.0, 1.0e-12);
    EXPECT_NEAR (m.nextGain(), 1.0, 1.0e-12);

    // Any other stop ramps back to 1 over one window.
    m.compensateInput (-6.0, 1.0);   // correction +2
    for (int k = 0; k < 480; ++k)
        m.nextGain();
    m.setActive (false, false);
    EXPECT_FALSE (m.isKept());
    for (int k = 1; k < 480; ++k)
        ASSERT_GT (m.nextGain(), 1.0);
    EXPECT_EQ (m.nextGain(), 1.0);

    // A release sets the gain at once.
    m.setActive (true, false);
    m.compensateInput (-9.0, 1.0);
    for (int k = 0; k < 480; ++k)
        m.nextGain();
    m.setActive (false, true);
    m.releaseKeptGain();
    EXPECT_FALSE (m.isKept());
    EXPECT_EQ (m.nextGain(), 1.0);
    EXPECT_EQ (m.getGainDb(), 0.0);
}

TEST (LoudnessMatcher, WhileInactiveItMeasuresNothing)
{
    LoudnessMatcher m;
    Driver d (m);
    d.run (1.0, -6.0);
    EXPECT_EQ (m.getLongCount(), 0);
    EXPECT_EQ (m.getCorrection(), 0.0);
    EXPECT_EQ (d.lastGain, 1.0);
    m.compensateInput (6.0, 1.0);
    EXPECT_EQ (m.getCorrection(), 0.0);
    EXPECT_EQ (m.getHoldoff(), 0);
}

TEST (LoudnessMatcher, AHoldoffRestartsTheLongMeans)
{
    LoudnessMatcher m;
    Driver d (m);
    m.setActive (true, false);
    d.runWindows (60, -6.0);
    ASSERT_EQ (m.getLongCount(), 60);
    const double correction = m.getCorrection();

    m.startHoldoff();
    d.runWindows (10, -2.0);
    EXPECT_EQ (m.getLongCount(), 0);
    EXPECT_EQ (m.getResidual(), 0.0);
    EXPECT_EQ (m.getCorrection(), correction);

    d.runWindows (1, -6.0);
    EXPECT_EQ (m.getLongCount(), 1);
}

TEST (LoudnessMatcher, ResetClearsTheMeasurementButKeepsTheCorrection)
{
    LoudnessMatcher m;
    Driver d (m);
    m.setActive (true, false);
    d.run (2.0, -6.0);
    const double correction = m.getCorrection();
    ASSERT_GT (correction, 1.0);

    m.startHoldoff();
    m.reset();
    EXPECT_TRUE (m.isActive());
    EXPECT_EQ (m.getCorrection(), correction);
    EXPECT_EQ (m.getLongCount(), 0);
    EXPECT_EQ (m.getHoldoff(), 0);
    for (int k = 0; k < 480; ++k)
        m.nextGain();
    EXPECT_NEAR (m.nextGain(), dbToGain (correction), 1.0e-12);
}

TEST (LoudnessMatcher, TheHoldPeriodSetsTheWindowsToWaitFor)
{
    LoudnessMatcher m;
    m.prepare ({ 48000.0, 512, 2 });
    const std::pair<double, int> cases[] {
        { 0.0, 40 }, { 0.125, 40 }, { 0.5, 50 }, { 2.0, 200 }, { 4.0, 400 },
        { std::numeric_limits<double>::quiet_NaN(), 40 },
        { std::numeric_limits<double>::infinity(), 1000000000 },
    };

    for (auto [seconds, windows] : cases)
    {
        m.setHoldPeriod (seconds);
        EXPECT_EQ (m.getMinWindows(), windows) << seconds;
    }
}

TEST (LoudnessMatcher, WindowsWhosePowerIsNotFiniteAreSkipped)
{
    LoudnessMatcher m;
    Driver d (m);
    m.setActive (true, false);
    d.runWindows (100, -6.0);
    const double correction = m.getCorrection();
    const int count = m.getLongCount();

    // Two and a half windows of +-1e200: their squares overflow.
    for (int k = 0; k < 1200; ++k)
    {
        const double x = (k & 1) ? 1.0e200 : -1.0e200;
        for (int c = 0; c < 2; ++c)
            m.addSample (c, x, 0.5 * x);
        m.countSample();
        m.nextGain();
    }

    EXPECT_EQ (m.getCorrection(), correction);
    EXPECT_EQ (m.getLongCount(), count);
    EXPECT_TRUE (std::isfinite (m.publishedCorrection.load()));
    EXPECT_TRUE (std::isfinite (m.publishedResidual.load()));

    // The measurement goes on at once with sane powers.
    d.runWindows (20, -6.0);
    EXPECT_EQ (m.getLongCount(), count + 19);   // the rest of the burst's last window, then 19 whole ones
    EXPECT_TRUE (std::isfinite (m.getCorrection()));
    EXPECT_NEAR (m.getCorrection(), correction, 0.5);
    EXPECT_EQ (m.publishedState.load(), LoudnessMatcher::matching);
}
