/*
 * Checks that changing the model settings partway through a sine tone crossfades without
 * allocating, deallocating or clicking. Each case builds its own TestHost and applies the starting
 * Setting. It then streams one second of tone in 256-sample blocks and applies the target Setting
 * at a block boundary. Allocations are counted over the eight blocks that follow. Finally the
 * largest sample-to-sample step inside the fade window is compared with the steady steps before
 * and after it.
 */
#include "core/ParamIDs.h"
#include "support/AllocationCounter.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vorn;

namespace
{
    // One complete choice of the five parameters a model change touches; each field is a choice
    // index, handed to the host as a float.
    struct Setting
    {
        int model, bits, rate, multiply, zx;
    };

    // Sets all five parameters, zeros included, so the target is fully described rather than
    // layered on values left from before.
    void apply (TestHost& host, const Setting& s)
    {
        host.setParameter (ParamIDs::model, (float) s.model);
        host.setParameter (ParamIDs::bits, (float) s.bits);
        host.setParameter (ParamIDs::rate, (float) s.rate);
        host.setParameter (ParamIDs::multiply, (float) s.multiply);
        host.setParameter (ParamIDs::zxChannels, (float) s.zx);
    }

    // Largest absolute difference between neighbouring samples over [from, to) on any channel. A
    // click shows up as a step far above the tone's own slope. The clamp to 1 keeps k - 1 inside
    // the buffer, and an empty range gives 0. For example, the half-scale 110 Hz tone at 44100 Hz
    // never steps more than about 0.5·2π·110/44100 ≈ 0.0078 per sample.
    double largestStep (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double step = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int k = juce::jmax (1, from); k < to; ++k)
                step = std::max (step, (double) std::abs (b.getSample (c, k) - b.getSample (c, k - 1)));
        return step;
    }
}

TEST (ModelCrossfade, ModelChangeMidSignalNeitherClicksNorAllocates)
{
    struct Case
    {
        Setting from, to;
    };

    // The pairs cover all four models as well as multiply, ZX channel and Linear rate changes, so
    // each kind of switch crosses a fade.
    const Case cases[] = {
        { { 0, 2, 0, 0, 0 }, { 1, 2, 0, 0, 0 } },   // Linear 16 bit -> SP-1200
        { { 1, 2, 0, 0, 0 }, { 2, 2, 0, 1, 0 } },   // SP-1200 -> M.93 "2x"
        { { 2, 2, 0, 0, 0 }, { 2, 2, 0, 3, 0 } },   // M.93 "1x" -> "8x"
        { { 2, 2, 0, 3, 0 }, { 3, 2, 0, 0, 1 } },   // M.93 "8x" -> ZX Spectrum 128 "Stereo"
        { { 3, 2, 0, 0, 0 }, { 0, 6, 7, 0, 0 } },   // ZX "Mono" -> Linear 8 bit at 8000 Hz
        { { 0, 6, 7, 0, 0 }, { 0, 6, 0, 0, 0 } },   // Linear at 8000 Hz -> "Host"
    };

    constexpr double rate = 44100.0;
    constexpr int block = 256;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("from model " + std::to_string (c.from.model) + " to " + std::to_string (c.to.model));

        // A fresh host per case, so no fade or filter state carries over between cases.
        TestHost host;
        ASSERT_TRUE (host.prepare (rate, block));
        host.setParameter (ParamIDs::transformers, 0.0f);
        apply (host, c.from);

        // A 110 Hz tone at half scale: low enough that every model passes it.
        const int length = (int) (1.0 * rate);
        // The tone is processed in place, so after the loop b holds the output that largestStep
        // inspects.
        juce::AudioBuffer<float> b (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < length; ++k)
                b.setSample (ch, k, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * k / rate));

        // The change arrives between two host blocks, 0.46 s into the tone.
        const int change = 80 * block;   // 0.46 s
        for (int start = 0; start < length; start += block)
        {
            if (start == change)
                apply (host, c.to);

            // The view aliases b's channel pointers at an offset, without copying. On the last
            // pass jmin gives 44100 - 172·256 = 68 samples.
            juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, juce::jmin (block, length - start));

            // Eight blocks are 2048 samples, about 46 ms, which covers the 20 ms fade with room to
            // spare.
            if (start >= change && start < change + 8 * block)
            {
                // The counter is scoped to this one processBlock, so the setup above it is not
                // counted.
                AllocationCounter counter;
                host.processBlock (view);
                ASSERT_EQ (counter.allocations(), 0u) << "block at " << start;
                ASSERT_EQ (counter.deallocations(), 0u) << "block at " << start;

                if (start == change)
                {
                    // The fade must already be running in the very block where the change took
                    // effect.
                    ASSERT_TRUE (host.engine().isFading());
                }
            }
            else
            {
                host.processBlock (view);
            }
        }

        // At 44100 Hz this is 2205 samples past the change.
        const int fadeEnd = change + (int) (0.05 * rate);   // 20 ms of fade, plus latency and settling
        // The steady window starts at 0.2 s, clear of the start-up of the first blocks.
        const double before = largestStep (b, (int) (0.2 * rate), change);
        const double after = largestStep (b, fadeEnd, length);
        const double during = largestStep (b, change, fadeEnd);

        // A nonzero step shows the tone came through, so the bound below is not met by silence.
        EXPECT_GT (before, 0.0);
        // The bound uses the larger of the two steady steps because the two settings each step
        // differently on their own.
        EXPECT_LE (during, 2.0 * std::max (before, after))
            << "steady steps " << before << " and " << after << ", during the fade " << during;
        // By the end of the tone, about 0.54 s after the change, the fade must have finished.
        EXPECT_FALSE (host.engine().isFading());
    }
}
