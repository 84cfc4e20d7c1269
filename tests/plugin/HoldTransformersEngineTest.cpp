#include "core/ParamIDs.h"
#include "engine/HoldStage.h"
#include "engine/TransformerDriveStage.h"
#include "support/AllocationCounter.h"
#include "support/DelayMeasurement.h"
#include "support/TestHost.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate48k = 48000.0;

    juce::AudioBuffer<float> noiseBlock (int channels, int length, unsigned seed, float amplitude = 0.3f)
    {
        juce::AudioBuffer<float> b (channels, length);
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, dist (generator));
        return b;
    }

    /** Renders a mono signal through the host (both channels carry it) and returns channel 0. */
    std::vector<double> renderMono (TestHost& host, const std::vector<double>& in, int block)
    {
        juce::AudioBuffer<float> buffer (2, (int) in.size());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < (int) in.size(); ++i)
                buffer.setSample (c, i, (float) in[(size_t) i]);

        host.render (buffer, block);

        std::vector<double> out (in.size());
        for (int i = 0; i < (int) in.size(); ++i)
            out[(size_t) i] = buffer.getSample (0, i);
        return out;
    }

    void renderSilence (TestHost& host, int samples, int block)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        host.render (buffer, block);
    }

    struct Variant
    {
        float model, rate, multiply;
        double modelRate;   // the rate the model runs at, for the tolerance
    };

    // The 17 variants of the latency table: Linear at its 11 rates, SP-1200, M.93 at its 4
    // multiplies, ZX Spectrum 128.
    const Variant variants[] = {
        { 0, 0, 0, 48000.0 }, { 0, 1, 0, 44100.0 }, { 0, 2, 0, 32000.0 }, { 0, 3, 0, 26040.2 },
        { 0, 4, 0, 22050.0 }, { 0, 5, 0, 16000.0 }, { 0, 6, 0, 11025.0 }, { 0, 7, 0, 8000.0 },
        { 0, 8, 0, 6000.0 },  { 0, 9, 0, 4000.0 },  { 0, 10, 0, 2000.0 },
        { 1, 0, 0, 26040.0 },
        { 2, 0, 0, 32000.0 }, { 2, 0, 1, 16000.0 }, { 2, 0, 2, 8000.0 }, { 2, 0, 3, 4000.0 },
        { 3, 0, 0, 8000.0 },
    };
}

//==============================================================================
TEST (HoldTransformersEngine, LatencyCountsHoldAndTransformersOnlyWhileOn)
{
    TestHost host;
    host.prepare (rate48k, 512);
    auto& engine = host.engine();

    const int hold = HoldStage::latencyFor (rate48k);
    const int transformers = engine.getTransformerLatency();

    // The Transformers latency is the 2x equiripple oversampler's, measured on a stage of its own.
    TransformerDriveStage reference;
    reference.setOversamplingFactor (2);
    reference.prepare ({ rate48k, 512, 2 });
    EXPECT_EQ (transformers, (int) std::round (reference.getOversamplerLatency()));
    EXPECT_GT (transformers, 0);
    EXPECT_EQ (engine.getHoldLatency(), hold);
    EXPECT_EQ (hold, 512);

    const int variant = engine.getLatencyTable().variantLatency (0, 0, 0);

    struct Case { float holdMode; float transformersOn; int expected; };
    const Case cases[] = { { 0, 0, variant }, { 1, 0, variant + hold }, { 2, 0, variant + hold },
                           { 0, 1, variant + transformers }, { 1, 1, variant + hold + transformers } };

    for (const auto& c : cases)
    {
        host.setParameter (ParamIDs::hold, c.holdMode);
        host.setParameter (ParamIDs::transformers, c.transformersOn);
        EXPECT_EQ (engine.getLatencySamples(), c.expected) << c.holdMode << " " << c.transformersOn;

        // Once the crossfade has run, the dry signal is delayed by the same amount.
        renderSilence (host, 24000, 512);
        EXPECT_FALSE (engine.isFading());
        EXPECT_FALSE (engine.isPrimingHold());
        EXPECT_EQ (engine.getDryDelay(), c.expected) << c.holdMode << " " << c.transformersOn;
    }
}

TEST (HoldTransformersEngine, MeasuredDelayEqualsReportedLatencyForEveryVariant)
{
    // HOLD Free at 1 Hz with Segment 90 %: the first grab comes 2560 samples after the reset, then
    // one a second, and the input passes for 43200 - 512 samples of each. Each variant gets one
    // period: switched at the period's start, measured from outside by cross-correlation inside
    // the pass, within a sample (two where the model runs below 16 kHz).
    TestHost host;
    host.setParameter (ParamIDs::hold, 1.0f);
    host.setParameter (ParamIDs::holdRate, 1.0f);
    host.setParameter (ParamIDs::holdSegment, 90.0f);
    host.setParameter (ParamIDs::transformers, 1.0f);
    host.setParameter (ParamIDs::mix, 0.0f);
    host.prepare (rate48k, 480);

    unsigned seed = 100;
    for (const auto& v : variants)
    {
        host.setParameter (ParamIDs::model, v.model);
        host.setParameter (ParamIDs::rate, v.rate);
        host.setParameter (ParamIDs::multiply, v.multiply);

        const int period = 48000;
        const auto in = DelayMeasurement::bandLimitedNoise (rate48k, period, seed++);
        const auto out = renderMono (host, in, 480);
        ASSERT_FALSE (host.engine().isFading());

        const int reported = host.engine().getLatencySamples();
        const double measured = DelayMeasurement::correlationDelay (in.data(), out.data(), 8000, 8000 + 32000, 2000);
        const double tolerance = v.modelRate >= 16000.0 ? 1.0 : 2.0;

        EXPECT_NEAR (measured, reported, tolerance)
            << "model " << v.model << " rate " << v.rate << " multiply " << v.multiply;
    }
}

//==============================================================================
TEST (HoldTransformersEngine, SwitchingHoldAndTransformersAllocatesNothing)
{
    struct Step { const juce::String* id; float value; };
    const Step steps[] = { { &ParamIDs::hold, 1.0f },          // HOLD on, Free: primes 3N samples
                           { &ParamIDs::transformers, 0.0f },
                           { &ParamIDs::hold, 2.0f },          // Free to Sync: no fade
                           { &ParamIDs::transformers, 1.0f },
                           { &ParamIDs::model, 2.0f },         // a model change while holding
                           { &ParamIDs::hold, 0.0f },
                           { &ParamIDs::hold, 2.0f } };        // HOLD on, Sync

    for (const int block : { 64, 512 })
    {
        TestHost host;
        host.playHead().playing = true;
        host.prepare (rate48k, block);
        auto buffer = noiseBlock (2, block, 7);

        for (int i = 0; i < 20; ++i)
            host.processBlock (buffer);

        for (const auto& step : steps)
        {
            host.setParameter (*step.id, step.value);

            AllocationCounter counter;
            for (int i = 0; i < 24000 / block; ++i)
                host.processBlock (buffer);

            EXPECT_EQ (counter.allocations(), 0u) << step.id->toStdString() << " " << step.value << " block " << block;
            EXPECT_EQ (counter.deallocations(), 0u);
        }
    }
}

TEST (HoldTransformersEngine, HoldSwitchedOnMidStreamLinesUpWithHoldOnFromTheStart)
{
    // Sync grabs on the host's grid, so an instance that had HOLD on from the start and one that
    // switches it on mid-stream must agree as soon as the second has primed and faded: the switch
    // comes 3500 samples after the tick at 24000, so the priming's history holds that grab, and
    // the grab's segment ends (and is analysed) after the fade, from samples fed while priming.
    for (const int block : { 64, 128, 512 })
    {
        TestHost reference, switched, neverSwitched;
        for (auto* host : { &reference, &switched, &neverSwitched })
        {
            host->setParameter (ParamIDs::bits, 0.0f);   // 24 bit
            host->setParameter (ParamIDs::transformers, 0.0f);
            host->setParameter (ParamIDs::holdSegment, 30.0f);
            host->setParameter (ParamIDs::division, 4.0f);   // one beat: 24000 samples at 120 BPM
            host->playHead().playing = true;
        }
        reference.setParameter (ParamIDs::hold, 2.0f);
        reference.prepare (rate48k, block);
        switched.prepare (rate48k, block);
        neverSwitched.prepare (rate48k, block);

        const int switchAt = 27500 / block * block;
        const int length = 240 * 512;   // whole blocks of every size here
        auto signal = noiseBlock (1, length, 21, 0.2f);
        std::vector<double> outReference ((size_t) length), outSwitched ((size_t) length), outNever ((size_t) length);
        int fadeStartedAt = -1;

        for (int start = 0; start < length; start += block)
        {
            if (start == switchAt)
                switched.setParameter (ParamIDs::hold, 2.0f);

            for (auto* host : { &reference, &switched, &neverSwitched })
            {
                juce::AudioBuffer<float> b (2, block);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        b.setSample (c, i, signal.getSample (0, start + i));

                host->processBlock (b);

                auto& out = host == &reference ? outReference : (host == &switched ? outSwitched : outNever);
                for (int i = 0; i < block; ++i)
                    out[(size_t) (start + i)] = b.getSample (0, i);
            }

            if (fadeStartedAt < 0 && switched.engine().isFading())
                fadeStartedAt = start;
        }

        // The priming is spread over the callbacks after the switch: the fade starts once the
        // standby path has caught up, at four times real speed, on 3N = 6144 samples.
        ASSERT_GE (fadeStartedAt, switchAt) << block;
        EXPECT_LE (fadeStartedAt - switchAt, 6144 / 3 + block) << block;

        // Until the fade starts, the priming leaves the active path alone.
        for (int t = 0; t < fadeStartedAt; ++t)
            ASSERT_EQ (outSwitched[(size_t) t], outNever[(size_t) t]) << block << " at " << t;

        // From the end of the 20 ms fade on, both instances agree.
        double error = 0.0, level = 0.0;
        for (int t = fadeStartedAt + 960 + block; t < length; ++t)
        {
            const double d = outSwitched[(size_t) t] - outReference[(size_t) t];
            error += d * d;
            level += outReference[(size_t) t] * outReference[(size_t) t];
        }
        EXPECT_LT (10.0 * std::log10 (error / level + 1e-30), -60.0) << block;
    }
}
