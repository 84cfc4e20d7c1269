#pragma once

#include "support/TestHost.h"

#include <benchmark/benchmark.h>

/** The processor in a steady setting, timed: settleBlocks blocks first (past any crossfade),
    then one block of the same signal per benchmark iteration, each from a fresh copy. */
inline void timeSteadyBlocks (benchmark::State& state, TestHost& host, const juce::AudioBuffer<float>& signal,
                              int settleBlocks)
{
    juce::AudioBuffer<float> buffer (signal.getNumChannels(), signal.getNumSamples());

    for (int i = 0; i < settleBlocks; ++i)
    {
        buffer.makeCopyOf (signal, true);
        host.processBlock (buffer);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (signal, true);
        host.processBlock (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
