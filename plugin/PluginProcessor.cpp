#include "plugin/PluginProcessor.h"

#include "core/ParamIDs.h"
#include "core/ParameterRows.h"
#include "plugin/MessageThreadPause.h"
#include "plugin/ParameterLayout.h"
#include "platform/MillisecondClock.h"
#include "plugin/HelpSwitch.h"

#include <cmath>
#include <utility>

namespace vorn
{

namespace
{
    constexpr int mainTimer = 1;
    constexpr int mainTimerIntervalMs = 30;
    // While no block has carried signal for restAfterMs (no block came, or a host plays
    // silence), nothing the timer carries can come from the audio thread (a MATCH result needs
    // signal), and a latency change has no audio to misalign: the timer then ticks at
    // restingIntervalMs, and back at mainTimerIntervalMs once signal comes. The resting tick is
    // also what notices signal coming again, for an editor at rest.
    constexpr int restingIntervalMs = 500;
    constexpr juce::uint32 restAfterMs = 1000;

    // A block carries signal when a sample of its output reaches -120 dB, the bottom of the
    // meters, below which the scope draws nothing new either, or a sample of its input does once
    // lifted by the most that the Input knob adds. Anything quieter moves nothing in an editor.
    constexpr double signalFloor = 1.0e-6;
    const double inputSignalFloor = signalFloor / juce::Decibels::decibelsToGain ((double) ParameterRows::of (Param::input).max);

    /** True when a sample of the buffer's channels reaches floor in magnitude. */
    bool reachesFloor (const juce::AudioBuffer<double>& b, double floor) noexcept
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (b.getReadPointer (c), b.getNumSamples());
            if (range.getEnd() >= floor || range.getStart() <= -floor)
                return true;
        }
        return false;
    }

    /** How long a destructor on another thread waits for the message thread to pause, and then
        for a callback of ours already running there to end. */
    constexpr int destructionWaitMs = 1000;
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, ParamIDs::treeType, ParameterLayout::create (engine, parameterIds))
{
    bypassParameter = parameters.getParameter (ParamIDs::bypass);

    session.writeMissingDefault();

    // The startup Default. Under AAX the first editor loads it instead, so that a restored
    // project is never overwritten by it.
    if (wrapperType != wrapperType_AAX)
        session.loadStartupDefault();

    setProcessingPrecision (doublePrecision);
    setLatencySamples (engine.getLatencySamples());

    timerSeenValues.resize ((size_t) getParameters().size());
    parametersMovedSinceLastTick();
    timerSeenGeneration = getStateGeneration();

    startTimer (mainTimer, mainTimerIntervalMs);
    timerCallback (mainTimer);

    readTooltipSettingOnce();
}

PluginProcessor::~PluginProcessor()
{
    // A wrapper may destroy the processor on its own thread while the message thread runs one
    // of its callbacks (the timer, the A/B seeding that a restore on another thread left, the
    // parameter tree's own timer). Stopping and cancelling do not wait for a callback already
    // running, so the message thread is paused until the last member is gone, but never waited
    // for without bound: a host may destroy an instance on a thread that its message thread is
    // waiting for.
    destructionPause.emplace (destructionWaitMs);

    stopTimer (mainTimer);

    session.cancelPendingSeedingNow();

    // When the message thread did not pause in time, a callback of ours may still be inside:
    // it is waited for, again for a bounded time.
    callbackGate.close (std::chrono::milliseconds (destructionPause->holds() ? 0 : destructionWaitMs));
}

const juce::NormalisableRange<float>* PluginProcessor::findParameterRange (const juce::String& id) const
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return &ranged->getNormalisableRange();

    return nullptr;
}

const juce::String PluginProcessor::getName() const
{
    return ParamIDs::productName;
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock lock (getCallbackLock());

    // The timer reports no latency while the engine measures its new one.
    const juce::ScopedLock latency (latencyLock);

    const auto* inputBus = getBus (true, 0);
    spec = { sampleRate, samplesPerBlock, inputBus != nullptr ? inputBus->getNumberOfChannels() : 0 };

    // A block size or rate that cannot be processed leaves the plug-in unprepared: blocks then
    // pass unchanged instead of being copied into a buffer that cannot hold them.
    const bool usable = samplesPerBlock > 0 && std::isfinite (sampleRate) && sampleRate > 0.0;

    conversionBuffer.setSize (usable ? getTotalNumOutputChannels() : 0, usable ? samplesPerBlock : 0);
    conversionBuffer.clear();
    maxChunk = usable ? samplesPerBlock : 0;

    engine.prepare (spec);

    engineBinding.pushAll();

    if (usable)
        engine.reset();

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

    return layouts.getMainInputChannelSet() == out;
}

bool PluginProcessor::isStereo() const
{
    const auto* bus = getBus (true, 0);
    return bus != nullptr && bus->getNumberOfChannels() > 1;
}

//==============================================================================
void PluginProcessor::reportLatencyOnTheAudioThread() noexcept
{
    // The LV2 wrapper writes getLatencySamples to its latency port on the audio thread after
    // each block; reporting it here keeps the field to that one thread. Only a block whose
    // latency changed (a new model or option) tells JUCE's listeners, under the processor's
    // listener lock, which no thread holds while it waits for anything (the audit is where the
    // LV2 wrapper runs the block, cmake/juce-patches).
    const int samples = engine.getLatencySamples();
    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void PluginProcessor::readPlayHead() noexcept
{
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
    if (m <= 0)
        return;

    const bool signalIn = reachesFloor (b, inputSignalFloor);

    for (int offset = 0; offset < length; offset += m)
    {
        juce::AudioBuffer<double> view (b.getArrayOfWritePointers(), channels, offset,
                                        juce::jmin (m, length - offset));
        engine.process (view, offset + startSample);
    }

    // The output too: a tail that rings on, or dither, after the input fell silent.
    if (signalIn || reachesFloor (b, signalFloor))
        heartbeat.noteSignal();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Every wrapper calls this holding the callback lock already, so taking it again never
    // waits. Called without it while another thread prepares or resets, the block passes
    // unchanged: the audio thread never waits for that work.
    const juce::ScopedTryLock lock (getCallbackLock());
    if (! lock.isLocked())
        return;

    const int n = buffer.getNumSamples();
    beginBlock (n);

    if (n > 0 && maxChunk > 0)
        convertAndRun (buffer);

    if (latencyFollowsTheAudioThread())
        reportLatencyOnTheAudioThread();
}

// What every block does before its samples, in either precision.
void PluginProcessor::beginBlock (int numSamples) noexcept
{
    if (numSamples > 0)
        heartbeat.noteBlock (numSamples, getSampleRate());

    readPlayHead();

    if (engine.slotsReady())
        engine.refreshSlots();
}

void PluginProcessor::convertAndRun (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int chunk = maxChunk;
    const int channels = juce::jmin (conversionBuffer.getNumChannels(), buffer.getNumChannels());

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

        // Channels the host did not bring this time hold silence, not the last block's
        // samples, which would reach the meters, MATCH and the mono sum.
        for (int c = channels; c < conversionBuffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (conversionBuffer.getWritePointer (c), len);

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

    // As the 32-bit path: never waits for a prepare or a reset on another thread.
    const juce::ScopedTryLock lock (getCallbackLock());
    if (! lock.isLocked())
        return;

    const int n = buffer.getNumSamples();
    beginBlock (n);

    if (n > 0)
        runEngine (buffer, 0);

    if (latencyFollowsTheAudioThread())
        reportLatencyOnTheAudioThread();
}

//==============================================================================
void PluginProcessor::timerCallback (int timerID)
{
    if (timerID != mainTimer)
        return;

    const CallbackGate::Entry entry (callbackGate);
    if (! entry)
        return;

    {
        // The stamp is read before the clock, so a block arriving in between is never taken for
        // a very old one by the unsigned difference.
        const juce::uint32 lastSignal = heartbeat.lastSignalTimeMs();
        const bool resting = MillisecondClock::now() - lastSignal >= restAfterMs && ! engine.isMatchRequestPending();
        const int interval = resting ? restingIntervalMs : mainTimerIntervalMs;
        if (getTimerInterval (mainTimer) != interval)
            startTimer (mainTimer, interval);

        const bool signalCameAgain = timerWasResting && ! resting;
        timerWasResting = resting;
        const int generation = getStateGeneration();
        const bool restored = std::exchange (timerSeenGeneration, generation) != generation;
        const bool moved = parametersMovedSinceLastTick();

        if (signalCameAgain || restored || moved)
            activity.sendSynchronousChangeMessage();
    }

    if (! latencyFollowsTheAudioThread())
    {
        // Skipped while a prepare runs on another thread; the next tick reports it.
        // A VST3 host hears of the change through JUCE's restartComponent, on JUCE's message
        // thread. On Linux that is the host's UI thread only once an editor has attached the
        // host's run loop (JUCE then moves its message thread, and this timer, there); JUCE
        // gives the plug-in no other way to that loop, so until then the host is told from
        // JUCE's own message thread.
        const juce::ScopedTryLock latency (latencyLock);
        if (latency.isLocked())
        {
            const int samples = engine.getLatencySamples();
            if (samples != getLatencySamples())
                setLatencySamples (samples);
        }
    }

    // The engine stores the gain before it raises the flag (release); taking the flag with
    // acquire order makes that gain visible here.
    if (float gain = 0.0f; engine.takeMatchRequest (gain))
    {
        if (auto* p = parameters.getParameter (ParamIDs::output))
        {
            const auto& range = p->getNormalisableRange();
            p->beginChangeGesture();
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (gain)));
            p->endChangeGesture();
        }
    }
}

bool PluginProcessor::parametersMovedSinceLastTick()
{
    const auto& all = getParameters();
    bool moved = false;

    for (int i = 0; i < all.size() && i < (int) timerSeenValues.size(); ++i)
    {
        const float value = all[i]->getValue();
        if (value != timerSeenValues[(size_t) i])
        {
            timerSeenValues[(size_t) i] = value;
            moved = true;
        }
    }

    return moved;
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    session.writeState (destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    session.restoreState (data, sizeInBytes);
}

} // namespace vorn

//==============================================================================
// The one name the format wrappers look up at global scope.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vorn::PluginProcessor();
}
