#include "core/ParamIDs.h"
#include "engine/ModelEngine.h"
#include "support/TestHost.h"
#include "SteadyBlocks.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vorn;

namespace
{
    /** Per stereo sample frame: nanoseconds, multiple of real time and percent of one core. */
    void report (benchmark::State& state, int block, double rate)
    {
        const double samples = (double) state.iterations() * block;
        state.SetItemsProcessed ((int64_t) samples);
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
        state.counters["core_percent"] = benchmark::Counter (samples / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** One ModelEngine over 512-sample stereo blocks of a busy signal, as the chain runs it.
        Arguments: model, the bit-depth or ZX channel index, the rate index, the host rate. */
    void modelEngine (benchmark::State& state)
    {
        const int model = (int) state.range (0);
        const int bitsOrZx = (int) state.range (1);
        const int rateIndex = (int) state.range (2);
        const double rate = (double) state.range (3);
        constexpr int block = 512;

        ModelEngine engine;
        engine.prepare ({ rate, block, 2 });
        engine.configure (model, bitsOrZx, rateIndex, 0, true);
        engine.setDynamics (100.0, 10.0, 50.0);

        juce::AudioBuffer<double> signal (2, block), buffer (2, block);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                signal.setSample (c, k, 0.5 * std::sin (0.05 * k + c) + 0.05 * (random.nextDouble() - 0.5));

        for (auto _ : state)
        {
            buffer.makeCopyOf (signal, true);
            engine.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        report (state, block, rate);
    }

    /** The whole plug-in with one model (Transformers and HOLD off), 512-sample stereo float
        blocks. Arguments as above. */
    void processorWithModel (benchmark::State& state)
    {
        const int model = (int) state.range (0);
        const double rate = (double) state.range (3);
        constexpr int block = 512;

        TestHost host;
        host.prepare (rate, block);
        host.setParameter (ParamIDs::transformers, 0.0f);
        host.setParameter (ParamIDs::model, (float) model);
        host.setParameter (ParamIDs::bits, (float) state.range (1));
        host.setParameter (ParamIDs::zxChannels, (float) state.range (1));
        host.setParameter (ParamIDs::rate, (float) state.range (2));

        juce::AudioBuffer<float> signal (2, block);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                signal.setSample (c, k, 0.5f * std::sin (0.05f * (float) k + (float) c) + 0.05f * (random.nextFloat() - 0.5f));

        timeSteadyBlocks (state, host, signal, 20);   // past the crossfade to the chosen model
        report (state, block, rate);
    }
}

// Linear 16 bit at "Host" (plain path), Linear 12 bit at 22050 Hz (full path), SP-1200, M.93 "1x",
// ZX Spectrum 128 "Stereo"; each at 44.1 and 48 kHz.
#define VORN_MODEL_CASES(b) \
    b->ArgNames ({ "model", "bits", "rate", "hz" }) \
        ->Args ({ 0, 2, 0, 44100 })->Args ({ 0, 2, 0, 48000 }) \
        ->Args ({ 0, 4, 4, 44100 })->Args ({ 0, 4, 4, 48000 }) \
        ->Args ({ 1, 0, 0, 44100 })->Args ({ 1, 0, 0, 48000 }) \
        ->Args ({ 2, 0, 0, 44100 })->Args ({ 2, 0, 0, 48000 }) \
        ->Args ({ 3, 1, 0, 44100 })->Args ({ 3, 1, 0, 48000 }) \
        ->Unit (benchmark::kMicrosecond)

VORN_MODEL_CASES (BENCHMARK (modelEngine));
VORN_MODEL_CASES (BENCHMARK (processorWithModel));
