#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Deterministic test and demo signals: the same arguments always give the same samples. */
class SignalGenerator
{
public:
    /** Fills the buffer (its size is the length and channel count) with the signal, its
        highest peak at levelDb dBFS (silence stays silent). */
    static void generate (RenderOptions::Signal kind, double sampleRate, double frequency,
                          double levelDb, juce::AudioBuffer<float>& out);

private:
    /** Arpeggiated chords (Am, F, C, G, one a second) over a bass line with off-beat hats, 120 BPM. */
    static void demo (double sampleRate, juce::AudioBuffer<double>& out);
};
