#include "support/IsolatedHome.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    /** processBlock at the default settings, 48 kHz stereo, 512-sample blocks. */
    void processBlockDefault (benchmark::State& state)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;

        TestHost host;
        host.prepare (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                buffer.setSample (c, k, 0.5f * std::sin (0.05f * (float) k) + 0.01f * random.nextFloat());

        for (auto _ : state)
        {
            host.processBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const double samples = (double) state.iterations() * block;
        state.SetItemsProcessed ((int64_t) samples);
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (processBlockDefault)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Each processor writes its Default preset into the user's bank: keep that out of $HOME.
    TestSupport::isolatedHome();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
