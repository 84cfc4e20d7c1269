#include "core/ParamIDs.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;

    void fillSignal (juce::AudioBuffer<float>& buffer)
    {
        juce::Random random (3);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                buffer.setSample (c, k, 0.4f * std::sin (0.031f * (float) k + (float) c) + 0.05f * (random.nextFloat() - 0.5f));
    }

    void reportRate (benchmark::State& state, double samples)
    {
        state.SetItemsProcessed ((int64_t) samples);
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    }

    /** CPU time of the calling thread: the callback's own work, without the time the machine
        spends on other threads while it runs. */
    double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    enum Config { transformersOnly = 0, holdOnly = 1, holdAndTransformers = 2, neither = 3 };

    /** A steady configuration, 48 kHz stereo, 512-sample blocks: Transformers only, HOLD only,
        both, or neither (the model and the frame alone, for comparison). HOLD Free at 2 Hz with Segment
        10 % sustains the frozen sound 90 % of the time, so the per-hop resynthesis runs. */
    void steadyConfiguration (benchmark::State& state)
    {
        const auto model = (float) state.range (0);
        const auto config = (int) state.range (1);
        constexpr int block = 512;

        TestHost host;
        host.setParameter (ParamIDs::model, model);
        host.setParameter (ParamIDs::transformers, config == holdOnly || config == neither ? 0.0f : 1.0f);
        host.setParameter (ParamIDs::hold, config == transformersOnly || config == neither ? 0.0f : 1.0f);
        host.setParameter (ParamIDs::holdRate, 2.0f);
        host.setParameter (ParamIDs::holdSegment, 10.0f);
        host.prepare (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        fillSignal (buffer);

        for (int i = 0; i < 200; ++i)
            host.processBlock (buffer);

        for (auto _ : state)
        {
            host.processBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRate (state, (double) state.iterations() * block);
    }

    /** The longest single processBlock around a switch of HOLD from Off to Free (whose crossfade
        primes the standby path with 3N samples of history), 48 kHz stereo, M.93 or another model
        with Transformers on. Each iteration switches HOLD on, times every callback (in thread CPU
        time) until well after the fade, and switches it off again. steady_worst_us is the longest
        callback of the second half, long after the fade: the hold's own analysis bursts. */
    void worstCallbackHoldOn (benchmark::State& state)
    {
        const int block = (int) state.range (0);
        const auto model = (float) state.range (1);

        TestHost host;
        host.setParameter (ParamIDs::model, model);
        host.setParameter (ParamIDs::transformers, 1.0f);
        host.setParameter (ParamIDs::hold, 0.0f);
        host.prepare (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        fillSignal (buffer);

        // Long enough for the priming, however it is spread, and the 20 ms fade.
        const int callbacks = (int) std::ceil (0.2 * rate / block);
        for (int i = 0; i < callbacks; ++i)
            host.processBlock (buffer);

        double worst = 0.0, worstSteady = 0.0;

        for (auto _ : state)
        {
            host.setParameter (ParamIDs::hold, 1.0f);

            for (int i = 0; i < callbacks; ++i)
            {
                const double start = threadSeconds();
                host.processBlock (buffer);
                const double took = threadSeconds() - start;
                worst = juce::jmax (worst, took);
                if (i >= callbacks / 2)
                    worstSteady = juce::jmax (worstSteady, took);
            }

            host.setParameter (ParamIDs::hold, 0.0f);
            for (int i = 0; i < callbacks; ++i)
                host.processBlock (buffer);
        }

        const double period = block / rate;
        state.counters["worst_us"] = worst * 1e6;
        state.counters["steady_worst_us"] = worstSteady * 1e6;
        state.counters["period_us"] = period * 1e6;
        state.counters["worst_share_of_period"] = worst / period;
    }
}

BENCHMARK (steadyConfiguration)
    ->ArgNames ({ "model", "config" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { transformersOnly, holdOnly, holdAndTransformers, neither } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (worstCallbackHoldOn)
    ->ArgNames ({ "block", "model" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 0, 2 } })
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);
