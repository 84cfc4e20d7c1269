/*
 * Runs a hosted plug-in over a whole buffer in host-sized blocks, the way a DAW bounces a track,
 * optionally with a 4/4 play head. prepare must be called first. After that, preroll and render
 * each hand a sample count to run, which converts float input to the chosen precision, calls
 * processBlock under the callback lock, converts the result back and advances the Transport. The
 * Transport's position carries over from preroll into render. Preroll holds it still by clearing
 * rolling, and render sets rolling from settings.playing.
 */
#include "OfflineRenderer.h"

#include <cmath>

OfflineRenderer::Transport::Transport (const Settings& s)
    : sampleRate (s.sampleRate), bpm (s.tempo.value_or (120.0)), ppq (s.ppqStart)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflineRenderer::Transport::getPosition() const
{
    // Each call builds a fresh snapshot from the current samples and ppq, with the time signature
    // fixed at 4/4.
    PositionInfo info;
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double) samples / sampleRate);
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    // In 4/4 a bar is four quarter notes: at ppq 9.5 the last bar starts at 8.0 and the bar count
    // is 2.
    info.setPpqPositionOfLastBarStart (4.0 * std::floor (ppq / 4.0));
    info.setBarCount ((juce::int64) std::floor (ppq / 4.0));
    info.setIsPlaying (rolling);
    return info;
}

void OfflineRenderer::Transport::advance (int numSamples) noexcept
{
    // A stopped transport moves neither samples nor ppq, so a preroll leaves the position where
    // render starts.
    if (! rolling)
        return;

    // Accumulated block by block, as a DAW's transport moves.
    samples += numSamples;
    // Quarter notes per sample are bpm / (60 * rate): a 512-sample block at 120 bpm and 48 kHz
    // adds 512 * 120 / 2880000, about 0.0213.
    ppq += numSamples * bpm / (60.0 * sampleRate);
}

OfflineRenderer::OfflineRenderer (juce::AudioPluginInstance& plugin, const Settings& s)
    : instance (plugin), settings (s), transport (s)
{
    if (settings.tempo)
        instance.setPlayHead (&transport);
}

OfflineRenderer::~OfflineRenderer()
{
    instance.releaseResources();
    instance.setPlayHead (nullptr);
}

void OfflineRenderer::prepare()
{
    // Offline mode and precision are set before prepareToPlay, so the plug-in is prepared with
    // both already known.
    instance.setNonRealtime (true);
    instance.setProcessingPrecision (settings.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                              : juce::AudioProcessor::singlePrecision);
    instance.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);
}

void OfflineRenderer::preroll (int numSamples)
{
    // Silence goes in (no input) and the output is dropped (no output buffer), with the transport
    // standing still.
    transport.rolling = false;

    if (settings.doublePrecision)
        run<double> (nullptr, nullptr, numSamples);
    else
        run<float> (nullptr, nullptr, numSamples);
}

void OfflineRenderer::render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    transport.rolling = settings.playing;
    // Output takes the input's channel and sample counts and starts cleared, so channels the
    // plug-in does not produce stay silent.
    output.setSize (input.getNumChannels(), input.getNumSamples());
    output.clear();

    if (settings.doublePrecision)
        run<double> (&input, &output, input.getNumSamples());
    else
        run<float> (&input, &output, input.getNumSamples());
}

template <typename Sample>
void OfflineRenderer::run (const juce::AudioBuffer<float>* input, juce::AudioBuffer<float>* output, int numSamples)
{
    // One buffer serves processBlock as both input and output, so it needs the wider of the
    // plug-in's two channel counts.
    const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> block (channels, settings.blockSize);

    for (int start = 0; start < numSamples; start += settings.blockSize)
    {
        // The last block may be shorter: 1000 samples with a block size of 512 give blocks of 512
        // and 488.
        const int len = juce::jmin (settings.blockSize, numSamples - start);
        // Cleared on every block, so channels beyond the source's, and every channel during
        // preroll, carry silence.
        block.clear();

        if (input != nullptr)
            for (int c = 0; c < juce::jmin (channels, input->getNumChannels()); ++c)
            {
                const float* src = input->getReadPointer (c, start);
                Sample* dst = block.getWritePointer (c);
                for (int i = 0; i < len; ++i)
                    dst[i] = (Sample) src[i];
            }

        // The view points at block's channels but spans only len samples, so the plug-in sees a
        // short last block without a copy.
        juce::AudioBuffer<Sample> view (block.getArrayOfWritePointers(), channels, len);
        {
            // As a DAW's audio callback does: under the plug-in's callback lock, and silence
            // while the plug-in is suspended.
            const juce::ScopedLock lock (instance.getCallbackLock());
            if (instance.isSuspended())
                view.clear();
            else
                instance.processBlock (view, midi);
        }
        // Cleared after every block so that events the plug-in leaves in the buffer do not reach
        // the next block.
        midi.clear();

        if (output != nullptr)
            for (int c = 0; c < juce::jmin (channels, output->getNumChannels()); ++c)
            {
                const Sample* src = block.getReadPointer (c);
                float* dst = output->getWritePointer (c, start);
                for (int i = 0; i < len; ++i)
                    dst[i] = (float) src[i];
            }

        // The position advances after the block, so during processBlock the play head reports the
        // block's first sample.
        transport.advance (len);
    }
}
