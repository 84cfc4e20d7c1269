#include "core/ParamIDs.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;

    double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }

    enum Switch { holdOn = 0, holdRunning = 1, modelChange = 2, multiplyChange = 3 };

    struct Scenario
    {
        float model, multiplyBefore, multiplyAfter, holdBefore, holdAfter, modelAfter;
    };

    Scenario scenarioFor (int which)
    {
        switch (which)
        {
            case holdOn:         return { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
            case holdRunning:    return { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f };
            case modelChange:    return { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
            case multiplyChange: return { 2.0f, 0.0f, 3.0f, 0.0f, 0.0f, 2.0f };
            default:             return {};
        }
    }

    /** The cost of each callback after a switch, 48 kHz stereo, in blocks of `block` samples:
        each round starts a fresh instance at the settings before, lets it settle, makes the
        switch and times every callback over the next 500 ms (thread CPU time). A callback's cost
        is its median over the rounds, which keeps out what the machine does meanwhile; the
        worst of those is the switch's cost. "HOLD running" makes no switch: HOLD (Free, 8 Hz)
        runs throughout, and its worst callback is a grab or a resynthesis. Reports the worst
        callback, the median one, the worst as a share of the block's period, and which callback
        after the switch it was. */
    void worstCallbackAfterSwitch (benchmark::State& state)
    {
        const int which = (int) state.range (0);
        const int block = (int) state.range (1);
        const auto scenario = scenarioFor (which);
        const int callbacks = (int) std::ceil (0.5 * rate / block);
        constexpr int rounds = 5;

        std::vector<std::vector<double>> costs ((size_t) callbacks);

        juce::AudioBuffer<float> source (2, block), buffer (2, block);
        juce::Random random (5);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                source.setSample (c, k, 0.4f * std::sin (0.031f * (float) k + (float) c) + 0.05f * (random.nextFloat() - 0.5f));

        for (auto _ : state)
        {
            for (int round = 0; round < rounds; ++round)
            {
                TestHost host;
                host.setParameter (ParamIDs::model, scenario.model);
                host.setParameter (ParamIDs::multiply, scenario.multiplyBefore);
                host.setParameter (ParamIDs::hold, scenario.holdBefore);
                host.setParameter (ParamIDs::holdRate, 8.0f);
                host.prepare (rate, block);

                auto run = [&]
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::copy (buffer.getWritePointer (c), source.getReadPointer (c), block);
                    const double start = threadSeconds();
                    host.processBlock (buffer);
                    return threadSeconds() - start;
                };

                for (int i = 0; i < callbacks; ++i)
                    run();

                host.setParameter (ParamIDs::model, scenario.modelAfter);
                host.setParameter (ParamIDs::multiply, scenario.multiplyAfter);
                host.setParameter (ParamIDs::hold, scenario.holdAfter);

                for (int i = 0; i < callbacks; ++i)
                    costs[(size_t) i].push_back (run());
            }
        }

        std::vector<double> perCallback;
        for (auto& c : costs)
            perCallback.push_back (median (c));

        const auto worstAt = std::max_element (perCallback.begin(), perCallback.end());
        const double worst = *worstAt;
        const double period = block / rate;
        const double typical = median (perCallback);
        state.counters["worst_us"] = worst * 1e6;
        state.counters["median_us"] = typical * 1e6;
        state.counters["over_twice_median"] = (double) std::count_if (perCallback.begin(), perCallback.end(),
                                                                      [typical] (double c) { return c > 2.0 * typical; });
        state.counters["worst_share"] = worst / period;
        state.counters["worst_at"] = (double) (worstAt - perCallback.begin());
    }
}

// Switches: 0 HOLD on, 1 HOLD running, 2 model change, 3 M.93 multiply 1x to 8x.
BENCHMARK (worstCallbackAfterSwitch)
    ->ArgNames ({ "switch", "block" })
    ->ArgsProduct ({ { holdOn, holdRunning, modelChange, multiplyChange }, { 32, 64, 512 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
