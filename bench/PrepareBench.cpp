#include "engine/LatencyTable.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

using namespace vorn;

namespace
{
    /** prepareToPlay of a processor, stereo, 512-sample blocks, at state.range(0) Hz: the first
        at a rate in the process (the latency of every model variant is measured) or a repeated
        one (the measurement is shared). The time is per prepare, wall clock. */
    void prepare (benchmark::State& state, bool first)
    {
        const double rate = (double) state.range (0);
        TestHost host;
        host.prepare (rate, 512);

        for (auto _ : state)
        {
            if (first)
            {
                state.PauseTiming();
                LatencyTable::forgetSharedMeasurements();
                state.ResumeTiming();
            }

            host.prepare (rate, 512);
        }
    }

    void prepareFirst (benchmark::State& state) { prepare (state, true); }
    void prepareRepeated (benchmark::State& state) { prepare (state, false); }
}

BENCHMARK (prepareFirst)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (prepareRepeated)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->UseRealTime();
