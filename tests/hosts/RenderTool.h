#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Runs the offline host program (vorn_render) on the built plug-in binaries, and reads and
    writes the WAV files it works with. */
class RenderTool
{
public:
    struct Result
    {
        int exitCode = -1;
        juce::String output;   // stdout and stderr together
    };

    /** A folder of its own for one test, deleted with everything in it at the end. */
    struct Scratch
    {
        Scratch();
        ~Scratch();
        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
        const juce::File folder;
    };

    /** False when the build has no vorn_render (VORN_BUILD_TOOLS off). */
    static bool isBuilt();
    static juce::File program();
    static juce::File vst3Bundle();
    static juce::File lv2Bundle();

    /** Runs vorn_render with these arguments; environment entries ("HOME=/x") go through env. */
    static Result run (const juce::StringArray& args, const juce::StringArray& environment = {});

    static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

    /** The whole file; sampleRate and bits, when given, receive the file's format. */
    static juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr,
                                             int* bits = nullptr);
};
