/*
 * Tests how SmoothingSlots moves parameter values toward their targets, alone and inside the
 * engine. OneSlot wires a single slot to a real parameter's range and to an atomic mirror. A test
 * stores a new value in the mirror, may call requestSnap, then calls refreshSlots to pick up the
 * target and updateSlots to advance one chunk of samples. A snap draws a straight 240-sample line
 * in gain, automation glides at a capped linear speed and then exponentially, and a refresh to the
 * value in force draws nothing. The engine tests check the 32-sample chunk grid and that a state
 * restore snaps where automation glides.
 */
#include "core/ParamIDs.h"
#include "engine/SmoothingSlots.h"
#include "support/TestHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorn;

namespace
{
    // At 48 kHz the 240-sample line the tests expect is 5 ms, and the 80 ms full-scale glide is
    // 3840 samples.
    constexpr double rate = 48000.0;

    /** A slot table with one slot wired to one of the processor's real parameters. */
    struct OneSlot
    {
        // The mirror holds the starting value before the slot is wired and prepared, and the tests
        // treat the slot as at rest on it; later they store another value and call refreshSlots to
        // set a new target.
        OneSlot (int slot, const juce::String& id, float initial)
            : index (slot), parameter (host.parameter (id))
        {
            mirror.store (initial);
            slots.wire (slot, parameter.getNormalisableRange(), &mirror);
            slots.prepareSlots (rate);
        }

        // The state of the one wired slot, read after each refresh or update.
        const SmoothedParamSlot& slot() const { return slots[index]; }

        // host is declared before parameter, so it is constructed first and parameter can bind to
        // one of its parameters in the initialiser list.
        TestHost host;
        int index;
        juce::RangedAudioParameter& parameter;
        std::atomic<float> mirror;
        SmoothingSlots slots;
    };

    // Lists the (position, length) of each chunk the engine has recorded from index from on;
    // taking getChunkCount before a block isolates the chunks of that block.
    std::vector<std::pair<int, int>> chunksSince (const AudioEngine& engine, int from)
    {
        std::vector<std::pair<int, int>> r;
        for (int i = from; i < engine.getChunkCount(); ++i)
            r.emplace_back (engine.getChunkRecord (i).position, engine.getChunkRecord (i).length);
        return r;
    }
}

//==============================================================================
TEST (SmoothingSlots, SnapDrawsA240SampleStraightLineAndNoGlide)
{
    OneSlot s (SmoothingSlots::outputSlot, ParamIDs::output, 0.0f);
    // For the output slot at 48 kHz the snap line is 240 samples long.
    const int length = s.slots.getRampLength();
    ASSERT_EQ (length, 240);

    // -6 dB with a snap pending: the refresh should start a straight line rather than a glide.
    s.mirror.store (-6.0f);
    s.slots.requestSnap();
    s.slots.refreshSlots();
    ASSERT_TRUE (s.slots.anySlotRamping());

    // The gain the line must end on exactly.
    const double g = SmoothingSlots::levelToGain (SmoothingSlots::outputSlot, -6.0);
    std::vector<double> gains;
    // The size cap stops the loop should the slot never settle.
    while (s.slots.anySlotRamping() && gains.size() < 10000)
    {
        s.slots.updateSlots (32);
        ASSERT_TRUE (s.slot().active);
        ASSERT_EQ (s.slot().current, s.slot().target);   // the approach jumped: no glide
        for (int j = 0; j < 32; ++j)
            gains.push_back (s.slot().values[j]);
    }

    // 240 line samples fill seven chunks of 32 (224 samples) and end inside the eighth, which
    // still runs whole, so 256 values are read.
    ASSERT_EQ (gains.size(), 256u);   // the line ends within the eighth chunk of 32
    for (int k = 0; k < 256; ++k)
    {
        // From unity gain at 0 dB, sample k holds 1 + (k+1)/240 × (g − 1): k = 119 is halfway, (1
        // + g)/2; from k = 239 on the value is g exactly, not just near it.
        if (k < length - 1)
            ASSERT_NEAR (gains[(size_t) k], 1.0 + (k + 1) / 240.0 * (g - 1.0), 1.0e-15) << k;
        else
            ASSERT_EQ (gains[(size_t) k], g) << k;
    }

    // One more chunk after the line: the slot stops filling per-sample values and keeps g as its
    // present gain.
    s.slots.updateSlots (32);
    EXPECT_FALSE (s.slot().active);
    EXPECT_EQ (s.slot().gainNow, g);
}

TEST (SmoothingSlots, AutomationGlidesFullRangeLinearlyFor75msThenExponentiallyAndLandsExactly)
{
    // -24 to +24 dB spans the whole range, so the normalised position runs from 0 to 1.
    OneSlot s (SmoothingSlots::outputSlot, ParamIDs::output, -24.0f);
    s.mirror.store (24.0f);
    s.slots.refreshSlots();

    // maxStep is 1/3840 per sample (full scale in 80 ms); approach is 1/240, the share of the
    // remaining distance covered each sample in the exponential part.
    const double maxStep = 1.0 / (0.08 * rate), approach = 1.0 / (0.005 * rate);
    std::vector<double> position { s.slot().current }, gains;
    while (s.slots.anySlotRamping() && gains.size() < 20000)
    {
        s.slots.updateSlots (1);
        position.push_back (s.slot().current);
        gains.push_back (s.slot().values[0]);
    }

    // Full scale per 80 ms while more than 1/16 remains: 15/16 of the range in 75 ms.
    size_t linear = 0;
    // Counts the leading samples whose step was exactly maxStep.
    while (linear + 1 < position.size() && std::abs (position[linear + 1] - position[linear] - maxStep) < 1.0e-12)
        ++linear;
    // 15/16 of the range at 1/3840 per sample is 3600 samples, 75 ms at 48 kHz.
    EXPECT_NEAR ((double) linear, 0.075 * rate, 1.0);
    EXPECT_NEAR (1.0 - position[linear], 1.0 / 16.0, 2.0 * maxStep);

    // Then a 5 ms exponential approach down to 1/200 of the range.
    size_t k = linear + 1;
    // Each sample the remaining distance shrinks by the factor 1 − 1/240 until no more than 1/200
    // is left.
    for (; 1.0 - position[k + 1] > 0.005; ++k)
        ASSERT_NEAR ((1.0 - position[k + 1]) / (1.0 - position[k]), 1.0 - approach, 1.0e-9) << k;

    // It lands on the target exactly, on the exact gain of +24 dB, and stops.
    EXPECT_EQ (position.back(), 1.0);
    EXPECT_EQ (gains.back(), SmoothingSlots::levelToGain (SmoothingSlots::outputSlot, 24.0));
    // 3600 linear samples, then 240 × ln(12.5) ≈ 606 exponential ones to go from 1/16 to 1/200 of
    // the range, then about 240 more before it lands: about 4446 in all.
    EXPECT_NEAR ((double) gains.size(), 0.075 * rate + 240.0 * std::log (12.5) + 240.0, 5.0);
    // Strictly rising gains: no step back and no overshoot on the way up.
    for (size_t i = 1; i < gains.size(); ++i)
        ASSERT_GT (gains[i], gains[i - 1]) << i;
}

TEST (SmoothingSlots, RefreshToTheValueInForceStartsNoLineEvenAfterASnap)
{
    // other is close to value but different, to show that any difference draws a line.
    struct Case { int slot; const char* id; float value, other; };
    const Case cases[] = {
        { SmoothingSlots::outputSlot, "ov_vorn_output_s", -6.0f, -5.99f },
        { SmoothingSlots::mixSlot, "ov_vorn_mix_s", 40.0f, 40.1f },
        { SmoothingSlots::holdRateSlot, "ov_vorn_holdrate_s", 8.0f, 8.1f },
        { SmoothingSlots::segmentSlot, "ov_vorn_holdsegment_s", 50.0f, 51.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        OneSlot s (c.slot, c.id, c.value);

        // A snap is pending, yet the target equals the value in force.
        s.slots.requestSnap();
        s.slots.requestSnap();   // two requests before a refresh count as one
        s.slots.refreshSlots();
        EXPECT_FALSE (s.slots.anySlotRamping());

        // A different value after a snap does draw a line; the next refresh has no snap left.
        s.mirror.store (c.other);
        // With a snap requested again and a new value, the line starts: the position jumps to the
        // target and the line sits at its first sample.
        s.slots.requestSnap();
        s.slots.refreshSlots();
        EXPECT_TRUE (s.slots.anySlotRamping());
        EXPECT_EQ (s.slot().current, s.slot().target);
        EXPECT_EQ (s.slot().rampPos, 0);
    }
}

TEST (SmoothingSlots, HoldRateGlidesEvenlyAlongItsSkewedScale)
{
    OneSlot s (SmoothingSlots::holdRateSlot, ParamIDs::holdRate, 1.0f);
    s.mirror.store (16.0f);
    s.slots.refreshSlots();

    // The parameter's own range maps the normalised position back to Hz on its skewed scale.
    const auto& range = s.parameter.getNormalisableRange();
    // Per 32-sample chunk the position moves 32/3840 = 1/120 of the normalised range while the
    // glide runs at full speed.
    const double step = 32.0 / (0.08 * rate);
    std::vector<double> hz { s.slots.slotValue (SmoothingSlots::holdRateSlot) };

    // 100 chunks of 32 samples stay in the full-speed part of the glide (3600 samples).
    for (int i = 1; i <= 100; ++i)
    {
        s.slots.updateSlots (32);
        EXPECT_FALSE (s.slot().active);   // only the gain-type slots fill per-sample values
        ASSERT_NEAR (s.slot().current, i * step, 1.0e-12) << i;
        // slotValue reports Hz and must equal the range's conversion of the normalised position,
        // compared as float.
        hz.push_back (s.slots.slotValue (SmoothingSlots::holdRateSlot));
        ASSERT_EQ ((float) hz.back(), range.convertFrom0to1 ((float) s.slot().current)) << i;
    }

    // Even in the normalised domain means slow at the low rates and fast at the high ones in Hz.
    EXPECT_LT ((hz[2] - hz[1]) * 4.0, hz[100] - hz[99]);
}

TEST (SmoothingSlots, RampingBlockRunsInChunksOnThe32SampleGridAndGainsMovePerSample)
{
    TestHost host;
    host.setParameter (ParamIDs::mix, 100.0f);   // output = OUTPUT gain × delayed dry input
    // Blocks of 512 samples at 48 kHz.
    ASSERT_TRUE (host.prepare (rate, 512));
    auto& engine = host.engine();

    auto ones = TestSignals::constant<double> (2, 600, 1.0);
    host.processBlock (ones);   // at rest: 512 + 88, leaving the grid phase at 24
    ASSERT_EQ (engine.getSlots().getSlotPhase(), 600 % 32);

    // A new output level with no snap: the next block glides.
    host.setParameter (ParamIDs::output, -12.0f);
    const int before = engine.getChunkCount();
    auto block = TestSignals::constant<double> (2, 512, 1.0);
    host.processBlock (block);

    // A first chunk of 8 samples completes the grid chunk begun at phase 24, fifteen full chunks
    // cover samples 8 to 487, and the last 24 samples (488 to 511) leave the phase at 24 again: 8
    // + 480 + 24 = 512.
    std::vector<std::pair<int, int>> expected { { 0, 8 } };
    for (int i = 0; i < 15; ++i)
        expected.emplace_back (8 + 32 * i, 32);
    expected.emplace_back (488, 24);
    EXPECT_EQ (chunksSince (engine, before), expected);

    // Each sample lower than the one before shows that the gain moves within chunks, not once per
    // chunk.
    for (int c = 0; c < 2; ++c)
        for (int k = 1; k < 512; ++k)
            ASSERT_LT (block.getSample (c, k), block.getSample (c, k - 1)) << "sample " << k;

    // At rest again, a block is one chunk.
    for (int i = 0; i < 40; ++i)
    {
        // Forty blocks, 20480 samples, give the glide ample time to end.
        auto b = TestSignals::constant<double> (2, 512, 1.0);
        host.processBlock (b);
    }
    ASSERT_FALSE (engine.getSlots().anySlotRamping());
    const int atRest = engine.getChunkCount();
    auto last = TestSignals::constant<double> (2, 512, 1.0);
    host.processBlock (last);
    // At rest the whole block is one chunk starting at 0.
    EXPECT_EQ (chunksSince (engine, atRest), (std::vector<std::pair<int, int>> { { 0, 512 } }));
    // -12 dB is a gain of 10^(-12/20), about 0.251, applied exactly once the glide has ended.
    EXPECT_DOUBLE_EQ (last.getSample (0, 100), std::pow (10.0, -12.0 / 20.0));
}

TEST (SmoothingSlots, StateRestoreSnapsWhereAutomationGlides)
{
    // The saved state carries output at -6 dB and mix at 100.
    TestHost source;
    source.setParameter (ParamIDs::mix, 100.0f);
    source.setParameter (ParamIDs::output, -6.0f);
    const auto state = source.saveState();

    const double g = std::pow (10.0, -6.0 / 20.0);

    // One pass restores the saved state, the other sets the same value as automation would; both
    // reach the same target.
    for (const bool restore : { true, false })
    {
        SCOPED_TRACE (restore ? "restored" : "automated");
        TestHost host;
        host.setParameter (ParamIDs::mix, 100.0f);
        ASSERT_TRUE (host.prepare (rate, 512));
        // Four blocks at rest at the default output before the change.
        for (int i = 0; i < 4; ++i)
        {
            auto b = TestSignals::constant<double> (2, 512, 1.0);
            host.processBlock (b);
        }

        if (restore)
            host.restoreState (state);
        else
            host.setParameter (ParamIDs::output, -6.0f);

        // Both paths hand -6 dB to the engine before the block runs.
        ASSERT_EQ (host.engine().getParameter (EngineParameter::output), -6.0f);
        auto block = TestSignals::constant<double> (2, 512, 1.0);
        host.processBlock (block);

        if (restore)
        {
            // A restore snaps: the same 240-sample straight line that requestSnap draws, landing
            // exactly on g at sample 239.
            for (int k = 0; k < 512; ++k)
            {
                if (k < 239)
                    ASSERT_NEAR (block.getSample (0, k), 1.0 + (k + 1) / 240.0 * (g - 1.0), 1.0e-12) << k;
                else
                    ASSERT_DOUBLE_EQ (block.getSample (0, k), g) << k;
            }
        }
        else
        {
            // A glide: slower than the line at first, and not there yet after 512 samples.
            EXPECT_GT (block.getSample (0, 100) - (1.0 + 101 / 240.0 * (g - 1.0)), 0.01);
            EXPECT_GT (block.getSample (0, 511), g + 1.0e-6);
        }
    }
}
