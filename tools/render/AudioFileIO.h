#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads and writes the tool's audio files. */
class AudioFileIO
{
public:
    /** Reads a whole WAV or AIFF file. On failure returns false with a reason in error. */
    static bool read (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                      juce::String& error);

    /** Writes a WAV file: bits 16 or 24 (integer PCM) or 32 (float). Replaces an existing file
        only once the new one is complete. */
    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio,
                          double sampleRate, int bits, juce::String& error);
};
