/*
 * Runs the plug-in for the host: it builds the parameter tree, forwards every parameter change to
 * the engine, and processes audio in double precision. Float blocks are copied into
 * conversionBuffer in chunks no longer than the prepared block size, run through runEngine and
 * copied back. runEngine zeroes non-finite input and feeds the engine slices no longer than its
 * prepared maximum. The callback lock keeps prepareToPlay, reset and both processBlock overloads
 * from overlapping. A 30 ms timer on the message thread keeps the reported latency in step with
 * the engine and applies the engine's match-gain requests to the Output parameter. State is saved
 * and restored as XML under a separate state lock.
 */
#include "core/PluginProcessor.h"

#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterText.h"

#include <cmath>

namespace
{
    // Timer ID checked in timerCallback; any other ID is ignored there.
    constexpr int mainTimer = 1;
    constexpr int mainTimerIntervalMs = 30;
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, ParamIDs::treeType, createParameterLayout())
{
    bypassParameter = parameters.getParameter (ParamIDs::bypass);

    // Old Division is left out here, in the destructor and in prepareToPlay, so the engine never
    // receives its value; these three loops must skip the same IDs.
    for (const auto& id : parameterIds)
        if (id != ParamIDs::divisionOld)
            parameters.addParameterListener (id, this);

    auto& slots = engine.getSlots();
    slots.wire (SmoothingSlots::inputSlot, parameters.getParameter (ParamIDs::input), &engine.input);
    slots.wire (SmoothingSlots::mixSlot, parameters.getParameter (ParamIDs::mix), &engine.mix);
    slots.wire (SmoothingSlots::outputSlot, parameters.getParameter (ParamIDs::output), &engine.output);
    slots.wire (SmoothingSlots::holdRateSlot, parameters.getParameter (ParamIDs::holdRate), &engine.holdRate);
    slots.wire (SmoothingSlots::segmentSlot, parameters.getParameter (ParamIDs::holdSegment), &engine.holdSegment);

    // Asks the host for double-precision processing; a host that keeps float still works through
    // the float processBlock and its conversion.
    setProcessingPrecision (doublePrecision);
    setLatencySamples (engine.getLatencySamples());

    startTimer (mainTimer, mainTimerIntervalMs);
    // Runs the callback once at once, so latency and any pending match request are handled without
    // waiting for the first tick.
    timerCallback (mainTimer);
}

PluginProcessor::~PluginProcessor()
{
    // Stopped first, so no tick can reach the engine or the parameters while the object is being
    // torn down.
    stopTimer (mainTimer);

    for (const auto& id : parameterIds)
        if (id != ParamIDs::divisionOld)
            parameters.removeParameterListener (id, this);
}

const juce::String PluginProcessor::getName() const
{
    return ParamIDs::productName;
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParameterText;
    // Reads each default from the engine's atomic mirror and appends each ID to parameterIds, so
    // engine and parameterIds must be constructed before parameters, and the order of the add
    // calls here is the host order.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addBool (layout, ParamIDs::bypass, "Bypass", &engine.bypass, onOff, true, 1);
    addChoice (layout, ParamIDs::model, "Model", &engine.model, ChoiceLists::models, true, 1);
    addChoice (layout, ParamIDs::bits, "Bits", &engine.bits, ChoiceLists::bitDepths, true, 1);
    addChoice (layout, ParamIDs::rate, "Rate", &engine.rate, ChoiceLists::rates, true, 1);
    addChoice (layout, ParamIDs::multiply, "Multiply", &engine.multiply, ChoiceLists::multiply, true, 1);
    addChoice (layout, ParamIDs::zxChannels, "ZX Channels", &engine.zxChannels, ChoiceLists::zxChannels, true, 1);
    addChoice (layout, ParamIDs::hold, "Hold", &engine.hold, ChoiceLists::holdModes, true, 1);
    addFloat (layout, ParamIDs::holdRate, "Hold Rate", &engine.holdRate, 1.0f, 16.0f, 0.1f, 0.6f, hertz, nullptr);
    addChoice (layout, ParamIDs::divisionOld, "Division (old)", &engine.divisionOld, ChoiceLists::oldDivisions, false, 1);
    addFloat (layout, ParamIDs::holdSegment, "Segment", &engine.holdSegment, 10.0f, 90.0f, 1.0f, 1.0f, percent, nullptr);
    addFloat (layout, ParamIDs::input, "Input", &engine.input, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
    // Mix alone names leadingNumber; the others pass null, which finiteOnly treats as
    // leadingNumber too, so the parsing is the same.
    addFloat (layout, ParamIDs::mix, "Mix", &engine.mix, 0.0f, 100.0f, 0.1f, 1.0f, dryShare, leadingNumber);
    addFloat (layout, ParamIDs::output, "Output", &engine.output, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
    addBool (layout, ParamIDs::match, "Match", &engine.match, onOff, false, 1);
    addBool (layout, ParamIDs::transformers, "Transformers", &engine.transformers, onOff, true, 2);
    addChoice (layout, ParamIDs::division, "Division", &engine.division2, ChoiceLists::divisions, true, 2);

    return layout;
}

void PluginProcessor::addChoice (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                 const juce::String& id, const juce::String& name,
                                 const std::atomic<float>* mirror, const juce::StringArray& items,
                                 bool automatable, int versionHint)
{
    parameterIds.add (id);
    // The default index is the mirror's value truncated to int, so the engine's starting value
    // must be a valid item index.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { id, versionHint }, name, items, (int) mirror->load(),
        juce::AudioParameterChoiceAttributes().withAutomatable (automatable)));
}

void PluginProcessor::addBool (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                               const juce::String& id, const juce::String& name,
                               const std::atomic<float>* mirror,
                               std::function<juce::String (float, int)> valueToText,
                               bool automatable, int versionHint)
{
    parameterIds.add (id);
    // Any nonzero mirror value gives a default of true; the string lambda turns the bool back into
    // 1 or 0 so the shared float formatter can be used.
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, versionHint }, name, mirror->load() != 0.0f,
        juce::AudioParameterBoolAttributes()
            .withAutomatable (automatable)
            .withStringFromValueFunction ([valueToText] (bool v, int length)
                                          { return valueToText (v ? 1.0f : 0.0f, length); })));
}

void PluginProcessor::addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                const juce::String& id, const juce::String& name,
                                const std::atomic<float>* mirror, float min, float max, float interval,
                                float skew, std::function<juce::String (float, int)> valueToText,
                                std::function<float (const juce::String&)> textToValue)
{
    parameterIds.add (id);
    // Float parameters always use version hint 1 and JUCE's default automatable attribute; the
    // parser is wrapped so a non-finite text yields the mirror's current value instead.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, interval, skew),
        mirror->load(),
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (valueToText))
            .withValueFromStringFunction (ParameterText::finiteOnly (std::move (textToValue), *mirror))));
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock lock (getCallbackLock());

    const auto* inputBus = getBus (true, 0);
    // With no input bus the channel count is 0.
    spec = { sampleRate, samplesPerBlock, inputBus != nullptr ? inputBus->getNumberOfChannels() : 0 };

    // A block size or rate that cannot be processed leaves the plug-in unprepared: blocks then
    // pass unchanged instead of being copied into a buffer that cannot hold them.
    const bool usable = samplesPerBlock > 0 && std::isfinite (sampleRate) && sampleRate > 0.0;

    conversionBuffer.setSize (usable ? getTotalNumOutputChannels() : 0, usable ? samplesPerBlock : 0);
    conversionBuffer.clear();
    // A maxChunk of 0 makes the float processBlock return before converting, leaving host blocks
    // untouched until a usable prepare.
    maxChunk = usable ? samplesPerBlock : 0;

    engine.prepare (spec);

    // Pushes every current value into the freshly prepared engine, so it matches the tree even if
    // values changed while unprepared.
    for (const auto& id : parameterIds)
        if (id != ParamIDs::divisionOld)
            if (auto* raw = parameters.getRawParameterValue (id))
                parameterChanged (id, raw->load());

    if (usable)
        engine.reset();

    // Read again after prepare, since the engine's latency may depend on the new rate or block
    // size.
    setLatencySamples (engine.getLatencySamples());
}

void PluginProcessor::reset()
{
    // The host may call this from any thread; it must never overlap a block.
    const juce::ScopedLock lock (getCallbackLock());
    engine.resetStages();
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    // Mono or stereo only, and the input must match the output, so the engine never sees a channel
    // count change across the plug-in.
    return layouts.getMainInputChannelSet() == out;
}

bool PluginProcessor::isStereo() const
{
    const auto* bus = getBus (true, 0);
    return bus != nullptr && bus->getNumberOfChannels() > 1;
}

void PluginProcessor::parameterChanged (const juce::String& id, float value)
{
    engine.setParameter (id, value);
}

//==============================================================================
void PluginProcessor::noteBlock (int numSamples) noexcept
{
    const double rate = getSampleRate();
    // E.g. 512 samples at 44100 Hz: 512000 / 44100 is about 11.6, rounded up to 12 ms; an unknown
    // rate of 0 stores 0.
    blockDurationMs.store (rate > 0.0 ? (int) std::ceil (numSamples * 1000.0 / rate) : 0);
    lastBlockTimeMs.store (juce::Time::getMillisecondCounter());
}

void PluginProcessor::readPlayHead() noexcept
{
    // Cleared each block, so a value the host stops providing is marked invalid instead of
    // lingering from an earlier block.
    transport = HostTransport {};

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
            {
                transport.bpmValid = true;
                transport.bpm = *bpm;
            }

            if (const auto ppq = position->getPpqPosition())
            {
                transport.ppqValid = true;
                transport.ppqPosition = *ppq;
            }

            transport.isPlaying = position->getIsPlaying();
        }
    }
}

void PluginProcessor::runEngine (juce::AudioBuffer<double>& b, int startSample) noexcept
{
    const int channels = b.getNumChannels();
    const int length = b.getNumSamples();

    // One multiply-add per sample: any infinity or NaN makes the sum non-finite.
    double s = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto* x = b.getReadPointer (c);
        for (int k = 0; k < length; ++k)
            s += x[k] * 0.0;
    }

    // The full scan runs only when the sum flagged a problem; each non-finite sample is then set
    // to 0 before the engine sees it.
    if (! std::isfinite (s))
        for (int c = 0; c < channels; ++c)
        {
            auto* x = b.getWritePointer (c);
            for (int k = 0; k < length; ++k)
                if (! std::isfinite (x[k]))
                    x[k] = 0.0;
        }

    engine.setTransport (transport, startSample);

    const int m = engine.getPreparedMaxBlock();
    // An unprepared engine reports 0; the buffer then leaves with only its non-finite samples
    // zeroed.
    if (m <= 0)
        return;

    // E.g. length 1000 and m 512 gives slices of 512 and 488 at offsets 0 and 512, each passed
    // with its position in the host block.
    for (int offset = 0; offset < length; offset += m)
    {
        // The view points into b's own channel memory, so the engine writes its results straight
        // into b.
        juce::AudioBuffer<double> view (b.getArrayOfWritePointers(), channels, offset,
                                        juce::jmin (m, length - offset));
        engine.process (view, offset + startSample);
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock lock (getCallbackLock());

    const int n = buffer.getNumSamples();
    if (n > 0)
        noteBlock (n);

    readPlayHead();

    if (engine.slotsReady())
        engine.refreshSlots();

    if (n <= 0 || maxChunk <= 0)
        return;

    const int chunk = maxChunk;
    // Only channels both buffers have are copied, so a mismatch never reads or writes past either.
    const int channels = juce::jmin (conversionBuffer.getNumChannels(), buffer.getNumChannels());

    // E.g. n 1500 with chunk 512 gives 512, 512 and 476 samples starting at 0, 512 and 1024.
    for (int start = 0; start < n; start += chunk)
    {
        const int len = juce::jmin (chunk, n - start);

        for (int c = 0; c < channels; ++c)
        {
            const auto* src = buffer.getReadPointer (c, start);
            auto* dst = conversionBuffer.getWritePointer (c);
            for (int k = 0; k < len; ++k)
                dst[k] = (double) src[k];
        }

        juce::AudioBuffer<double> view (conversionBuffer.getArrayOfWritePointers(),
                                        conversionBuffer.getNumChannels(), 0, len);
        runEngine (view, start);

        for (int c = 0; c < channels; ++c)
        {
            const auto* src = conversionBuffer.getReadPointer (c);
            auto* dst = buffer.getWritePointer (c, start);
            for (int k = 0; k < len; ++k)
                dst[k] = (float) src[k];
        }
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock lock (getCallbackLock());

    const int n = buffer.getNumSamples();
    if (n > 0)
        noteBlock (n);

    readPlayHead();

    if (engine.slotsReady())
        engine.refreshSlots();

    // Unlike the float path there is no maxChunk check; runEngine itself returns when the engine
    // is unprepared.
    if (n > 0)
        runEngine (buffer, 0);
}

//==============================================================================
void PluginProcessor::timerCallback (int timerID)
{
    if (timerID != mainTimer)
        return;

    const int latency = engine.getLatencySamples();
    // Only called on a change, since setting latency notifies the host.
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    // The engine stores the gain before it raises the flag (release); taking the flag with
    // acquire order makes that gain visible here.
    if (engine.matchRequest.exchange (0, std::memory_order_acquire) == 1)
    {
        const float gain = engine.matchRequestGain.load (std::memory_order_relaxed);

        if (auto* p = parameters.getParameter (ParamIDs::output))
        {
            const auto& range = p->getNormalisableRange();
            // The begin and end gesture calls make the host record the change as one edit.
            p->beginChangeGesture();
            // Clamped and snapped to the Output range before normalising, e.g. a gain of 30 dB
            // becomes 24 dB, which is normalised 1.0.
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (gain)));
            p->endChangeGesture();
        }
    }
}

//==============================================================================
juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A separate lock from the callback lock, so saving or loading state does not hold up audio
    // blocks.
    const juce::ScopedLock lock (stateLock);
    // If the tree yields no XML, destData is left as it was.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
        {
            engine.requestSnap();
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
            engine.requestSnap();
            // Counts accepted loads only; an unreadable or foreign chunk leaves it unchanged.
            stateGeneration.fetch_add (1);
        }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
