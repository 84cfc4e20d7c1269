/*
 * Times the loudness matcher twice: fed directly, sample frame by sample frame, and inside a whole
 * processBlock with MATCH on. Both benchmarks report through reportPerSample, so their numbers
 * compare per stereo sample frame at 48 kHz.
 */
#include "core/ParamIDs.h"
#include "engine/LoudnessMatcher.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;

    void reportPerSample (benchmark::State& state, double samplesPerIteration)
    {
        // Frames are iterations times frames per iteration; kIsRate divides the counter by run
        // time and kInvert turns it into time per frame.
        const double samples = (double) state.iterations() * samplesPerIteration;
        state.SetItemsProcessed ((int64_t) samples);
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // Audio seconds per run second: 1000 iterations of 512 frames are 10.67 s at 48 kHz, so a
        // 0.1 s run reports about 107.
        state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    }

    /** The matcher's share of the mix step while matching: K-weighting of dry and wet on two
        channels, the window count and the gain ramp, per stereo sample frame. */
    void loudnessMatcherPerSample (benchmark::State& state)
    {
        constexpr int block = 512;
        LoudnessMatcher matcher;
        matcher.prepare ({ rate, block, 2 });
        matcher.setActive (true, false);

        std::vector<double> signal (block);
        std::mt19937 rng (5);
        std::normal_distribution<double> noise;
        for (auto& x : signal)
            x = 0.1 * noise (rng);

        for (auto _ : state)
        {
            double sum = 0.0;
            for (int k = 0; k < block; ++k)
            {
                // Each wet channel is the dry one scaled, at 0.5 and 0.7; both channels go in
                // before countSample and nextGain run once for the frame.
                matcher.addSample (0, signal[(size_t) k], 0.5 * signal[(size_t) k]);
                matcher.addSample (1, signal[(size_t) k], 0.7 * signal[(size_t) k]);
                matcher.countSample();
                sum += matcher.nextGain();
            }
            benchmark::DoNotOptimize (sum);
        }

        reportPerSample (state, block);
    }

    /** processBlock with MATCH on, 48 kHz stereo, 512-sample blocks. */
    void processBlockMatchOn (benchmark::State& state)
    {
        constexpr int block = 512;
        TestHost host;
        host.prepare (rate, block);
        host.setParameter (ParamIDs::match, 1.0f);

        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (1);
        for (auto _ : state)
        {
            // The refill is kept out of the timing; the generator carries on across iterations, so
            // each block gets new noise.
            state.PauseTiming();
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (c, k, 0.2f * (random.nextFloat() - 0.5f));
            state.ResumeTiming();

            host.processBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportPerSample (state, block);
    }
}

BENCHMARK (loudnessMatcherPerSample)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockMatchOn)->Unit (benchmark::kMicrosecond);
