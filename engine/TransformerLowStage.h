#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Transformers after the model. Placeholder frame: passes the signal through until the stage lands. */
class TransformerLowStage
{
public:
    void setBand (double, double) {}
    void setBell (double, double, double, double) {}
    void prepare (double, int, int) {}
    void reset() {}
    void process (juce::AudioBuffer<double>&) {}
};
