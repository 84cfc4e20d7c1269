#include "plugin/PluginProcessor.h"

#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterText.h"
#include "presets/BankFolders.h"
#include "presets/HelpSwitch.h"
#include "plugin/MessageThreadPause.h"
#include "presets/PresetFile.h"
#include "plugin/StateChunk.h"
#include "core/TextRules.h"
#include "platform/Platform.h"

#include <cmath>

namespace
{
    constexpr int mainTimer = 1;
    constexpr int mainTimerIntervalMs = 30;

    /** How long a destructor on another thread waits for the message thread to pause, and then
        for a callback of ours already running there to end. */
    constexpr int destructionWaitMs = 1000;

    const juce::String initLabel { "INIT" };

    /** The old Division's default, "1/16" in its list: older projects stored it. */
    constexpr float oldDivisionDefault = 6.0f;

    float engineDefault (EngineParameter p) { return AudioEngine::defaultValue (p); }
    const juce::String defaultLabel { "Default" };

    /** Last-write time in ms since 1970 at full resolution (JUCE's own value on Linux is whole
        seconds); 0 when it cannot be read. */
    juce::int64 lastWriteTimeMs (const juce::File& file)
    {
        juce::int64 ms = 0;
        return Platform::lastWriteTimeMs (file, ms) ? ms : 0;
    }
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, ParamIDs::treeType, createParameterLayout())
{
    bypassParameter = parameters.getParameter (ParamIDs::bypass);

    // The parameters that glide, each in its host parameter's normalised domain.
    const auto smooth = [this] (int slot, const juce::String& id, EngineParameter target)
    {
        engine.wireSmoothing (slot, parameters.getParameter (id)->getNormalisableRange(), target);
    };
    smooth (SmoothingSlots::inputSlot, ParamIDs::input, EngineParameter::input);
    smooth (SmoothingSlots::mixSlot, ParamIDs::mix, EngineParameter::mix);
    smooth (SmoothingSlots::outputSlot, ParamIDs::output, EngineParameter::output);
    smooth (SmoothingSlots::holdRateSlot, ParamIDs::holdRate, EngineParameter::holdRate);
    smooth (SmoothingSlots::segmentSlot, ParamIDs::holdSegment, EngineParameter::holdSegment);

    writeMissingDefault();

    // The startup Default. Under AAX the first editor loads it instead, so that a restored
    // project is never overwritten by it.
    if (wrapperType != wrapperType_AAX)
        loadStartupDefault();

    setProcessingPrecision (doublePrecision);
    setLatencySamples (engine.getLatencySamples());

    startTimer (mainTimer, mainTimerIntervalMs);
    timerCallback (mainTimer);

    readTooltipSettingOnce();
}

void PluginProcessor::writeMissingDefault()
{
    // An existing Default is the user's: a new version never replaces it.
    const auto file = PresetStore::defaultPresetFile();
    if (file.getFullPathName().isNotEmpty() && file.exists() && ! file.isDirectory())
        return;

    auto record = captureValues (defaultLabel, "Loaded on every new instance of " + ParamIDs::productName
                                                   + ". An update keeps your own Default preset.");

    // Each value exactly as its parameter holds it.
    for (auto& [id, value] : record.params)
        if (auto* p = parameters.getParameter (id))
        {
            const auto& range = p->getNormalisableRange();
            value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
        }

    juce::String reason;
    if (! PresetStore::writePresetFile (file, record, this, &reason))
    {
        const juce::ScopedLock lock (stateLock);
        startupNotice = PresetStore::defaultWriteErrorText (file, reason);
    }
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

    {
        const juce::ScopedLock lock (stateLock);
        cancelPendingSeeding();
    }

    // When the message thread did not pause in time, a callback of ours may still be inside:
    // it is waited for, again for a bounded time.
    callbackGate.close (std::chrono::milliseconds (destructionPause->holds() ? 0 : destructionWaitMs));
}

const juce::String PluginProcessor::getName() const
{
    return ParamIDs::productName;
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParameterText;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addBool (layout, ParamIDs::bypass, "Bypass", EngineParameter::bypass, onOff, true, 1);
    addChoice (layout, ParamIDs::model, "Model", engineDefault (EngineParameter::model), ChoiceLists::models, true, 1);
    addChoice (layout, ParamIDs::bits, "Bits", engineDefault (EngineParameter::bits), ChoiceLists::bitDepths, true, 1);
    addChoice (layout, ParamIDs::rate, "Rate", engineDefault (EngineParameter::rate), ChoiceLists::rates, true, 1);
    addChoice (layout, ParamIDs::multiply, "Multiply", engineDefault (EngineParameter::multiply), ChoiceLists::multiply, true, 1);
    addChoice (layout, ParamIDs::zxChannels, "ZX Channels", engineDefault (EngineParameter::zxChannels), ChoiceLists::zxChannels, true, 1);
    addChoice (layout, ParamIDs::hold, "Hold", engineDefault (EngineParameter::hold), ChoiceLists::holdModes, true, 1);
    addFloat (layout, ParamIDs::holdRate, "Hold Rate", EngineParameter::holdRate, 1.0f, 16.0f, 0.1f, 0.6f, hertz, nullptr);
    addChoice (layout, ParamIDs::divisionOld, "Division (old)", oldDivisionDefault, ChoiceLists::oldDivisions, false, 1);
    addFloat (layout, ParamIDs::holdSegment, "Segment", EngineParameter::holdSegment, 10.0f, 90.0f, 1.0f, 1.0f, percent, nullptr);
    addFloat (layout, ParamIDs::input, "Input", EngineParameter::input, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
    addFloat (layout, ParamIDs::mix, "Mix", EngineParameter::mix, 0.0f, 100.0f, 0.1f, 1.0f, dryShare, leadingNumber);
    addFloat (layout, ParamIDs::output, "Output", EngineParameter::output, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
    addBool (layout, ParamIDs::match, "Match", EngineParameter::match, onOff, false, 1);
    addBool (layout, ParamIDs::transformers, "Transformers", EngineParameter::transformers, onOff, true, 2);
    addChoice (layout, ParamIDs::division, "Division", engineDefault (EngineParameter::division), ChoiceLists::divisions, true, 2);

    return layout;
}

void PluginProcessor::addChoice (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                 const juce::String& id, const juce::String& name,
                                 float defaultIndex, const juce::StringArray& items,
                                 bool automatable, int versionHint)
{
    parameterIds.add (id);
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { id, versionHint }, name, items, (int) defaultIndex,
        juce::AudioParameterChoiceAttributes().withAutomatable (automatable)));
}

void PluginProcessor::addBool (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                               const juce::String& id, const juce::String& name,
                               EngineParameter target,
                               std::function<juce::String (float, int)> valueToText,
                               bool automatable, int versionHint)
{
    parameterIds.add (id);
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, versionHint }, name, engine.getParameter (target) != 0.0f,
        juce::AudioParameterBoolAttributes()
            .withAutomatable (automatable)
            .withStringFromValueFunction ([valueToText] (bool v, int length)
                                          { return valueToText (v ? 1.0f : 0.0f, length); })));
}

void PluginProcessor::addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                const juce::String& id, const juce::String& name,
                                EngineParameter target, float min, float max, float interval,
                                float skew, std::function<juce::String (float, int)> valueToText,
                                std::function<float (const juce::String&)> textToValue)
{
    parameterIds.add (id);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, interval, skew),
        engine.getParameter (target),
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (valueToText))
            .withValueFromStringFunction (ParameterText::finiteOnly (std::move (textToValue),
                                                                     engine.getParameterSource (target)))));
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
void PluginProcessor::noteBlock (int numSamples) noexcept
{
    const double rate = getSampleRate();
    blockDurationMs.store (rate > 0.0 ? (int) std::ceil (numSamples * 1000.0 / rate) : 0);
    lastBlockTimeMs.store (juce::Time::getMillisecondCounter());
}

void PluginProcessor::reportLatencyOnTheAudioThread() noexcept
{
    // The LV2 wrapper writes getLatencySamples to its latency port on the audio thread after
    // each block; reporting it here keeps the field to that one thread. JUCE tells its
    // listeners under its listener lock, which its LV2 wrapper takes in every block anyway.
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

    for (int offset = 0; offset < length; offset += m)
    {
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

    if (n > 0 && maxChunk > 0)
        convertAndRun (buffer);

    if (latencyFollowsTheAudioThread())
        reportLatencyOnTheAudioThread();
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
    const juce::ScopedLock lock (getCallbackLock());

    const int n = buffer.getNumSamples();
    if (n > 0)
        noteBlock (n);

    readPlayHead();

    if (engine.slotsReady())
        engine.refreshSlots();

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

    const vorn::CallbackGate::Entry entry (callbackGate);
    if (! entry)
        return;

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

//==============================================================================
bool PluginProcessor::isExcludedFromPresets (const juce::String& id)
{
    return id == ParamIDs::match || id == ParamIDs::transformers || id == ParamIDs::divisionOld;
}

void PluginProcessor::setWithGesture (juce::RangedAudioParameter& p, float plainValue)
{
    const auto& range = p.getNormalisableRange();
    p.beginChangeGesture();
    p.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    p.endChangeGesture();
}

PresetRecord PluginProcessor::captureValues (const juce::String& name, const juce::String& note)
{
    PresetRecord r;

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (! isExcludedFromPresets (p->paramID))
                if (const auto* raw = parameters.getRawParameterValue (p->paramID))
                    r.params[p->paramID] = raw->load();

    r.name = PresetStore::applyModeToName (name, false, 0);
    r.note = PresetStore::applyModeToNote (note, false, 0);
    return r;
}

PresetRecord PluginProcessor::captureAbState()
{
    auto r = captureValues ({}, {});
    r.params.erase (ParamIDs::bypass);

    if (const auto* match = parameters.getRawParameterValue (ParamIDs::match))
        r.params[ParamIDs::match] = match->load();

    return r;
}

ValueMap PluginProcessor::currentValues()
{
    ValueMap values;

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (const auto* raw = parameters.getRawParameterValue (p->paramID))
                values[p->paramID] = raw->load();

    return values;
}

void PluginProcessor::applyValues (const PresetRecord& r)
{
    // A load jumps (with a short straight ramp) instead of gliding. The second request covers
    // values set after an audio block consumed the first.
    engine.requestSnap();

    for (const auto& [id, value] : r.params)
    {
        if (isExcludedFromPresets (id))
            continue;

        const auto* raw = parameters.getRawParameterValue (id);
        if (raw != nullptr && raw->load() == value)
            continue;

        if (auto* p = parameters.getParameter (id))
            setWithGesture (*p, value);
    }

    engine.requestSnap();
}

void PluginProcessor::applyPreset (const PresetRecord& r, const juce::String& label)
{
    auto c = r;

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! isExcludedFromPresets (p->paramID) && p->paramID != ParamIDs::bypass
                && c.params.find (p->paramID) == c.params.end())
            {
                const auto& range = p->getNormalisableRange();
                const float d = juce::jlimit (0.0f, 1.0f, p->getDefaultValue());
                c.params[p->paramID] = range.snapToLegalValue (range.convertFrom0to1 (d));
            }

    applyValues (c);

    {
        const juce::ScopedLock lock (stateLock);
        cancelPendingSeeding();
    }

    abCompare.seedBoth (label);
    baselineFromLiveSlot();
}

void PluginProcessor::baselineFromLiveSlot()
{
    const auto b = abCompare.baselines[(size_t) juce::jlimit (0, 1, abCompare.live)];
    if (b.empty())
        return;

    const juce::ScopedLock lock (stateLock);
    baseline = b;
}

void PluginProcessor::loadStartupDefault()
{
    loadStartupDefaultFrom ([this] { return readStartupDefault(); });
}

std::optional<PresetRecord> PluginProcessor::readStartupDefault()
{
    PresetRecord r;
    if (! PresetStore::readPresetFile (PresetStore::defaultPresetFile(), r))
        return std::nullopt;
    return r;
}

void PluginProcessor::loadStartupDefaultFrom (const std::function<std::optional<PresetRecord>()>& read)
{
    // Tried once per instance, whatever the outcome.
    if (startupDefaultDone)
        return;
    startupDefaultDone = true;

    auto r = read();
    if (! r.has_value() || r->params.empty())
        return;

    // The Default never switches Bypass on or off.
    if (const auto* bypass = parameters.getRawParameterValue (ParamIDs::bypass))
        r->params[ParamIDs::bypass] = bypass->load();
    else
        r->params.erase (ParamIDs::bypass);

    applyPreset (*r, defaultLabel);

    const juce::ScopedLock lock (stateLock);
    loadedName = defaultLabel;
}

bool PluginProcessor::lacksWindowWidth()
{
    const juce::ScopedLock lock (stateLock);
    return ! parameters.state.hasProperty (ParamIDs::windowWidth);
}

void PluginProcessor::setLoadedPreset (const juce::File& file, const juce::String& name)
{
    const auto mtime = lastWriteTimeMs (file);

    const juce::ScopedLock lock (stateLock);
    loadedFile = file;
    loadedMtimeMs = mtime;
    loadedName = name;
    missingPath = juce::File();
    missingName.clear();
}

void PluginProcessor::setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs)
{
    const juce::ScopedLock lock (stateLock);
    loadedFile = file;
    loadedMtimeMs = mtimeMs;
    loadedName = name;
    missingPath = juce::File();
    missingName.clear();
}

void PluginProcessor::getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    file = loadedFile;
    mtimeMs = loadedMtimeMs;
    name = loadedName;
}

juce::String PluginProcessor::getLoadedName()
{
    const juce::ScopedLock lock (stateLock);
    return loadedName;
}

juce::File PluginProcessor::getLoadedFile()
{
    const juce::ScopedLock lock (stateLock);
    return loadedFile;
}

juce::int64 PluginProcessor::getLoadedMtimeMs()
{
    const juce::ScopedLock lock (stateLock);
    return loadedMtimeMs;
}

void PluginProcessor::clearLoadedPreset()
{
    const juce::ScopedLock lock (stateLock);
    loadedFile = juce::File();
    loadedMtimeMs = 0;
    missingPath = juce::File();
    missingName.clear();
}

void PluginProcessor::setMissingLoadedPath (const juce::File& path, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    missingPath = path;
    missingName = name;
}

juce::File PluginProcessor::getMissingLoadedPath()
{
    const juce::ScopedLock lock (stateLock);
    return missingName == loadedName ? missingPath : juce::File();
}

ValueMap PluginProcessor::getBaseline()
{
    const juce::ScopedLock lock (stateLock);
    return baseline;
}

void PluginProcessor::setBaselineIfGeneration (const ValueMap& m, int generation)
{
    if (m.empty())
        return;

    const juce::ScopedLock lock (stateLock);
    if (generation == stateGeneration.load() && m != baseline)
        baseline = m;
}

void PluginProcessor::seedSlotsAfterRestore (const juce::String& label, const ValueMap& restoredBaseline)
{
    const juce::ScopedLock lock (stateLock);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingSeeding();
        abCompare.seedBoth (label);
        if (! restoredBaseline.empty())
            abCompare.baselines = { restoredBaseline, restoredBaseline };
        return;
    }

    // The slots belong to the message thread: leave the seeding to it.
    pendingSlotLabel = label;
    pendingSlotBaseline = restoredBaseline;
    pendingSlotSeed = true;
    slotSeeder.triggerAsyncUpdate();
}

void PluginProcessor::cancelPendingSeeding()
{
    slotSeeder.cancelPendingUpdate();
    pendingSlotSeed = false;
    pendingSlotLabel.clear();
    pendingSlotBaseline.clear();
}

void PluginProcessor::SlotSeeder::handleAsyncUpdate()
{
    const vorn::CallbackGate::Entry entry (owner.callbackGate);
    if (! entry)
        return;

    juce::String label;
    ValueMap restored;

    {
        const juce::ScopedLock lock (owner.stateLock);
        if (! owner.pendingSlotSeed)
            return;

        label = owner.pendingSlotLabel;
        restored = owner.pendingSlotBaseline;
        owner.cancelPendingSeeding();
    }

    owner.abCompare.seedBoth (label);
    if (! restored.empty())
        owner.abCompare.baselines = { restored, restored };
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    // copyState flushes the parameters into the tree and copies it under the tree's own lock.
    const auto file = loadedFile.getFullPathName().isNotEmpty() ? loadedFile : getMissingLoadedPath();
    const StateChunk::LoadedPreset loaded { loadedName, PresetStore::favouriteKeyFor (file), loadedMtimeMs };
    StateChunk::write (parameters.copyState(), loaded, baseline, parameters, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    auto parsed = StateChunk::parse (data, sizeInBytes, parameters, engine.getParameter (EngineParameter::transformers));
    if (! parsed.has_value())
        return;

    const auto& xml = *parsed->xml;

    // The snaps make the engine jump to the restored values instead of gliding.
    engine.requestSnap();
    parameters.replaceState (juce::ValueTree::fromXml (xml));
    engine.requestSnap();

    // The loaded preset. Its time is the one stored with the project, not the file's present
    // one, so a file changed since then counts as changed on disk.
    loadedName = PresetStore::sanitiseText (xml.getStringAttribute (ParamIDs::loadedName));
    clearLoadedPreset();

    const auto key = xml.getStringAttribute (ParamIDs::loadedPath);
    if (key.isNotEmpty())
    {
        const auto file = PresetStore::fileForLoadedPresetKey (key);
        if (file.getFullPathName().isNotEmpty())
        {
            // Keys compare ignoring letter case, as favourites do. A preset renamed in letter
            // case outside the plug-in is still the loaded one; it keeps the spelling the state
            // stored, so that a save reports it as changed on disk rather than missing.
            const auto found = file.existsAsFile() ? file : PresetStore::existingFileForKey (key);
            if (found.getFullPathName().isEmpty())
            {
                setMissingLoadedPath (file, loadedName);
            }
            else
            {
                loadedFile = PresetStore::childFile (found.getParentDirectory(), file.getFileName());
                loadedMtimeMs = StateChunk::leadingDecimal (xml.getStringAttribute (ParamIDs::loadedMtime));
            }
        }
    }

    auto restored = currentValues();
    for (const auto& [id, value] : parsed->baseline)
        if (const auto it = restored.find (id); it != restored.end())
            it->second = value;
    baseline = restored;

    seedSlotsAfterRestore (loadedName.isEmpty() ? initLabel : loadedName,
                           parsed->baselineRead ? restored : ValueMap {});
    stateGeneration.fetch_add (1);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
