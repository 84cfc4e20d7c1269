#pragma once

#include "engine/ModelTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** One converter model at work. Placeholder frame: passes the signal through until the models land. */
class ModelEngine
{
public:
    explicit ModelEngine (const ModelTable& t = ModelTable::standard()) : table (t) {}

    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = newSampleRate;
        channels = numChannels;
    }

    void configure (int newModel, int /*bitsOrZx*/, int /*rateIndex*/, int /*multiplyIndex*/, bool /*dither*/)
    {
        model = newModel;
        reset();
    }

    void reset()
    {
        followerGain = 1.0;
        envelope = 0.0;
        ditherCounter = 0;
    }

    void setDynamics (double amountPercent, double, double)
    {
        amount.setCurrentAndTargetValue (juce::jlimit (0.0, 1.0, amountPercent / 100.0));
    }

    void process (juce::AudioBuffer<double>&, int n) { ditherCounter += n; }

    std::array<double, 4> m93PassbandEdges() const { return { table[6], table[7], table[8], table[9] }; }

    // Read and written by the engine frame at a crossfade start.
    double envelope = 0.0;
    double followerGain = 1.0;
    double levels = 32768.0;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> amount;
    int model = 0;
    int64_t ditherCounter = 0;

private:
    ModelTable table;
    double sampleRate = 44100.0;
    int channels = 2;
};
