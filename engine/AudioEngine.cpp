/*
 * Runs the plug-in's chain chunk by chunk. While any smoothing slot ramps, process cuts the host
 * block at the slots' grid, and processChunk runs the stages in a fixed order on views of the host
 * buffer. Each chunk compares the mirror's configuration with the latched one. A difference starts
 * a crossfade in which the standby path renders the new configuration and the mix blends both
 * paths. When endChunk reports the fade over, the dry delay and the HOLD switch move to the
 * incoming ones.
 */
#include "engine/AudioEngine.h"

#include "engine/AtomicPeak.h"

#include "core/ChoiceLists.h"
#include "core/ValueTables.h"
#include "engine/Decibels.h"

#include <cmath>

namespace vorn
{

namespace
{
    /** A view of the first `channels` channels of `b`, `n` samples from `start`. Allocates nothing
        for up to 32 channels. */
    juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& b, int channels, int start, int n) noexcept
    {
        // The view refers to b's sample memory, offset by start, so whatever a stage writes into
        // it lands in b.
        return juce::AudioBuffer<double> (b.getArrayOfWritePointers(), channels, start, n);
    }
}

AudioEngine::AudioEngine()
    : table (ModelTable::standard()),
      crossfade (table)
{
    transformerLatency.store (crossfade.path (0).getTransformerLatency());
}

void AudioEngine::wireSmoothing (int slot, const juce::NormalisableRange<float>& range, EngineParameter target)
{
    slots.wire (slot, range, &mirror.source (target));
}

void AudioEngine::setTransport (const HostTransport& t, int startSample) noexcept
{
    transport = t;
    transport.startSample = startSample;
}

//==============================================================================
void AudioEngine::prepare (const EngineSpec& newSpec)
{
    // A rate or block size that cannot be processed leaves the engine unprepared: the driver
    // then runs nothing and the host's buffer passes unchanged.
    if (! (std::isfinite (newSpec.sampleRate) && newSpec.sampleRate > 0.0) || newSpec.maxBlock <= 0)
    {
        preparedMaxBlock = 0;
        return;
    }

    // The spec is taken only after it passes the check, so a rejected spec leaves the previous one
    // in place.
    spec = newSpec;
    spec.channels = juce::jmax (0, spec.channels);
    preparedMaxBlock = spec.maxBlock;

    holdLatency.store (HoldStage::latencyFor (spec.sampleRate));
    workBuffer.setSize (spec.channels, spec.maxBlock);
    workBuffer.clear();

    holdStage.prepare (spec);
    dryRing.prepare (spec);

    // Mix, output and input glide over 20 ms and bypass over 5 ms: at 48 kHz that is 960 and 240
    // steps.
    const int rampSteps = (int) std::floor (0.02 * spec.sampleRate);
    mixRamp.reset (rampSteps);
    outputRamp.reset (rampSteps);
    inputRamp.reset (rampSteps);
    bypassRamp.reset ((int) std::floor (0.005 * spec.sampleRate));

    match.prepare (spec);
    crossfade.prepare (spec);
    transformerLatency.store (crossfade.path (0).getTransformerLatency());
    latencyTable.build (table, spec.sampleRate);
    reset();
}

void AudioEngine::reset()
{
    slots.prepareSlots (spec.sampleRate);

    // The ramps jump straight to the mirror's values, so nothing glides after a reset.
    mixRamp.setCurrentAndTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, mirror.get (EngineParameter::mix)));
    outputRamp.setCurrentAndTargetValue (dbToGain (mirror.get (EngineParameter::output)));
    inputRamp.setCurrentAndTargetValue (dbToGain (mirror.get (EngineParameter::input)));
    bypassRamp.setCurrentAndTargetValue (mirror.isOn (EngineParameter::bypass) ? 1.0 : 0.0);

    ChunkGains gains;
    // A zero-length pass of the MATCH control; if it commits a value, the output ramp takes it at
    // once. The gains it fills are discarded.
    controlMatch (0, gains);
    resetPaths();

    for (int i = 0; i < 2; ++i)
        crossfade.path (i).getModel().setDynamics (dynamicsAmount, dynamicsAttackMs, dynamicsReleaseMs);
}

void AudioEngine::resetStages()
{
    resetPaths();
    dryRing.reset();
    match.reset();
}

void AudioEngine::resetPaths()
{
    crossfade.reset();
    // The mirror's configuration is latched into the active path first. holdOn and the dry delay
    // are then derived from that latched config, so the mix's dry line matches the path it
    // accompanies.
    latch (crossfade.active());
    holdOn = latched.holdOn == 1;
    holdStage.reset();
    crossfade.active().reset();
    dryDelay = dryDelayFor (latched);
}

//==============================================================================
PathConfig AudioEngine::configFromMirror() const noexcept
{
    PathConfig c;
    const auto model = (ConverterModel) juce::jlimit (0, numModels - 1, mirror.index (EngineParameter::model));
    c.model = (int) model;
    // Fields a model ignores are set to 0, so two configurations that differ only in a parameter
    // the model does not use compare equal and start no crossfade in processChunk.
    c.bitsOrZx = model == ConverterModel::linear ? mirror.index (EngineParameter::bits)
                                        : (model == ConverterModel::zxSpectrum ? mirror.index (EngineParameter::zxChannels) : 0);
    c.rateIndex = model == ConverterModel::linear ? mirror.index (EngineParameter::rate) : 0;
    c.multiplyIndex = model == ConverterModel::m93 ? mirror.index (EngineParameter::multiply) : 0;
    c.holdOn = mirror.index (EngineParameter::hold) > 0 ? 1 : 0;
    c.transformersOn = mirror.isOn (EngineParameter::transformers) ? 1 : 0;
    return c;
}

void AudioEngine::latch (ModelPath& path) noexcept
{
    latched = configFromMirror();
    path.configure (latched);
}

int AudioEngine::dryDelayFor (const PathConfig& c) const noexcept
{
    // The sum of the latencies the configuration puts in the wet path: HOLD's when on, the model
    // variant's, and the transformers' when on.
    return (c.holdOn == 1 ? getHoldLatency() : 0)
         + latencyTable.variantLatency (c.model, c.rateIndex, c.multiplyIndex)
         + (c.transformersOn == 1 ? getTransformerLatency() : 0);
}

int AudioEngine::getLatencySamples() const noexcept
{
    const int m = mirror.index (EngineParameter::model);
    // The same sum as dryDelayFor, but for the mirror's configuration, so the host is told the new
    // latency while the latched one is still playing.
    const int latency = latencyTable.variantLatency (m, m == (int) ConverterModel::linear ? mirror.index (EngineParameter::rate) : 0,
                                                     m == (int) ConverterModel::m93 ? mirror.index (EngineParameter::multiply) : 0);

    return (mirror.index (EngineParameter::hold) > 0 ? getHoldLatency() : 0) + latency
         + (mirror.isOn (EngineParameter::transformers) ? getTransformerLatency() : 0);
}

ConverterModel AudioEngine::getModel() const noexcept
{
    const int m = mirror.index (EngineParameter::model);
    return juce::isPositiveAndBelow (m, numModels) ? (ConverterModel) m : ConverterModel::linear;
}

HoldMode AudioEngine::getHoldMode() const noexcept
{
    const int m = mirror.index (EngineParameter::hold);
    return juce::isPositiveAndBelow (m, numHoldModes) ? (HoldMode) m : HoldMode::off;
}

double AudioEngine::holdPeriodSeconds() const noexcept
{
    const int mode = mirror.index (EngineParameter::hold);

    // Free: the period is one cycle of the rate, with the rate floored at 0.1 Hz, so at most 10 s;
    // 4 Hz gives 0.25 s.
    if (mode == (int) HoldMode::free)
        return 1.0 / juce::jmax ((double) mirror.get (EngineParameter::holdRate), 0.1);

    if (mode == (int) HoldMode::sync)
    {
        const int d = juce::jlimit (0, ValueTables::numDivisions - 1, mirror.index (EngineParameter::division));
        const double bpm = transport.bpmValid ? transport.bpm : 120.0;
        // Sync: the division's beats at the host tempo, using 120 BPM when the host gives none and
        // at least 1 BPM; one beat at 120 BPM gives 0.5 s.
        return ValueTables::divisionBeats[d] * 60.0 / juce::jmax (bpm, 1.0);
    }

    return 0.0;
}

HoldSettings AudioEngine::makeHoldSettings (int position) const noexcept
{
    HoldSettings h;
    h.synced = mirror.index (EngineParameter::hold) == (int) HoldMode::sync;

    const bool useSlots = slots.isReady();
    // Once the slots are ready, a wired slot's value is used; otherwise the mirror's value is
    // used. Rate is then rounded to 0.1 Hz (2.34 becomes 2.3), and segment turns from percent to
    // fraction (25 becomes 0.25).
    const double rateValue = useSlots && slots[SmoothingSlots::holdRateSlot].isWired()
                               ? (double) slots.slotValue (SmoothingSlots::holdRateSlot)
                               : (double) mirror.get (EngineParameter::holdRate);
    h.rateHz = std::round (10.0 * rateValue) / 10.0;

    const double segmentValue = useSlots && slots[SmoothingSlots::segmentSlot].isWired()
                                  ? (double) slots.slotValue (SmoothingSlots::segmentSlot)
                                  : (double) mirror.get (EngineParameter::holdSegment);
    h.segment = segmentValue / 100.0;

    h.beats = ValueTables::divisionBeats[juce::jlimit (0, ValueTables::numDivisions - 1,
                                                      mirror.index (EngineParameter::division))];
    h.bpmValid = transport.bpmValid;
    h.bpm = transport.bpm;
    h.ppqValid = transport.ppqValid;
    h.isPlaying = transport.isPlaying;
    h.ppq = transport.ppqPosition;

    return shiftedTo (h, position, spec.sampleRate);
}

double AudioEngine::inputGainAtChunkStart() const noexcept
{
    const auto& inSlot = slots[SmoothingSlots::inputSlot];
    // The gain the chunk's first sample is about to get. This is the slot's gain before this chunk
    // when the slot drives the input, otherwise the ramp's current value, since applyInputGain has
    // not run yet.
    return slots.isReady() && inSlot.active ? inSlot.gainBefore : inputRamp.getCurrentValue();
}

Crossfade::Sources AudioEngine::crossfadeSources() noexcept
{
    // The block's grid at its first sample: priming moves it to where its history lies.
    auto atBlockStart = makeHoldSettings (0);
    atBlockStart.ppq = transport.ppqPosition;

    return { dryRing, holdStage, holdOn, inputGainAtChunkStart(), atBlockStart, spec.sampleRate, chunkPosition };
}

//==============================================================================
void AudioEngine::process (juce::AudioBuffer<double>& buffer, int position)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (slots.isReady() && slots.anySlotRamping())
    {
        int sum = 0;
        // While any slot ramps, each chunk ends at the next grid boundary: with phase p in a grid
        // of G samples, a chunk is at most G - p long, so per-sample slot gains never straddle two
        // grid cells.
        while (sum < n)
        {
            int len = n - sum;
            if (slots.anySlotRamping())
            {
                len = juce::jmin (len, SmoothingSlots::grid - slots.getSlotPhase());
                slots.updateSlots (len);
            }
            else
            {
                // Once ramping stops mid-block, the rest goes in one chunk and the slots only
                // advance their phase by its length.
                slots.advanceSlots (len);
            }

            auto chunk = viewOf (buffer, channels, sum, len);
            // position + sum keeps each chunk's position relative to the host block.
            processChunk (chunk, position + sum);
            sum += len;
        }
        return;
    }

    if (slots.isReady())
        slots.advanceSlots (n);

    processChunk (buffer, position);
}

void AudioEngine::processChunk (juce::AudioBuffer<double>& buffer, int position)
{
    const int n = buffer.getNumSamples();
    // Channels beyond those the dry ring was prepared for are left untouched.
    const int numChannels = juce::jmin (buffer.getNumChannels(), dryRing.getNumChannels());
    chunkPosition = position;

    if (n <= 0)
        return;

    // The index wraps by masking with size - 1, which needs a power-of-two size: count 64, the
    // 65th chunk, lands in entry 0.
    chunkHistory[(size_t) (chunkCount & (unsigned) (chunkHistorySize - 1))] = { position, n };
    ++chunkCount;

    auto chunk = viewOf (buffer, numChannels, 0, n);
    auto work = viewOf (workBuffer, juce::jmin (numChannels, workBuffer.getNumChannels()), 0, n);

    // Targets are set before the MATCH control, which may override the output ramp and clear
    // gains.output. The dry ring takes the chunk before the input gain changes it.
    auto gains = setGainTargets (n);
    controlMatch (n, gains);
    dryRing.process (chunk);

    // A change of configuration that arrives during a fade, or while HOLD is primed, waits.
    if (crossfade.isPrimingHold())
    {
        crossfade.continuePriming (n, crossfadeSources());
    }
    else if (! crossfade.isFading())
    {
        // latched takes the new configuration as its fade starts. A further change waits until the
        // fade ends and then fades from that configuration.
        const auto config = configFromMirror();
        if (config != latched)
        {
            latched = config;
            crossfade.start (config, dryDelayFor (config), n, crossfadeSources());
        }
    }

    applyInputGain (buffer, gains);
    publishPeak (inputPeak, chunkPeak (buffer, numChannels, n));
    runHold (buffer, work, position);

    juce::AudioBuffer<double> standby;
    // The standby input must be taken now, before runActivePath overwrites chunk in place. It is
    // HOLD's output when the incoming configuration has HOLD on.
    if (crossfade.isFading())
        standby = crossfade.takeStandbyInput (crossfade.incomingHoldOn() ? work : chunk, n);

    runActivePath (chunk, work);

    if (crossfade.isFading())
        crossfade.processStandby (standby);

    mix (chunk, standby, gains);
    // The dry ring advances only after mix has read its delayed samples for this chunk.
    dryRing.advance (n);
    publishPeak (outputPeak, chunkPeak (buffer, numChannels, n));

    if (crossfade.endChunk (n))
    {
        // When the fade ends, the mix's dry delay and the HOLD switch follow the path that faded
        // in.
        dryDelay = crossfade.incomingDryDelay();
        holdOn = crossfade.incomingHoldOn();
    }
}

AudioEngine::ChunkGains AudioEngine::setGainTargets (int n) noexcept
{
    const bool ready = slots.isReady();
    const auto& inSlot = slots[SmoothingSlots::inputSlot];
    const auto& mixSlot = slots[SmoothingSlots::mixSlot];
    const auto& outSlot = slots[SmoothingSlots::outputSlot];

    ChunkGains g;
    // Slot values drive a gain only when the chunk fits in one grid, as process ensures while
    // slots ramp; a longer chunk uses the ramps.
    g.mix = ready && mixSlot.active && n <= SmoothingSlots::grid;
    g.output = ready && outSlot.active && n <= SmoothingSlots::grid;
    g.input = ready && inSlot.active && n <= SmoothingSlots::grid;

    auto slotOrMirror = [&] (int slot, EngineParameter p)
    {
        return ready && slots[slot].isWired() ? (double) slots.slotValue (slot) : (double) mirror.get (p);
    };

    // A slot that fills per-sample gains drives the chunk; its ramp waits at the raw value.
    if (g.mix)
        mixRamp.setCurrentAndTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, mixSlot.raw));
    else
        mixRamp.setTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot,
                                                             slotOrMirror (SmoothingSlots::mixSlot, EngineParameter::mix)));

    if (g.output)
        outputRamp.setCurrentAndTargetValue (dbToGain (outSlot.raw));
    else
        outputRamp.setTargetValue (dbToGain (slotOrMirror (SmoothingSlots::outputSlot, EngineParameter::output)));

    if (g.input)
        inputRamp.setCurrentAndTargetValue (dbToGain (inSlot.raw));
    else
        inputRamp.setTargetValue (dbToGain (slotOrMirror (SmoothingSlots::inputSlot, EngineParameter::input)));

    bypassRamp.setTargetValue (mirror.isOn (EngineParameter::bypass) ? 1.0 : 0.0);

    for (int i = 0; i < 2; ++i)
        crossfade.path (i).getModel().setDynamics (dynamicsAmount, dynamicsAttackMs, dynamicsReleaseMs);

    return g;
}

void AudioEngine::controlMatch (int n, ChunkGains& gains) noexcept
{
    const float outputValue = mirror.get (EngineParameter::output);

    MatchControl::Inputs in;
    in.output = outputValue;
    in.matchOn = mirror.isOn (EngineParameter::match);
    in.input = mirror.get (EngineParameter::input);
    in.processedShare = SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, (double) mirror.get (EngineParameter::mix));
    in.changeCount = mirror.getChangeCount();
    in.holdPeriodSeconds = holdPeriodSeconds();

    if (match.control (n, in))
    {
        // Output now carries the committed value, and the matcher's gain is back at 1 in this
        // chunk: the output gain takes the value at once, or slot 2 would glide towards it over
        // 20-30 ms and the level would dip by the whole correction meanwhile.
        outputRamp.setCurrentAndTargetValue (dbToGain ((double) outputValue));
        slots.settle (SmoothingSlots::outputSlot, outputValue);
        // If settling the output slot deactivated it, this chunk's output gain falls back to the
        // ramp just set.
        gains.output = gains.output && slots[SmoothingSlots::outputSlot].active;
    }
}

void AudioEngine::applyInputGain (juce::AudioBuffer<double>& buffer, const ChunkGains& gains) noexcept
{
    const int n = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), dryRing.getNumChannels());
    const auto& inSlot = slots[SmoothingSlots::inputSlot];

    for (int k = 0; k < n; ++k)
    {
        // One gain per sample frame is shared by all channels, so the ramp advances once per
        // sample even when no channel is processed.
        const double g = gains.input ? inSlot.values[k] : inputRamp.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            buffer.getWritePointer (c)[k] *= g;
    }
}

void AudioEngine::runHold (const juce::AudioBuffer<double>& chunk, juce::AudioBuffer<double>& work, int position) noexcept
{
    // HOLD runs on the active path while on, and for the incoming path of a fade that turns it on.
    if (! (holdOn || (crossfade.isFading() && crossfade.incomingHoldOn())))
        return;

    // HOLD works on a copy in work, leaving chunk with the signal before HOLD for a standby path
    // that runs without it.
    for (int c = 0; c < work.getNumChannels(); ++c)
        juce::FloatVectorOperations::copy (work.getWritePointer (c), chunk.getReadPointer (c), work.getNumSamples());

    holdStage.setSettings (makeHoldSettings (position));
    holdStage.process (work);
}

void AudioEngine::runActivePath (juce::AudioBuffer<double>& chunk, juce::AudioBuffer<double>& work) noexcept
{
    // The stages see only the channels the engine was prepared for, whatever the host passes.
    const int n = chunk.getNumSamples();
    const int numChannels = chunk.getNumChannels();
    auto& path = crossfade.active();
    // With HOLD on, the drive and model run on HOLD's output in work, and the result is copied
    // back into chunk.
    auto& src = holdOn ? work : chunk;

    path.processDrive (src);

    // The scope taps channel 0 only: its input after the drive, its output after the model and
    // before processLow.
    if (numChannels > 0)
        scope.writeInput (src.getReadPointer (0), n);

    path.processModel (src);

    if (holdOn)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (chunk.getWritePointer (c), work.getReadPointer (c), n);

    if (numChannels > 0)
    {
        scope.writeOutput (chunk.getReadPointer (0), n);
        // The latched variant's latency lets the scope delay its input trace to line up with the
        // output.
        scope.publish (n, latencyTable.variantLatency (latched.model, latched.rateIndex, latched.multiplyIndex));
    }

    path.processLow (chunk);
}

void AudioEngine::mix (juce::AudioBuffer<double>& chunk, const juce::AudioBuffer<double>& standby,
                       const ChunkGains& gains) noexcept
{
    const int n = chunk.getNumSamples();
    const int numChannels = chunk.getNumChannels();
    const bool fading = crossfade.isFading();
    const int incomingDelay = crossfade.incomingDryDelay();
    const auto& mixSlot = slots[SmoothingSlots::mixSlot];
    const auto& outSlot = slots[SmoothingSlots::outputSlot];

    for (int k = 0; k < n; ++k)
    {
        const double g = gains.mix ? mixSlot.values[k] : mixRamp.getNextValue();
        const double h = gains.output ? outSlot.values[k] : outputRamp.getNextValue();
        const double m = match.nextGain();
        const double t = bypassRamp.getNextValue();

        for (int c = 0; c < numChannels; ++c)
        {
            auto* y = chunk.getWritePointer (c);

            // The dry signal delayed by the latency, so that the mix and the bypass line up.
            double u = dryRing.delayed (c, k, dryDelay);
            // Wet and dry are blended by g: with g 0.75, wet 0.4 and dry 0.8, v is 0.3 + 0.2 =
            // 0.5. The output gain and the MATCH gain then scale v, and the bypass amount t
            // crossfades the result to the unscaled dry signal.
            double v = g * y[k] + (1.0 - g) * u;
            double out = h * m * v * (1.0 - t) + u * t;

            if (fading)
            {
                const double d = crossfade.getPosition();
                const double e = standby.getReadPointer (c)[k];
                const double cd = dryRing.delayed (c, k, incomingDelay);
                const double blend = g * e + (1.0 - g) * cd;
                // During a fade, the incoming path's blend, taken against its own dry delay, fades
                // in by position d. At d 0.25 the output is a quarter new and three quarters old.
                // v and u are blended the same way for MATCH.
                out = (h * m * blend * (1.0 - t) + cd * t) * d + out * (1.0 - d);
                v = blend * d + v * (1.0 - d);
                u = u * (1.0 - d) + cd * d;
            }

            // MATCH sees the dry and wet signals before the output gain, the MATCH gain and the
            // bypass are applied.
            match.addSample (c, u, v);
            y[k] = out;
        }

        match.countSample();

        // The fade position steps once per sample frame, after every channel has used the same d.
        if (fading)
            crossfade.step();
    }
}

//==============================================================================
float AudioEngine::chunkPeak (const juce::AudioBuffer<double>& b, int channels, int n) noexcept
{
    if (b.hasBeenCleared() || n <= 0)
        return 0.0f;

    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (b.getReadPointer (c), n);
        sum += juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    // The peak is the average of the channels' absolute peaks: 0.5 and 1.0 give 0.75. The jmax
    // keeps zero channels from dividing by zero.
    return (float) (sum / juce::jmax (1, channels));
}

void AudioEngine::publishPeak (std::atomic<float>& peak, float value) noexcept
{
    raisePeak (peak, value);
}

} // namespace vorn
