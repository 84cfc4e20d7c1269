#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A host of our own for tests and benchmarks: creates the processor through the plug-in
    factory, prepares it, feeds it 32- or 64-bit blocks of any size with a play head, performs
    change gestures and saves and restores state, as a DAW would. */
class TestHost
{
public:
    /** A play head whose position the test sets; it advances by each block while playing. */
    struct PlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;

        bool present = true;        // false: the host gives no position at all
        bool bpmValid = true;
        double bpm = 120.0;
        bool ppqValid = true;
        double ppq = 0.0;
        bool playing = false;
        double sampleRate = 48000.0;

        void advance (int samples) noexcept;
    };

    explicit TestHost (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined);
    ~TestHost();

    vorn::PluginProcessor& processor() noexcept { return *plugin; }
    vorn::AudioEngine& engine() noexcept { return plugin->getEngine(); }
    PlayHead& playHead() noexcept { return head; }

    /** Sets the bus layout (1 or 2 channels in and out), the rate and block size, and prepares. */
    bool prepare (double sampleRate, int blockSize, int channels = 2);

    void processBlock (juce::AudioBuffer<float>& block);
    void processBlock (juce::AudioBuffer<double>& block);

    /** Runs a whole signal through in host blocks of blockSize samples, in place. */
    void render (juce::AudioBuffer<float>& signal, int blockSize);
    void render (juce::AudioBuffer<double>& signal, int blockSize);

    /** Sets a parameter to a plain value inside one change gesture, as an automation lane does. */
    void setParameter (const juce::String& id, float plainValue);
    float getParameter (const juce::String& id);
    juce::RangedAudioParameter& parameter (const juce::String& id);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    double getSampleRate() const noexcept { return rate; }
    int getBlockSize() const noexcept { return block; }

private:
    std::unique_ptr<vorn::PluginProcessor> plugin;
    PlayHead head;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int block = 512;
};
