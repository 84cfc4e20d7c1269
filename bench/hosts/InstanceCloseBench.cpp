// How long a host waits when it frees instances of the built VST3 and LV2 binaries, loaded
// through JUCE's own hosting: the time of the instance's destruction alone, for one instance
// and for a session of 16 closed one after another.

#include "hosting/HostedPlugin.h"
#include "support/IsolatedHome.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    using HostedPlugin::Format;

    // Each iteration opens count instances, runs one block through each, then times only the
    // release of all of them. The load and the block stay outside the measured span.
    void closeInstances (benchmark::State& state, Format format)
    {
        const auto count = (size_t) state.range (0);
        double closingSeconds = 0.0;

        for (auto _ : state)
        {
            std::vector<PluginLoader::Loaded> open;
            for (size_t i = 0; i < count; ++i)
            {
                juce::String error;
                // A load that yields no instance ends the whole benchmark through SkipWithError.
                // Instances already loaded are freed when the vector goes out of scope, outside
                // any timing.
                open.push_back (HostedPlugin::load (format, error));
                if (open.back().instance == nullptr)
                {
                    state.SkipWithError (error.toRawUTF8());
                    return;
                }
                // One cleared 512-sample stereo block with empty MIDI, so every instance has
                // processed audio at least once before it is freed.
                juce::AudioBuffer<float> block (2, 512);
                block.clear();
                juce::MidiBuffer midi;
                open.back().instance->processBlock (block, midi);
            }

            // Only the resets lie between the two clock reads. Destroying the now-empty vector
            // happens after the end reading.
            const auto start = std::chrono::steady_clock::now();
            for (auto& loaded : open)
                loaded.instance.reset();
            const auto end = std::chrono::steady_clock::now();

            const double seconds = std::chrono::duration<double> (end - start).count();
            // With UseManualTime on the registration, this span, not the loop's wall time, is what
            // the iteration reports.
            state.SetIterationTime (seconds);
            closingSeconds += seconds;
        }

        // For example, five iterations of 16 instances totalling 0.4 s of closing give 1000 × 0.4
        // / 80 = 5 ms per instance.
        if (state.iterations() > 0)
            state.counters["ms_per_instance"] = 1000.0 * closingSeconds / (double) (state.iterations() * (int64_t) count);
    }
}

// Each format runs twice, once with one instance per iteration and once with 16, for exactly five
// iterations, and reports the manually timed close in milliseconds.
BENCHMARK_CAPTURE (closeInstances, VST3, Format::vst3)->Arg (1)->Arg (16)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (closeInstances, LV2, Format::lv2)->Arg (1)->Arg (16)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    TestSupport::isolatedHome();
    // The JUCE GUI initialiser lives until main returns, so every load and release happens inside
    // it.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
