/*
 * Wraps the offline render program for the host tests. A Scratch folder holds one test's files,
 * writeWav puts a float signal into a 32-bit WAV, run starts the program with the given arguments
 * and waits for it, and readWav loads a file back into a float buffer. The program and bundle
 * paths come from build definitions. Without VORN_RENDER_TOOL they are default Files and isBuilt
 * returns false, so callers check isBuilt before anything else.
 */
#include "RenderTool.h"

#include "support/ChildRun.h"
#include "support/IsolatedHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Inside this process's own home (a folder no other test process shares), so that tests
// running in parallel never meet.
RenderTool::Scratch::Scratch()
    : folder (TestSupport::isolatedHome().getNonexistentChildFile ("hosts-test", {}, false))
{
    // Created at once, so the test can write files into it straight away.
    folder.createDirectory();
}

RenderTool::Scratch::~Scratch()
{
    // Removes the whole folder with every file a test left in it, including any render output.
    folder.deleteRecursively();
}

bool RenderTool::isBuilt()
{
#ifdef VORN_RENDER_TOOL
    return true;
#else
    return false;
#endif
}

#ifdef VORN_RENDER_TOOL
// Paths fixed at build time by the definitions of the same names.
juce::File RenderTool::program() { return juce::File (VORN_RENDER_TOOL); }
juce::File RenderTool::vst3Bundle() { return juce::File (VORN_VST3_BUNDLE); }
juce::File RenderTool::lv2Bundle() { return juce::File (VORN_LV2_BUNDLE); }
#else
// Default Files, which callers never reach once isBuilt has returned false.
juce::File RenderTool::program() { return {}; }
juce::File RenderTool::vst3Bundle() { return {}; }
juce::File RenderTool::lv2Bundle() { return {}; }
#endif

RenderTool::Result RenderTool::run (const juce::StringArray& args, const juce::StringArray& environment)
{
    juce::StringArray command;
    // Variables such as HOME=/x are placed between env and the program, so they reach the child
    // alone and leave this process's environment unchanged.
    if (! environment.isEmpty())
    {
        command.add ("/usr/bin/env");
        command.addArray (environment);
    }
    command.add (program().getFullPathName());
    command.addArray (args);

    // A crash shows as its signal (134, 139), never as success.
    const auto outcome = TestSupport::runChild (command, 60000);
    // The child's exit code and its combined output are passed back unchanged.
    return { outcome.exitCode, outcome.output };
}

void RenderTool::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Deleted first, because a FileOutputStream writes after any content already in the file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // ASSERT in a void function returns from this function only; the caller's test is marked
    // failed.
    ASSERT_TRUE (stream->openedOk()) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream. It is released only after the writer exists, so a failed
    // createWriterFor still frees it.
    stream.release();
    // The writer flushes and closes the file when it is destroyed at the end of the function.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> RenderTool::readWav (const juce::File& file, double* sampleRate, int* bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        // The test is marked failed, and the empty buffer makes any later channel-count check fail
        // as well.
        return {};
    }

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads from the file's first sample, with both the left and right flags set.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    // Only filled in when the caller asked for them.
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    return audio;
}
