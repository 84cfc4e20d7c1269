#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Transformers before the model. Placeholder frame: passes the signal through until the stage lands. */
class TransformerDriveStage
{
public:
    void setShelfGainDb (double) {}
    void setOversamplingFactor (int) {}
    void prepare (double, int, int) {}
    void reset() {}
    void process (juce::AudioBuffer<double>&) {}
    bool hasOversampler() const { return false; }
    double getOversamplerLatency() const { return 0.0; }
};
