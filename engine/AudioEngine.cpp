#include "engine/AudioEngine.h"

#include "core/ParamIDs.h"
#include "core/ValueTables.h"
#include "engine/Decibels.h"

#include <cmath>

namespace
{
    /** A view of the first `channels` channels of `b`, `n` samples from `start`. Allocates nothing
        for up to 32 channels. */
    juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& b, int channels, int start, int n) noexcept
    {
        return juce::AudioBuffer<double> (b.getArrayOfWritePointers(), channels, start, n);
    }

    int nextPowerOfTwoAbove (int x) noexcept
    {
        int p = 1;
        while (p <= x)
            p <<= 1;
        return p;
    }
}

AudioEngine::AudioEngine()
    : table (ModelTable::standard()),
      engines { ModelEngine (table), ModelEngine (table) }
{
    configureTransformers();
}

//==============================================================================
void AudioEngine::setParameter (const juce::String& id, float value) noexcept
{
    // A host can hand a parameter a NaN or an infinity; in the mirror it would turn into an
    // undefined choice index or a NaN gain on every sample. Such a value changes nothing.
    if (! std::isfinite (value))
        return;

    const bool counted = id != ParamIDs::bypass && id != ParamIDs::output
                      && id != ParamIDs::input && id != ParamIDs::match;
    if (counted)
        changeCounter.fetch_add (1);

    std::atomic<float>* target = nullptr;

    if      (id == ParamIDs::bypass)       target = &bypass;
    else if (id == ParamIDs::match)        target = &match;
    else if (id == ParamIDs::transformers) target = &transformers;
    else if (id == ParamIDs::mix)          target = &mix;
    else if (id == ParamIDs::output)       target = &output;
    else if (id == ParamIDs::input)        target = &input;
    else if (id == ParamIDs::hold)         target = &hold;
    else if (id == ParamIDs::holdRate)     target = &holdRate;
    else if (id == ParamIDs::division)     target = &division2;
    else if (id == ParamIDs::holdSegment)  target = &holdSegment;
    else if (id == ParamIDs::model)        target = &model;
    else if (id == ParamIDs::bits)         target = &bits;
    else if (id == ParamIDs::rate)         target = &rate;
    else if (id == ParamIDs::multiply)     target = &multiply;
    else if (id == ParamIDs::zxChannels)   target = &zxChannels;

    if (target != nullptr)
        target->exchange (value);
}

void AudioEngine::setTransport (const HostTransport& t, int startSample) noexcept
{
    transport = t;
    transport.startSample = startSample;
}

//==============================================================================
void AudioEngine::configureTransformers()
{
    for (int i = 0; i < 2; ++i)
    {
        auto& drive = driveStages[(size_t) i];
        drive.setShelfGainDb (3.18);
        drive.setOversamplingFactor (2);
        drive.prepare (spec.sampleRate, spec.maxBlock, spec.channels);

        auto& low = lowStages[(size_t) i];
        low.setBandHz (130.0);
        low.setBandQ (0.8);
        low.setBellMaxDb (2.5);
        low.setAttackS (0.005);
        low.setReleaseS (0.15);
        low.setThresholdDb (-14.0);
        low.prepare (spec.sampleRate, spec.maxBlock, spec.channels);
    }

    transformerLatency.store (driveStages[0].hasOversampler()
                                ? (int) std::round (driveStages[0].getOversamplerLatency())
                                : 0);
}

void AudioEngine::prepare (const EngineSpec& newSpec)
{
    // A rate or block size that cannot be processed leaves the engine unprepared: the driver
    // then runs nothing and the host's buffer passes unchanged.
    if (! (std::isfinite (newSpec.sampleRate) && newSpec.sampleRate > 0.0) || newSpec.maxBlock <= 0)
    {
        preparedMaxBlock = 0;
        return;
    }

    spec = newSpec;
    spec.channels = juce::jmax (0, spec.channels);
    preparedMaxBlock = spec.maxBlock;

    const int channels = spec.channels;
    const int n = HoldStage::fftSizeFor (spec.sampleRate);

    standbyBuffer.setSize (channels, spec.maxBlock);
    standbyBuffer.clear();
    holdLatency.store (n / 4);
    primingBuffer.setSize (channels, juce::jmax (256, 3 * n));
    primingBuffer.clear();
    workBuffer.setSize (channels, spec.maxBlock);
    workBuffer.clear();
    holdStage.prepare (spec.sampleRate, channels);

    const int ringLength = nextPowerOfTwoAbove (spec.maxBlock + 4 * n + 8191);
    if (dryRing.getNumSamples() != ringLength || dryRing.getNumChannels() != channels)
        dryRing.setSize (channels, ringLength);
    dryRing.clear();
    dryMask = ringLength - 1;
    dryWritePos = 0;

    const int rampSteps = (int) std::floor (0.02 * spec.sampleRate);
    mixRamp.reset (rampSteps);
    outputRamp.reset (rampSteps);
    inputRamp.reset (rampSteps);
    bypassRamp.reset ((int) std::floor (0.005 * spec.sampleRate));

    matcher.prepare (spec.sampleRate, channels);
    for (auto& e : engines)
        e.prepare (spec.sampleRate, channels);

    fadeStep = 1.0 / juce::jmax (0.02 * spec.sampleRate, 1.0);
    configureTransformers();
    latencyTable.build (table, spec.sampleRate);
    reset();
}

void AudioEngine::resetPaths()
{
    fading = false;
    fadePosition = 0.0;
    primingHold = false;
    primingLag = 0;
    latchModelConfig (activeIndex);
    holdOn = latched.holdOn == 1;
    holdStage.reset();
    transformersActive[(size_t) activeIndex] = latched.transformersOn == 1;
    driveStages[(size_t) activeIndex].reset();
    lowStages[(size_t) activeIndex].reset();
    dryDelay = (holdOn ? getHoldLatency() : 0) + latchedVariantLatency()
             + (transformersActive[(size_t) activeIndex] ? getTransformerLatency() : 0);
}

void AudioEngine::reset()
{
    slots.prepareSlots (spec.sampleRate);

    mixRamp.setCurrentAndTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, mix.load()));
    outputRamp.setCurrentAndTargetValue (dbToGain (output.load()));
    inputRamp.setCurrentAndTargetValue (dbToGain (input.load()));
    bypassRamp.setCurrentAndTargetValue (bypass.load() > 0.5f ? 1.0 : 0.0);

    updateMatch (0);
    resetPaths();

    for (auto& e : engines)
        e.setDynamics (dynamicsAmount.load(), dynamicsAttack.load(), dynamicsRelease.load());
}

void AudioEngine::resetStages()
{
    resetPaths();
    dryRing.clear();
    matcher.reset();
}

//==============================================================================
AudioEngine::LatchedConfig AudioEngine::configFromMirror() const noexcept
{
    LatchedConfig c;
    c.model = juce::jlimit (0, 3, toIndex (model.load()));
    c.bitsOrZx = c.model == 0 ? toIndex (bits.load()) : (c.model == 3 ? toIndex (zxChannels.load()) : 0);
    c.rateIndex = c.model == 0 ? toIndex (rate.load()) : 0;
    c.multiplyIndex = c.model == 2 ? toIndex (multiply.load()) : 0;
    c.holdOn = toIndex (hold.load()) > 0 ? 1 : 0;
    c.transformersOn = transformers.load() > 0.5f ? 1 : 0;
    return c;
}

void AudioEngine::latchModelConfig (int engineIndex)
{
    latched = configFromMirror();
    engines[(size_t) engineIndex].configure (latched.model, latched.bitsOrZx, latched.rateIndex,
                                             latched.multiplyIndex, true);
}

int AudioEngine::latchedVariantLatency() const noexcept
{
    return latencyTable.variantLatency (latched.model, latched.rateIndex, latched.multiplyIndex);
}

int AudioEngine::getLatencySamples() const noexcept
{
    const int m = toIndex (model.load());
    const int latency = latencyTable.variantLatency (m, m == 0 ? toIndex (rate.load()) : 0,
                                                     m == 2 ? toIndex (multiply.load()) : 0);

    return (toIndex (hold.load()) > 0 ? getHoldLatency() : 0) + latency
         + (transformers.load() > 0.5f ? getTransformerLatency() : 0);
}

double AudioEngine::holdPeriodSeconds() const noexcept
{
    const int mode = toIndex (hold.load());

    if (mode == 1)
        return 1.0 / juce::jmax ((double) holdRate.load(), 0.1);

    if (mode == 2)
    {
        const int d = juce::jlimit (0, ValueTables::numDivisions - 1, toIndex (division2.load()));
        const double bpm = transport.bpmValid ? transport.bpm : 120.0;
        return ValueTables::divisionBeats[d] * 60.0 / juce::jmax (bpm, 1.0);
    }

    return 0.0;
}

HoldSettings AudioEngine::makeHoldSettings (int position) const noexcept
{
    HoldSettings h;
    h.synced = toIndex (hold.load()) == 2;

    const bool useSlots = slots.isReady();
    const double rateValue = useSlots && slots[SmoothingSlots::holdRateSlot].isWired()
                               ? (double) slots.slotValue (SmoothingSlots::holdRateSlot)
                               : (double) holdRate.load();
    h.rateHz = std::round (10.0 * rateValue) / 10.0;

    const double segmentValue = useSlots && slots[SmoothingSlots::segmentSlot].isWired()
                                  ? (double) slots.slotValue (SmoothingSlots::segmentSlot)
                                  : (double) holdSegment.load();
    h.segment = segmentValue / 100.0;

    h.beats = ValueTables::divisionBeats[juce::jlimit (0, ValueTables::numDivisions - 1,
                                                      toIndex (division2.load()))];
    h.bpmValid = transport.bpmValid;
    h.bpm = transport.bpm;
    h.ppqValid = transport.ppqValid;
    h.isPlaying = transport.isPlaying;
    h.ppq = transport.ppqPosition;

    if (transport.ppqValid && transport.bpmValid)
        h.ppq += position * transport.bpm / (60.0 * spec.sampleRate);

    return h;
}

//==============================================================================
void AudioEngine::runDriveStage (int pair, juce::AudioBuffer<double>& buffer, int n)
{
    const int step = juce::jmax (1, preparedMaxBlock);
    const int channels = juce::jmin (spec.channels, buffer.getNumChannels());

    for (int offset = 0; offset < n; offset += step)
    {
        auto view = viewOf (buffer, channels, offset, juce::jmin (step, n - offset));
        driveStages[(size_t) pair].process (view);
    }
}

void AudioEngine::runLowStage (int pair, juce::AudioBuffer<double>& buffer, int n)
{
    const int step = juce::jmax (1, preparedMaxBlock);
    const int channels = juce::jmin (spec.channels, buffer.getNumChannels());

    for (int offset = 0; offset < n; offset += step)
    {
        auto view = viewOf (buffer, channels, offset, juce::jmin (step, n - offset));
        lowStages[(size_t) pair].process (view);
    }
}

//==============================================================================
void AudioEngine::process (juce::AudioBuffer<double>& buffer, int position)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (slots.isReady() && slots.anySlotRamping())
    {
        int sum = 0;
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
                slots.advanceSlots (len);
            }

            auto chunk = viewOf (buffer, channels, sum, len);
            processChunk (chunk, position + sum);
            sum += len;
        }
        return;
    }

    if (slots.isReady())
        slots.advanceSlots (n);

    processChunk (buffer, position);
}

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

    return (float) (sum / juce::jmax (1, channels));
}

void AudioEngine::processChunk (juce::AudioBuffer<double>& buffer, int position)
{
    const int n = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), dryRing.getNumChannels());
    chunkPosition = position;

    if (n <= 0)
        return;

    chunkHistory[(size_t) (chunkCount & (unsigned) (chunkHistorySize - 1))] = { position, n };
    ++chunkCount;

    // 1. Gain targets.
    const bool ready = slots.isReady();
    auto& inSlot = slots[SmoothingSlots::inputSlot];
    auto& mixSlotRef = slots[SmoothingSlots::mixSlot];
    auto& outSlot = slots[SmoothingSlots::outputSlot];

    const bool mixPerSample = ready && mixSlotRef.active && n <= SmoothingSlots::grid;
    bool outPerSample = ready && outSlot.active && n <= SmoothingSlots::grid;
    const bool inPerSample = ready && inSlot.active && n <= SmoothingSlots::grid;

    auto slotOrMirror = [&] (int slot, const std::atomic<float>& mirrorValue)
    {
        return ready && slots[slot].isWired() ? (double) slots.slotValue (slot) : (double) mirrorValue.load();
    };

    if (mixPerSample)
        mixRamp.setCurrentAndTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, mixSlotRef.raw));
    else
        mixRamp.setTargetValue (SmoothingSlots::levelToGain (SmoothingSlots::mixSlot,
                                                             slotOrMirror (SmoothingSlots::mixSlot, mix)));

    if (outPerSample)
        outputRamp.setCurrentAndTargetValue (dbToGain (outSlot.raw));
    else
        outputRamp.setTargetValue (dbToGain (slotOrMirror (SmoothingSlots::outputSlot, output)));

    if (inPerSample)
        inputRamp.setCurrentAndTargetValue (dbToGain (inSlot.raw));
    else
        inputRamp.setTargetValue (dbToGain (slotOrMirror (SmoothingSlots::inputSlot, input)));

    bypassRamp.setTargetValue (bypass.load() > 0.5f ? 1.0 : 0.0);

    for (auto& e : engines)
        e.setDynamics (dynamicsAmount.load(), dynamicsAttack.load(), dynamicsRelease.load());

    // 2. MATCH control. A hand-over puts slot 2 at rest, and the output ramp then carries Output.
    updateMatch (n);
    outPerSample = outPerSample && outSlot.active;

    // 3. Dry ring: the input before the input gain.
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* src = buffer.getReadPointer (c);
        auto* ring = dryRing.getWritePointer (c);
        for (int k = 0; k < n; ++k)
            ring[(dryWritePos + k) & dryMask] = src[k];
    }

    // 4. Crossfade start, or the next share of the HOLD priming (a change that arrives
    //    meanwhile waits, as during a fade).
    if (primingHold)
    {
        if (advanceHoldPriming (n))
            beginFade (1 - activeIndex);
    }
    else if (! fading && ! (configFromMirror() == latched))
    {
        startCrossfade (n);
    }

    // 5. Input gain.
    for (int k = 0; k < n; ++k)
    {
        const double g = inPerSample ? inSlot.values[k] : inputRamp.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            buffer.getWritePointer (c)[k] *= g;
    }

    // 6. Input peak.
    inputPeak.exchange (juce::jmax (inputPeak.load(), chunkPeak (buffer, numChannels, n)));

    // 7. Hold.
    auto work = viewOf (workBuffer, juce::jmin (numChannels, workBuffer.getNumChannels()), 0, n);
    const bool holdRuns = holdOn || (fading && pendingHoldOn);
    if (holdRuns)
    {
        for (int c = 0; c < work.getNumChannels(); ++c)
            juce::FloatVectorOperations::copy (work.getWritePointer (c), buffer.getReadPointer (c), n);

        holdStage.process (work, n, makeHoldSettings (position));
    }

    // 8. Standby input.
    auto standby = viewOf (standbyBuffer, juce::jmin (numChannels, standbyBuffer.getNumChannels()), 0, n);
    if (fading)
    {
        const auto& from = pendingHoldOn ? work : buffer;
        for (int c = 0; c < standby.getNumChannels(); ++c)
            juce::FloatVectorOperations::copy (standby.getWritePointer (c), from.getReadPointer (c), n);
    }

    // 9. Active path. The stages see only the channels the engine was prepared for, whatever
    // the host passes.
    const auto active = (size_t) activeIndex;
    auto chunk = viewOf (buffer, numChannels, 0, n);
    auto& src = holdOn ? work : chunk;

    if (transformersActive[active])
        runDriveStage (activeIndex, src, n);

    if (numChannels > 0)
    {
        const int w = scopeWritePos.load();
        const auto* s0 = src.getReadPointer (0);
        for (int k = 0; k < n; ++k)
            scopeIn[((unsigned) w + (unsigned) k) & scopeMask].store ((float) s0[k], std::memory_order_relaxed);
    }

    engines[active].process (src, n);

    if (holdOn)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c), work.getReadPointer (c), n);

    if (numChannels > 0)
    {
        const int w = scopeWritePos.load();
        const auto* y0 = buffer.getReadPointer (0);
        for (int k = 0; k < n; ++k)
            scopeOut[((unsigned) w + (unsigned) k) & scopeMask].store ((float) y0[k], std::memory_order_relaxed);

        scopeLatency.store (latchedVariantLatency());
        // The position runs on unmasked and wraps like an unsigned counter.
        scopeWritePos.store ((int) ((unsigned) w + (unsigned) n));
    }

    if (transformersActive[active])
        runLowStage (activeIndex, chunk, n);

    // 10. Standby path.
    if (fading)
    {
        const int s = 1 - activeIndex;
        if (transformersActive[(size_t) s])
            runDriveStage (s, standby, n);

        engines[(size_t) s].process (standby, n);

        if (transformersActive[(size_t) s])
            runLowStage (s, standby, n);
    }

    // 11. Mix, output, MATCH gain and bypass.
    for (int k = 0; k < n; ++k)
    {
        const double g = mixPerSample ? mixSlotRef.values[k] : mixRamp.getNextValue();
        const double h = outPerSample ? outSlot.values[k] : outputRamp.getNextValue();
        const double m = matcher.nextGain();
        const double t = bypassRamp.getNextValue();

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* ring = dryRing.getReadPointer (c);
            auto* y = buffer.getWritePointer (c);

            double u = ring[(k + dryWritePos - dryDelay) & dryMask];
            double v = g * y[k] + (1.0 - g) * u;
            double out = h * m * v * (1.0 - t) + u * t;

            if (fading)
            {
                const double d = fadePosition;
                const double e = standby.getReadPointer (c)[k];
                const double cd = ring[(k + dryWritePos - pendingDryDelay) & dryMask];
                const double blend = g * e + (1.0 - g) * cd;
                out = (h * m * blend * (1.0 - t) + cd * t) * d + out * (1.0 - d);
                v = blend * d + v * (1.0 - d);
                u = u * (1.0 - d) + cd * d;
            }

            matcher.addSample (c, u, v);
            y[k] = out;
        }

        matcher.countSample();

        if (fading)
            fadePosition = juce::jmin (1.0, fadePosition + fadeStep);
    }

    // 12.
    dryWritePos = (dryWritePos + n) & dryMask;
    if (primingHold)
        primingLag += n;

    // 13. Output peak.
    outputPeak.exchange (juce::jmax (outputPeak.load(), chunkPeak (buffer, numChannels, n)));

    // 14. Fade end.
    if (fading && fadePosition >= 1.0)
    {
        fading = false;
        fadePosition = 0.0;
        activeIndex = 1 - activeIndex;
        dryDelay = pendingDryDelay;
        holdOn = pendingHoldOn;
    }
}

//==============================================================================
double AudioEngine::inputGainAtChunkStart() const noexcept
{
    const auto& inSlot = slots[SmoothingSlots::inputSlot];
    return slots.isReady() && inSlot.active ? inSlot.gainBefore : inputRamp.getCurrentValue();
}

void AudioEngine::startCrossfade (int n)
{
    const int s = 1 - activeIndex;
    latchModelConfig (s);
    pendingHoldOn = latched.holdOn == 1;
    transformersActive[(size_t) s] = latched.transformersOn == 1;
    primingGain = inputGainAtChunkStart();

    if (pendingHoldOn && ! holdOn)
    {
        beginHoldPriming (s);
        if (! advanceHoldPriming (n))
            return;
    }
    else
    {
        primeStandby (s);
    }

    beginFade (s);
}

void AudioEngine::beginFade (int s)
{
    auto& from = engines[(size_t) activeIndex];
    auto& to = engines[(size_t) s];
    if (from.model == 0)
    {
        to.envelope = from.envelope;
        const double l = to.levels;
        to.followerGain = std::pow (((l - 1.0) * 0.99 / l) / juce::jmax (0.001, to.envelope),
                                    to.amount.getCurrentValue());
    }

    pendingDryDelay = (pendingHoldOn ? getHoldLatency() : 0) + latchedVariantLatency()
                    + (transformersActive[(size_t) s] ? getTransformerLatency() : 0);
    fading = true;
    fadePosition = 0.0;
}

void AudioEngine::primeStandby (int s)
{
    const int count = juce::jmin (256, primingBuffer.getNumSamples());
    auto priming = viewOf (primingBuffer, primingBuffer.getNumChannels(), 0, count);

    if (pendingHoldOn && holdOn)
    {
        holdStage.copyRecentOutput (priming, count);
    }
    else
    {
        const int channels = juce::jmin (dryRing.getNumChannels(), primingBuffer.getNumChannels());
        for (int c = 0; c < channels; ++c)
        {
            const auto* ring = dryRing.getReadPointer (c);
            auto* p = priming.getWritePointer (c);
            for (int j = 0; j < count; ++j)
                p[j] = primingGain * ring[(dryWritePos + j - count) & dryMask];
        }
    }

    engines[(size_t) s].ditherCounter = engines[(size_t) activeIndex].ditherCounter - count;

    if (transformersActive[(size_t) s])
    {
        driveStages[(size_t) s].reset();
        lowStages[(size_t) s].reset();
        runDriveStage (s, priming, count);
    }

    engines[(size_t) s].process (priming, count);

    if (transformersActive[(size_t) s])
        runLowStage (s, priming, count);
}

void AudioEngine::beginHoldPriming (int s)
{
    // 3N samples of history: the hold stage needs N + hop after its reset before it may grab,
    // and the grab's segment and analysis frames must lie in what it has seen.
    const int count = juce::jmin (3 * HoldStage::fftSizeFor (spec.sampleRate), primingBuffer.getNumSamples());

    holdStage.reset();
    engines[(size_t) s].ditherCounter = engines[(size_t) activeIndex].ditherCounter - count;

    if (transformersActive[(size_t) s])
    {
        driveStages[(size_t) s].reset();
        lowStages[(size_t) s].reset();
    }

    primingLag = count;
    primingHold = true;
}

bool AudioEngine::advanceHoldPriming (int n)
{
    const int s = 1 - activeIndex;
    const int m = juce::jmin (primingLag, holdPrimingSpeed * juce::jmax (1, n), primingBuffer.getNumSamples());

    if (m > 0)
    {
        // The input before the input gain, from the dry ring, at the gain of this chunk's start.
        const double gain = inputGainAtChunkStart();
        auto priming = viewOf (primingBuffer, primingBuffer.getNumChannels(), 0, m);
        const int channels = juce::jmin (dryRing.getNumChannels(), primingBuffer.getNumChannels());

        for (int c = 0; c < channels; ++c)
        {
            const auto* ring = dryRing.getReadPointer (c);
            auto* p = priming.getWritePointer (c);
            for (int j = 0; j < m; ++j)
                p[j] = gain * ring[(dryWritePos - primingLag + j) & dryMask];
        }

        holdStage.process (priming, m, makeHoldSettings (chunkPosition - primingLag));

        if (transformersActive[(size_t) s])
            runDriveStage (s, priming, m);

        engines[(size_t) s].process (priming, m);

        if (transformersActive[(size_t) s])
            runLowStage (s, priming, m);

        primingLag -= m;
    }

    if (primingLag > 0)
        return false;

    primingHold = false;
    return true;
}

//==============================================================================
void AudioEngine::updateMatch (int n)
{
    const float outputValue = output.load();
    const double o = std::abs (outputValue) < 1.0e-6f ? 0.0 : (double) outputValue;
    matcher.setOutputOffset (o);

    if (match.load() > 0.5f)
    {
        triggerCountdown = 0;

        if (! matcher.isActive())
        {
            matchTrigger.exchange (0);   // a click from before this start is stale
            matcher.setActive (true, false);
        }
    }
    else if (matcher.isActive())
    {
        const bool clicked = matchTrigger.exchange (0) == 1;
        const int waited = triggerCountdown;
        triggerCountdown = waited + n;

        if (clicked)
        {
            // Commit: the gain holds while the processor's timer moves Output to carry it.
            triggerCountdown = 0;
            matcher.setActive (false, true);
            outputAtCommit = o;
            requestedOutput = std::round (100.0 * juce::jlimit (-24.0, 24.0, matcher.getGainDb() + outputAtCommit))
                            / 100.0;

            if (std::abs (requestedOutput - outputAtCommit) < 0.005)
            {
                matcher.releaseKeptGain();
            }
            else
            {
                awaitingOutput = true;
                postMatchRequest ((float) requestedOutput);
            }
        }
        else if (waited >= (int) (0.05 * spec.sampleRate))
        {
            // No click came with the switch (automation, a restored state): fade out, never commit.
            triggerCountdown = 0;
            awaitingOutput = false;
            matcher.setActive (false, false);
        }
    }

    if (awaitingOutput && std::abs (o - requestedOutput) < 0.006)
    {
        // Output now carries the committed value. The output gain and the matcher's gain must
        // trade places within this chunk: slot 2 would otherwise glide towards the new Output
        // over 20-30 ms while the matcher's gain is already back at 1, and the level would dip
        // by the whole correction.
        outputRamp.setCurrentAndTargetValue (dbToGain (o));
        slots.settle (SmoothingSlots::outputSlot, outputValue);

        if (matcher.isActive())
            matcher.handOverWhileMatching (outputAtCommit - o);
        else
            matcher.releaseKeptGain();

        awaitingOutput = false;
    }

    matcher.compensateInput ((double) input.load(),
                             SmoothingSlots::levelToGain (SmoothingSlots::mixSlot, (double) mix.load()));

    const int changes = changeCounter.load();
    if (changes != lastChangeCount)
    {
        lastChangeCount = changes;
        if (matcher.isActive())
            matcher.startHoldoff();
    }

    matcher.setHoldPeriod (holdPeriodSeconds());
}

//==============================================================================
void AudioEngine::postMatchRequest (float outputDb) noexcept
{
    matchRequestGain.exchange (outputDb, std::memory_order_relaxed);
    matchRequest.exchange (1, std::memory_order_release);
}

//==============================================================================
void AudioEngine::copyScope (float* in, float* out, int n) const noexcept
{
    copyScopeRings (scopeIn, scopeOut, scopeWritePos.load(), scopeLatency.load(), in, out, n);
}

void AudioEngine::copyScopeRings (const ScopeRing& inRing, const ScopeRing& outRing, int writePos,
                                  int latency, float* in, float* out, int n) noexcept
{
    n = juce::jlimit (0, 4096, n);
    const int d = juce::jlimit (0, 4096, latency);

    for (int i = 0; i < n; ++i)
    {
        const auto at = (unsigned) writePos - (unsigned) n + (unsigned) i;
        in[i] = inRing[(at - (unsigned) d) & scopeMask].load (std::memory_order_relaxed);
        out[i] = outRing[at & scopeMask].load (std::memory_order_relaxed);
    }
}
