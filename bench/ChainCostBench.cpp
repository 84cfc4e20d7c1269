#include "core/ParamIDs.h"
#include "support/TestHost.h"
#include "SteadyBlocks.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vorn;

namespace
{
    /** A named set of parameter values, applied on top of the defaults. */
    struct ChainSetting
    {
        const char* label;
        float model, bits, rate, multiply, zxChannels;
        bool transformers, hold, match;
    };

    // The defaults, each model at its heaviest option, and everything heavy at once. Bits index 2
    // is "16 bit", rate index 4 "22.05 kHz"; M.93 multiply 0..3 is "1x".."8x".
    const ChainSetting chainSettings[] = {
        { "Defaults",             0, 2, 0, 0, 0, true,  false, false },
        { "TransformersOff",      0, 2, 0, 0, 0, false, false, false },
        { "Linear12Bit22k",       0, 4, 4, 0, 0, true,  false, false },
        { "Sp1200",               1, 2, 0, 0, 0, true,  false, false },
        { "M93x1",                2, 2, 0, 0, 0, true,  false, false },
        { "M93x8",                2, 2, 0, 3, 0, true,  false, false },
        { "ZxMono",               3, 2, 0, 0, 0, true,  false, false },
        { "ZxStereo",             3, 2, 0, 0, 1, true,  false, false },
        { "M93x8HoldMatch",       2, 2, 0, 3, 0, true,  true,  true  },
    };

    /** The whole processor, stereo float blocks as hosts call it, in one steady setting: the cost
        of one stereo frame in thread CPU time (so that other work on the machine counts less).
        Arguments: the setting's index, the host rate, the block size. */
    void chainCost (benchmark::State& state)
    {
        const auto& setting = chainSettings[(size_t) state.range (0)];
        const auto rate = (double) state.range (1);
        const auto block = (int) state.range (2);

        TestHost host;
        host.setParameter (ParamIDs::model, setting.model);
        host.setParameter (ParamIDs::bits, setting.bits);
        host.setParameter (ParamIDs::rate, setting.rate);
        host.setParameter (ParamIDs::multiply, setting.multiply);
        host.setParameter (ParamIDs::zxChannels, setting.zxChannels);
        host.setParameter (ParamIDs::transformers, setting.transformers ? 1.0f : 0.0f);
        host.setParameter (ParamIDs::hold, setting.hold ? 1.0f : 0.0f);
        host.setParameter (ParamIDs::match, setting.match ? 1.0f : 0.0f);
        host.prepare (rate, block);

        juce::AudioBuffer<float> signal (2, block);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                signal.setSample (c, k, 0.4f * std::sin (0.031f * (float) k + (float) c)
                                            + 0.05f * (random.nextFloat() - 0.5f));

        // Past any crossfade, and long enough for HOLD's first frames.
        timeSteadyBlocks (state, host, signal, (int) (0.5 * rate) / block);

        const double frames = (double) state.iterations() * block;
        state.SetLabel (setting.label);
        state.SetItemsProcessed ((int64_t) frames);
        state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void chainCostCases (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "setting", "hz", "block" });
        for (int s = 0; s < (int) std::size (chainSettings); ++s)
            for (int hz : { 48000, 96000 })
                for (int block : { 32, 512 })
                    b->Args ({ s, hz, block });
        b->Unit (benchmark::kMicrosecond);
    }
}

BENCHMARK (chainCost)->Apply (chainCostCases);
