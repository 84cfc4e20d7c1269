#pragma once

#include "engine/HoldSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

/** HOLD: grabs the input once per period and holds it frozen. Placeholder frame: passes the
    signal through until the stage lands. */
class HoldStage
{
public:
    static int fftSizeFor (double sampleRate)
    {
        const double x = juce::jmax (64.0, 0.0427 * sampleRate);
        return 1 << (int) std::lround (std::log2 (x));
    }

    static int latencyFor (double sampleRate) { return fftSizeFor (sampleRate) / 4; }

    void prepare (double, int) { reset(); }
    void reset() { hitCount.exchange (0); }
    void process (juce::AudioBuffer<double>&, int, const HoldSettings&) {}
    void copyRecentOutput (juce::AudioBuffer<double>& buffer, int n)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), juce::jmin (n, buffer.getNumSamples()));
    }

    float getHit (int i) const { return hitRing[(size_t) (i % 64)].load(); }
    int getHitCount() const { return hitCount.load(); }

private:
    std::array<std::atomic<float>, 64> hitRing {};
    std::atomic<int> hitCount { 0 };
};
