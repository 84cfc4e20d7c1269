#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Deterministic test signals: a different mix of two tones and a little noise on every channel,
    peak below 0.6, so that channels, samples and delays can be told apart. */
namespace TestSignals
{
    template <typename Sample>
    juce::AudioBuffer<Sample> tones (int channels, int length, int seed = 1)
    {
        juce::AudioBuffer<Sample> b (channels, length);
        juce::Random random (seed);

        for (int c = 0; c < channels; ++c)
        {
            const double f1 = 0.013 * (c + 1), f2 = 0.171 / (c + 1);
            for (int k = 0; k < length; ++k)
                b.setSample (c, k, (Sample) (0.35 * std::sin (f1 * k + c) + 0.15 * std::sin (f2 * k)
                                             + 0.05 * (random.nextDouble() - 0.5)));
        }

        return b;
    }

    /** Every channel at one value for every sample. */
    template <typename Sample>
    juce::AudioBuffer<Sample> constant (int channels, int length, Sample value)
    {
        juce::AudioBuffer<Sample> b (channels, length);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, length);
        return b;
    }

    template <typename To, typename From>
    juce::AudioBuffer<To> convert (const juce::AudioBuffer<From>& from)
    {
        juce::AudioBuffer<To> b (from.getNumChannels(), from.getNumSamples());
        for (int c = 0; c < from.getNumChannels(); ++c)
            for (int k = 0; k < from.getNumSamples(); ++k)
                b.setSample (c, k, (To) from.getSample (c, k));
        return b;
    }
}
