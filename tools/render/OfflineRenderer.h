#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Drives a hosted plug-in offline the way a DAW bounces a track: prepares it, feeds it host
    blocks of 32- or 64-bit samples with a play head, and collects the output. */
class OfflineRenderer
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        bool doublePrecision = false;
        std::optional<double> tempo;   // no play head at all without a tempo
        double ppqStart = 0.0;
        bool playing = false;
    };

    OfflineRenderer (juce::AudioPluginInstance& plugin, const Settings& settings);
    ~OfflineRenderer();

    /** Marks the render as offline, sets the precision and prepares the plug-in. */
    void prepare();

    /** Processes this many samples of silence with the transport standing at its start, and
        throws the output away. */
    void preroll (int numSamples);

    /** Processes the whole input (its channels are the buses' channels) into output. */
    void render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);

private:
    /** The transport: a tempo, a position that advances by each block while playing, 4/4. */
    class Transport : public juce::AudioPlayHead
    {
    public:
        explicit Transport (const Settings& s);
        juce::Optional<PositionInfo> getPosition() const override;
        void advance (int numSamples) noexcept;

        bool rolling = false;

    private:
        double sampleRate, bpm, ppq;
        juce::int64 samples = 0;
    };

    template <typename Sample>
    void run (const juce::AudioBuffer<float>* input, juce::AudioBuffer<float>* output, int numSamples);

    juce::AudioPluginInstance& instance;
    Settings settings;
    Transport transport;
    juce::MidiBuffer midi;
};
