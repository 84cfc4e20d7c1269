/*
 * Tests of MATCH, the loudness correction, driven through the test host. A rig renders a 1 kHz
 * tone or Gaussian noise in blocks and records channel 0 going in and coming out. Each test sets
 * parameters, may trigger a commit with triggerMatch, and runs the processor's timer by hand. It
 * then checks the matcher's correction, gain, long-window count and holdoff, the processor's
 * published state, correction and residual, gestures on Output, the output level, and heap
 * allocations. matchExactly first brings the correction to a known value, and expectSteadyLevel
 * compares RMS windows across a hand-over.
 */
#include "core/ParamIDs.h"
#include "support/AllocationCounter.h"
#include "support/GestureCounter.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;
    // At 48 kHz a 1 kHz tone has a period of 48 samples, so 2400 samples hold exactly 50 periods;
    // the RMS of whole periods does not depend on phase, so two windows differ only if the level
    // does.
    constexpr int rmsWindow = 2400;   // 50 ms, a whole number of periods of the 1 kHz tone

    /** The processor with MATCH in reach: renders a tone or noise through the test host in
        blocks and keeps channel 0 of everything it sent and got back. */
    struct MatchRig
    {
        enum class Signal { tone, noise };

        // The host is always prepared for 512-sample blocks; blockSize only sets how many samples
        // each processBlock call gets, so it must not exceed 512.
        explicit MatchRig (int blockSize = 512)
            : block (blockSize), buffer (2, blockSize)
        {
            // Settings that leave the processed path as close to the input as the stages allow.
            host.setParameter (ParamIDs::transformers, 0.0f);
            host.setParameter (ParamIDs::bits, 0.0f);   // 24 bit
            host.prepare (rate, 512);
        }

        // Seconds are rounded to whole samples, e.g. 0.29 s gives 13920 samples, sent as
        // block-sized calls with a shorter last one if needed.
        void render (double seconds, Signal signal = Signal::tone)
        {
            renderSamples ((int) std::lround (seconds * rate), signal);
        }

        void renderSamples (int samples, Signal signal = Signal::tone)
        {
            for (int done = 0; done < samples; done += block)
            {
                const int n = juce::jmin (block, samples - done);
                // The view wraps the first n samples of the preallocated buffer rather than
                // copying, so a short last block needs no new storage.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
                for (int k = 0; k < n; ++k)
                {
                    // Only the tone advances the sample counter, so successive render calls
                    // continue one unbroken sine; noise draws leave its phase where it was.
                    const float x = signal == Signal::tone
                                      ? (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) sample++ / rate))
                                      : (float) (0.1 * noise (rng));
                    view.setSample (0, k, x);
                    // With the tone both channels carry the same sine; with noise channel 1 gets
                    // its own independent draw, and only channel 0 is recorded.
                    view.setSample (1, k, signal == Signal::tone ? x : (float) (0.1 * noise (rng)));
                    in.push_back (x);
                }

                host.processBlock (view);

                for (int k = 0; k < n; ++k)
                    out.push_back (view.getSample (0, k));
            }
        }

        // The number of samples rendered so far, used as the index into out for later RMS windows.
        int position() const { return (int) out.size(); }

        // Mean square of out over [start, start + length) in dB, e.g. a 0.25 amplitude sine gives
        // 0.03125, about -15.05 dB; start + length must stay within out, and silence gives minus
        // infinity.
        double rmsDb (int start, int length = rmsWindow) const
        {
            double sum = 0.0;
            for (int k = start; k < start + length; ++k)
                sum += (double) out[(size_t) k] * out[(size_t) k];
            return 10.0 * std::log10 (sum / length);
        }

        const LoudnessMatcher& matcher() { return host.engine().getMatcher(); }
        // Runs the processor's timer callback once, in step with the audio, so the Output
        // hand-over happens at a known point instead of on a real timer.
        void tick() { host.processor().timerCallback (1); }

        TestHost host;
        int block;
        juce::AudioBuffer<float> buffer;
        std::mt19937 rng { 11 };
        std::normal_distribution<double> noise;
        long sample = 0;
        std::vector<float> in, out;
    };

    /** MATCH on with Mix all dry, where wet and dry are the same signal and the correction
        stays at exactly 0 whatever the models do; then Mix all processed with an Input change of
        `inputDb` (and Output `outputDb`), which the compensation turns into a correction of
        exactly -inputDb. The measurement pauses for the holdoff and waits its 40 windows before
        it moves the correction again: the caller has 0.5 s in which the correction is exact. */
    void matchExactly (MatchRig& rig, float inputDb, float outputDb = 0.0f)
    {
        // Mix 100 is all dry, so wet and dry match and the correction must be exactly 0 before
        // anything moves.
        rig.host.setParameter (ParamIDs::mix, 100.0f);
        rig.host.setParameter (ParamIDs::match, 1.0f);
        rig.render (0.3);
        // A fatal assertion here only leaves this helper; the calling test goes on.
        ASSERT_EQ (rig.matcher().getCorrection(), 0.0);

        rig.host.setParameter (ParamIDs::mix, 0.0f);
        rig.host.setParameter (ParamIDs::input, inputDb);
        rig.host.setParameter (ParamIDs::output, outputDb);
        // 10 ms is less than one 512-sample block, so the compensation lands within the first
        // callback, e.g. Input -3.2 dB gives a correction of +3.2 dB.
        rig.render (0.01);
        ASSERT_NEAR (rig.matcher().getCorrection(), -inputDb, 1.0e-5);
    }

    /** Every 50 ms window from `from` to `to`, in steps of 10 ms, against the one at `from`;
        and, to catch a short dip that a long window hides, every single period of the tone. */
    void expectSteadyLevel (const MatchRig& rig, int from, int to, double toleranceDb)
    {
        const double reference = rig.rmsDb (from);
        // Windows start 480 samples (10 ms) apart and stop once a full window no longer fits
        // before `to`.
        for (int start = from; start + rmsWindow <= to; start += 480)
            EXPECT_NEAR (rig.rmsDb (start), reference, toleranceDb) << "50 ms window at sample " << start;

        constexpr int period = 48;
        for (int start = from; start + period <= to; start += period)
            EXPECT_NEAR (rig.rmsDb (start, period), reference, toleranceDb) << "period at sample " << start;
    }
}

TEST (MatchControl, ACommitMovesTheCorrectionIntoOutputInOneGestureWithoutALevelChange)
{
    MatchRig rig;
    // With Input -3.2 and Output -1 the correction becomes +3.2, so the commit should leave Output
    // at -1 + 3.2 = 2.2.
    matchExactly (rig, -3.2f, -1.0f);
    rig.render (0.29);   // every glide is over
    ASSERT_NEAR (rig.matcher().getGainDb(), 3.2, 1.0e-5);

    const int beforeCommit = rig.position();
    // MATCH off followed by triggerMatch is the click that commits; the request is carried out
    // only on the next timer tick.
    rig.host.setParameter (ParamIDs::match, 0.0f);
    rig.host.processor().triggerMatch();

    const int outputIndex = rig.host.parameter (ParamIDs::output).getParameterIndex();
    GestureCounter watch;
    rig.host.processor().addListener (&watch);
    rig.render (0.02);
    EXPECT_EQ (rig.host.processor().getMatchState(), 0);
    EXPECT_EQ (rig.host.processor().getMatchCorrection(), 0.0f);

    rig.tick();   // one period of the processor's timer
    // The hand-over is one gesture on Output: a begin, one change and an end, three notifications
    // in all.
    EXPECT_EQ (watch.total(), 3);
    EXPECT_EQ (watch.count (watch.begins, outputIndex), 1);
    EXPECT_EQ (watch.count (watch.ends, outputIndex), 1);
    EXPECT_EQ (watch.count (watch.changes, outputIndex), 1);
    EXPECT_NEAR (rig.host.getParameter (ParamIDs::output), 2.2f, 1.0e-4f);
    EXPECT_FALSE (rig.host.engine().isMatchRequestPending());

    // Once Output carries the correction, the matcher's gain glides back to 0 and it no longer
    // keeps a correction.
    rig.render (0.3);
    EXPECT_EQ (rig.matcher().getGainDb(), 0.0);
    EXPECT_FALSE (rig.matcher().isKept());

    // Level: 50 ms windows from before the commit to well after the hand-over.
    expectSteadyLevel (rig, beforeCommit - 2 * rmsWindow, rig.position(), 0.1);

    // A second timer period finds nothing more to do.
    rig.tick();
    EXPECT_EQ (watch.total(), 3);
    rig.host.processor().removeListener (&watch);
}

TEST (MatchControl, MatchSwitchedBackOnBeforeTheHandOverKeepsTheLevelAndGoesOnFromTheCorrection)
{
    MatchRig rig;
    matchExactly (rig, -3.2f, -1.0f);
    rig.render (0.29);

    const int beforeCommit = rig.position();
    rig.host.setParameter (ParamIDs::match, 0.0f);
    rig.host.processor().triggerMatch();
    rig.render (0.02);
    // Switching MATCH back on 20 ms after the commit, before the tick, keeps the +3.2 correction;
    // the tick then moves it into Output and the correction falls to 0.
    rig.host.setParameter (ParamIDs::match, 1.0f);
    rig.render (0.02);
    EXPECT_NEAR (rig.host.processor().getMatchCorrection(), 3.2f, 0.005f);

    rig.tick();
    EXPECT_NEAR (rig.host.getParameter (ParamIDs::output), 2.2f, 1.0e-4f);
    rig.render (0.05);
    EXPECT_NEAR (rig.host.processor().getMatchCorrection(), 0.0f, 0.005f);
    EXPECT_NEAR (rig.matcher().getGainDb(), 0.0, 0.005);

    expectSteadyLevel (rig, beforeCommit - 2 * rmsWindow, rig.position(), 0.1);
}

TEST (MatchControl, AutomationSwitchingMatchOffFadesTheCorrectionAfter50msAndLeavesOutputAlone)
{
    MatchRig rig (64);
    matchExactly (rig, -6.0f);
    rig.render (0.2);
    ASSERT_NEAR (rig.matcher().getGainDb(), 6.0, 1.0e-5);

    // Switching off by automation, without triggerMatch, commits nothing: Output stays at 0 and no
    // gesture is sent.
    rig.host.setParameter (ParamIDs::match, 0.0f);   // no click
    GestureCounter watch;
    rig.host.processor().addListener (&watch);
    const int off = rig.position();
    int fadeStart = -1, fadeEnd = -1;
    while (rig.position() < off + 4800)
    {
        rig.renderSamples (64);
        const double g = rig.matcher().getGainDb();
        // Gain is sampled once per 64-sample block, so fadeStart is the start of the first block
        // in which it has dropped and fadeEnd the end of the first at exactly 0.
        if (fadeStart < 0 && g < 6.0 - 1.0e-5)
            fadeStart = rig.position() - 64;
        if (fadeEnd < 0 && g == 0.0)
            fadeEnd = rig.position();
        rig.tick();
    }

    // The fade waits 2400 samples (50 ms) after the switch, give or take one block, then lasts at
    // most 480 samples (10 ms) plus a block.
    EXPECT_GE (fadeStart - off, 2400);
    EXPECT_LE (fadeStart - off, 2400 + 64);
    EXPECT_LE (fadeEnd - fadeStart, 480 + 64);
    EXPECT_EQ (rig.host.processor().getMatchState(), 0);
    EXPECT_FALSE (rig.host.engine().isMatchRequestPending());
    EXPECT_EQ (watch.total(), 0);
    rig.host.processor().removeListener (&watch);
    EXPECT_EQ (rig.host.getParameter (ParamIDs::output), 0.0f);

    // The output is now the input at the Input gain alone.
    double sumIn = 0.0, sumOut = 0.0;
    for (int k = rig.position() - 1200; k < rig.position(); ++k)
    {
        sumIn += (double) rig.in[(size_t) k] * rig.in[(size_t) k];
        sumOut += (double) rig.out[(size_t) k] * rig.out[(size_t) k];
    }
    // With the correction gone and Mix fully processed, output over input is just the -6 dB Input
    // gain.
    EXPECT_NEAR (10.0 * std::log10 (sumOut / sumIn), -6.0, 0.05);
}

TEST (MatchControl, AClickWithNothingToHandOverMakesNoRequest)
{
    MatchRig rig;
    rig.host.setParameter (ParamIDs::mix, 100.0f);   // wet is dry: nothing to correct
    rig.host.prepare (rate, 512);
    rig.host.setParameter (ParamIDs::match, 1.0f);
    rig.render (1.0);
    // Wet equals dry, so there is nothing to hand over, and the click below must not leave a
    // pending request.
    ASSERT_EQ (rig.matcher().getGainDb(), 0.0);

    rig.host.setParameter (ParamIDs::match, 0.0f);
    rig.host.processor().triggerMatch();
    rig.render (0.05);
    EXPECT_FALSE (rig.host.engine().isMatchRequestPending());
    EXPECT_EQ (rig.matcher().getGainDb(), 0.0);
    EXPECT_FALSE (rig.matcher().isKept());
}

TEST (MatchControl, InputChangesAreCompensatedAtOnceAndPauseTheMeasurement)
{
    struct Case { float mix; double drop; };
    // The compensation scales with the processed share: +6 dB Input drops the correction by 6 dB
    // at Mix 0, 3 dB at Mix 50 and none at Mix 100.
    const Case cases[] { { 0.0f, 6.0 }, { 50.0f, 3.0 }, { 100.0f, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        // 480 samples are one matcher window, so each renderSamples (480) advances the measurement
        // by exactly one window.
        MatchRig rig (480);   // one block, one window
        rig.host.setParameter (ParamIDs::mix, c.mix);
        rig.host.prepare (rate, 512);
        rig.host.setParameter (ParamIDs::match, 1.0f);
        rig.render (1.0, MatchRig::Signal::noise);
        const double before = rig.matcher().getCorrection();
        ASSERT_GT (rig.matcher().getLongCount(), 40);

        rig.host.setParameter (ParamIDs::input, 6.0f);
        rig.renderSamples (480, MatchRig::Signal::noise);
        EXPECT_NEAR (rig.matcher().getCorrection(), before - c.drop, 1.0e-9);
        EXPECT_NEAR (rig.host.processor().getMatchCorrection(), before - c.drop, 1.0e-5);
        EXPECT_NEAR (rig.matcher().getGainDb(), before - c.drop, 1.0e-9);   // within one window

        // Ten windows of pause: the long means stay empty, then restart.
        for (int w = 0; w < 9; ++w)
        {
            EXPECT_EQ (rig.matcher().getLongCount(), 0);
            rig.renderSamples (480, MatchRig::Signal::noise);
        }
        // The window holding the change plus nine more leave the long means empty; the eleventh
        // window after the change is the first counted again.
        EXPECT_EQ (rig.matcher().getLongCount(), 0);
        rig.renderSamples (480, MatchRig::Signal::noise);
        EXPECT_EQ (rig.matcher().getLongCount(), 1);
    }
}

TEST (MatchControl, OtherParameterChangesPauseTheMeasurementButOutputDoesNot)
{
    MatchRig rig (480);
    rig.host.setParameter (ParamIDs::match, 1.0f);
    rig.render (1.0, MatchRig::Signal::noise);
    const int count = rig.matcher().getLongCount();

    // An Output change keeps the measurement running: one more window adds one to the long count.
    rig.host.setParameter (ParamIDs::output, 3.0f);
    rig.renderSamples (480, MatchRig::Signal::noise);
    EXPECT_EQ (rig.matcher().getLongCount(), count + 1);

    rig.host.setParameter (ParamIDs::holdSegment, 30.0f);
    rig.renderSamples (480, MatchRig::Signal::noise);
    EXPECT_EQ (rig.matcher().getLongCount(), 0);
    // Any other parameter change, here HOLD Segment, empties the long means and starts a
    // ten-window holdoff, of which one has passed.
    EXPECT_EQ (rig.matcher().getHoldoff(), 9);
}

TEST (MatchControl, WithHoldSyncTheMatcherWaitsOneHoldPeriod)
{
    struct Case { double bpm; int minWindows; bool corrects; };
    // Division 0 is four beats: at 120 BPM that is 2 s, 96000 samples or 200 windows of 480; at 60
    // BPM 4 s or 400 windows.
    const Case cases[] { { 120.0, 200, true }, { 60.0, 400, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        MatchRig rig (480);
        rig.host.playHead().bpm = c.bpm;
        rig.host.playHead().playing = true;
        rig.host.setParameter (ParamIDs::hold, 2.0f);       // Sync
        rig.host.setParameter (ParamIDs::division, 0.0f);   // 4 beats
        rig.host.setParameter (ParamIDs::input, -6.0f);
        rig.host.prepare (rate, 512);
        rig.host.setParameter (ParamIDs::match, 1.0f);

        // 1.99 s is 199 windows, one short of the 120 BPM period, so neither case has a correction
        // yet.
        rig.render (1.99, MatchRig::Signal::noise);
        EXPECT_EQ (rig.matcher().getMinWindows(), c.minWindows);
        EXPECT_EQ (rig.matcher().getCorrection(), 0.0);

        rig.render (0.02, MatchRig::Signal::noise);
        EXPECT_EQ (rig.matcher().getCorrection() != 0.0, c.corrects);

        rig.render (4.0, MatchRig::Signal::noise);
        if (c.corrects)
            EXPECT_GT (rig.matcher().getCorrection(), 2.0);
        else
            EXPECT_EQ (rig.host.processor().getMatchCorrection(), 0.0f);
        EXPECT_EQ (rig.host.processor().getMatchState(), 1);
    }
}

TEST (MatchControl, NothingAllocatesOnTheAudioThread)
{
    MatchRig rig;
    auto audio = [&rig] (double seconds)
    {
        AllocationCounter counter;
        rig.render (seconds, MatchRig::Signal::noise);
        return counter.allocations();
    };

    // 1 << 20 samples each is far more than the roughly 112800 rendered here (2.35 s), so the in
    // and out records never grow while allocations are being counted.
    rig.out.reserve (1 << 20);
    rig.in.reserve (1 << 20);

    rig.host.setParameter (ParamIDs::match, 1.0f);
    EXPECT_EQ (audio (1.0), 0u);
    rig.host.setParameter (ParamIDs::input, -4.0f);
    EXPECT_EQ (audio (0.5), 0u);
    rig.host.setParameter (ParamIDs::match, 0.0f);
    rig.host.processor().triggerMatch();
    EXPECT_EQ (audio (0.05), 0u);
    rig.tick();
    EXPECT_EQ (audio (0.1), 0u);
    rig.host.setParameter (ParamIDs::match, 1.0f);
    EXPECT_EQ (audio (0.5), 0u);
    rig.host.setParameter (ParamIDs::match, 0.0f);
    EXPECT_EQ (audio (0.2), 0u);
}

TEST (MatchControl, AHugeDoubleBlockIsSkippedAndTheCorrectionNeverBecomesNaN)
{
    MatchRig rig;
    rig.host.setParameter (ParamIDs::match, 1.0f);
    rig.render (0.5, MatchRig::Signal::noise);
    rig.host.setParameter (ParamIDs::input, -6.0f);
    rig.render (1.0, MatchRig::Signal::noise);
    const float before = rig.host.processor().getMatchCorrection();
    ASSERT_GT (before, 3.0f);

    juce::AudioBuffer<double> huge (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 512; ++k)
            huge.setSample (c, k, (k & 1) ? 1.0e200 : -1.0e200);
    rig.host.processBlock (huge);

    for (int i = 0; i < 20; ++i)
    {
        rig.render (0.05, MatchRig::Signal::noise);
        const float correction = rig.host.processor().getMatchCorrection();
        ASSERT_TRUE (std::isfinite (correction));
        ASSERT_TRUE (std::isfinite (rig.host.processor().getMatchResidual()));
        ASSERT_TRUE (std::isfinite (rig.matcher().getGainDb()));
        EXPECT_NEAR (correction, before, 0.5f);
    }
    EXPECT_EQ (rig.host.processor().getMatchState(), 1);
}

TEST (MatchControl, OutputPlusCorrectionNeverPassesTheLimitAndTheRestIsPublishedAsResidual)
{
    MatchRig rig;
    matchExactly (rig, -20.0f);   // the correction becomes +20 dB
    rig.render (0.1);
    EXPECT_EQ (rig.host.processor().getMatchState(), 1);

    // Output plus correction is capped at 24 dB here: with Output 10 the +20 dB correction is cut
    // to 14.
    rig.host.setParameter (ParamIDs::output, 10.0f);
    rig.render (0.05);
    EXPECT_NEAR (rig.host.processor().getMatchCorrection(), 14.0f, 1.0e-4f);

    // Once measured again, the 20 dB wanted meet the 14 dB allowed.
    rig.render (1.0);
    EXPECT_NEAR (rig.host.processor().getMatchCorrection(), 14.0f, 1.0e-4f);
    // The remaining 20 - 14 = 6 dB is published as the residual, with state 3 marking the limited
    // correction.
    EXPECT_NEAR (rig.host.processor().getMatchResidual(), 6.0f, 0.05f);
    EXPECT_EQ (rig.host.processor().getMatchState(), 3);

    // Output 2 plus the full 20 dB is 22, under the cap, so the residual returns to 0 and the
    // state to 1.
    rig.host.setParameter (ParamIDs::output, 2.0f);
    rig.render (0.2);
    EXPECT_NEAR (rig.host.processor().getMatchResidual(), 0.0f, 0.01f);
    EXPECT_EQ (rig.host.processor().getMatchState(), 1);
}
