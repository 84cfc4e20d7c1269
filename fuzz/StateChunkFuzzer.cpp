// Feeds arbitrary bytes to the processor's state reader, as a host that hands back a damaged or
// hostile project would. Besides the sanitizers' own checks it insists on two properties of every
// block the reader accepts: the writer's output is accepted again, and a second round trip
// changes nothing. A short block of audio then runs with the restored settings.

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace vorn;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;

    struct Harness
    {
        // This thread becomes the message thread, so a restore seeds the A/B slots at once.
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;

        Harness()
        {
            processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }
    };

    Harness* harness = nullptr;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "state chunk property violated: %s\n", what);
        std::abort();
    }

    bool restore (PluginProcessor& p, const void* data, size_t size)
    {
        const int before = p.getStateGeneration();
        p.setStateInformation (data, (int) size);
        return p.getStateGeneration() != before;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();
    std::atexit ([] { delete harness; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = *harness->processor;

    if (! restore (p, data, size))
        return 0;

    juce::MemoryBlock first;
    p.getStateInformation (first);
    if (! restore (p, first.getData(), first.getSize()))
        fail ("the reader refused the writer's own output");

    juce::MemoryBlock second;
    p.getStateInformation (second);
    if (! restore (p, second.getData(), second.getSize()))
        fail ("the reader refused the writer's output after a round trip");

    juce::MemoryBlock third;
    p.getStateInformation (third);
    if (third != second)
        fail ("a second round trip changed the state");

    for (int c = 0; c < harness->audio.getNumChannels(); ++c)
        for (int k = 0; k < blockSize; ++k)
            harness->audio.setSample (c, k, (float) ((k % 16) - 8) / 8.0f);

    p.processBlock (harness->audio, harness->midi);

    for (int c = 0; c < harness->audio.getNumChannels(); ++c)
        for (int k = 0; k < blockSize; ++k)
            if (! std::isfinite (harness->audio.getSample (c, k)))
                fail ("restored settings made the audio non-finite");

    return 0;
}
