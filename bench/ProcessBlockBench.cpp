#include "support/IsolatedHome.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace vorn;

namespace
{
    /** processBlock (32-bit, as hosts call it) at the default settings, 48 kHz stereo, in host
        blocks of state.range(0) samples. Reports nanoseconds per sample (per channel frame) and
        the multiple of real time. */
    void processBlockDefault (benchmark::State& state)
    {
        constexpr double rate = 48000.0;
        const int block = (int) state.range (0);

        TestHost host;
        host.prepare (rate, block);

        juce::AudioBuffer<float> source (2, block), buffer (2, block);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                source.setSample (c, k, 0.5f * std::sin (0.05f * (float) k) + 0.01f * random.nextFloat());

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (c), source.getReadPointer (c), block);
            host.processBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        const double samples = (double) state.iterations() * block;
        state.SetItemsProcessed ((int64_t) samples);
        state.counters["ns_per_sample"] = seconds * 1.0e9 / samples;
        state.counters["x_realtime"] = (samples / rate) / seconds;
    }
}

BENCHMARK (processBlockDefault)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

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
