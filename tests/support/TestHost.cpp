/*
 * Implements TestHost. The constructor creates the processor through the plug-in factory, with the
 * wrapper type set only for that one creation, and attaches the play head. prepare sets the bus
 * layout before the rate and block size. Each processBlock clears the MIDI buffer, runs the
 * processor and then advances the play head. render cuts a whole signal into block-sized views.
 */
#include "support/TestHost.h"

using namespace vorn;


juce::Optional<juce::AudioPlayHead::PositionInfo> TestHost::PlayHead::getPosition() const
{
    // When present is false, the host reports no position at all, not a position with invalid
    // fields.
    if (! present)
        return {};

    PositionInfo info;
    if (bpmValid)
        info.setBpm (bpm);
    if (ppqValid)
        info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

void TestHost::PlayHead::advance (int samples) noexcept
{
    // One block of 480 samples at 120 bpm and 48000 Hz moves ppq by 480*120/(60*48000) = 0.02
    // quarter notes.
    if (playing)
        ppq += samples * bpm / (60.0 * sampleRate);
}

TestHost::TestHost (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    // If the factory returns another type, dynamic_cast gives null; only the jassert below catches
    // this.
    plugin.reset (dynamic_cast<PluginProcessor*> (createPluginFilter()));
    // Resetting the wrapper type to undefined keeps later plug-ins created elsewhere from
    // inheriting it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    jassert (plugin != nullptr);
    plugin->setPlayHead (&head);
}

TestHost::~TestHost()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

bool TestHost::prepare (double sampleRate, int blockSize, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // A rejected layout returns before rate, block or prepareToPlay are touched.
    if (! plugin->setBusesLayout (layout))
        return false;

    rate = sampleRate;
    block = blockSize;
    head.sampleRate = sampleRate;
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return true;
}

void TestHost::processBlock (juce::AudioBuffer<float>& b)
{
    // Cleared each time, so MIDI the processor left in the last block is not fed back into the
    // next.
    midi.clear();
    plugin->processBlock (b, midi);
    head.advance (b.getNumSamples());
}

void TestHost::processBlock (juce::AudioBuffer<double>& b)
{
    midi.clear();
    plugin->processBlock (b, midi);
    head.advance (b.getNumSamples());
}

namespace
{
    template <typename Sample>
    void renderInBlocks (TestHost& host, juce::AudioBuffer<Sample>& signal, int blockSize)
    {
        const int total = signal.getNumSamples();
        for (int start = 0; start < total; start += blockSize)
        {
            const int len = juce::jmin (blockSize, total - start);
            // The view points into signal's own channel memory at offset start, so processing
            // writes the result in place. For example, 1000 samples in blocks of 512 are run as
            // 512 and then 488.
            juce::AudioBuffer<Sample> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, len);
            host.processBlock (view);
        }
    }
}

void TestHost::render (juce::AudioBuffer<float>& signal, int blockSize) { renderInBlocks (*this, signal, blockSize); }
void TestHost::render (juce::AudioBuffer<double>& signal, int blockSize) { renderInBlocks (*this, signal, blockSize); }

juce::RangedAudioParameter& TestHost::parameter (const juce::String& id)
{
    auto* p = plugin->getValueTreeState().getParameter (id);
    jassert (p != nullptr);
    return *p;
}

void TestHost::setParameter (const juce::String& id, float plainValue)
{
    auto& p = parameter (id);
    p.beginChangeGesture();
    // The plain value is mapped to the normalised 0..1 range before it is sent, and the begin/end
    // pair brackets the change as one gesture.
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
}

float TestHost::getParameter (const juce::String& id)
{
    auto& p = parameter (id);
    // getValue is normalised, so it is converted back to the plain range that setParameter takes.
    return p.convertFrom0to1 (p.getValue());
}

juce::MemoryBlock TestHost::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void TestHost::restoreState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}
