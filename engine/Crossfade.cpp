#include "engine/Crossfade.h"

#include <algorithm>

namespace vorn
{

namespace
{
    juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& b, int channels, int start, int n) noexcept
    {
        return juce::AudioBuffer<double> (b.getArrayOfWritePointers(), channels, start, n);
    }
}

Crossfade::Crossfade (const ModelTable& table)
    : paths { ModelPath (table), ModelPath (table) }
{
}

void Crossfade::prepare (const EngineSpec& spec)
{
    holdFrameSize = HoldStage::fftSizeFor (spec.sampleRate);
    historyLimit = juce::jmax (256, 3 * holdFrameSize);

    standbyBuffer.setSize (spec.channels, spec.maxBlock);
    standbyBuffer.clear();
    // HOLD's priming output waits here for the standby path: at most two thirds of the history
    // and two chunks more (see standbyShare), then a chunk's new output on top.
    primingBuffer.setSize (spec.channels, 2 * historyLimit + 2 * holdPrimingSpeed * juce::jmax (1, spec.maxBlock));
    primingBuffer.clear();

    for (auto& p : paths)
        p.prepare (spec);

    fadeStep = 1.0 / juce::jmax (0.02 * spec.sampleRate, 1.0);
}

void Crossfade::reset() noexcept
{
    fading = false;
    position = 0.0;
    primingHold = false;
    primingLag = 0;
    waitingStart = 0;
    waitingCount = 0;
    standbyPrimedInLastChunk = 0;
}

void Crossfade::start (const PathConfig& config, int dryDelay, int n, const Sources& sources) noexcept
{
    standbyPath().configure (config);
    pendingHoldOn = config.holdOn == 1;
    pendingDryDelay = dryDelay;
    primingGain = sources.inputGain;
    standbyPrimedInLastChunk = 0;

    if (pendingHoldOn && ! sources.holdOn)
    {
        beginHoldPriming (sources);
        if (! advanceHoldPriming (n, sources))
            return;
    }
    else
    {
        primeStandby (sources);
    }

    beginFade();
}

void Crossfade::continuePriming (int n, const Sources& sources) noexcept
{
    standbyPrimedInLastChunk = 0;

    if (advanceHoldPriming (n, sources))
        beginFade();
}

void Crossfade::beginFade() noexcept
{
    standbyPath().getModel().takeOverFollower (active().getModel());
    fading = true;
    position = 0.0;
}

void Crossfade::primeStandby (const Sources& sources) noexcept
{
    const int count = juce::jmin (256, primingBuffer.getNumSamples());
    auto priming = viewOf (primingBuffer, primingBuffer.getNumChannels(), 0, count);

    if (pendingHoldOn && sources.holdOn)
        sources.hold.copyRecentOutput (priming, count);
    else
        sources.dry.copyRecent (priming, count, count, primingGain);

    auto& incoming = standbyPath();
    incoming.getModel().setDitherCounter (active().getModel().getDitherCounter() - count);

    if (incoming.isTransformersOn())
        incoming.reset();

    incoming.process (priming);
    standbyPrimedInLastChunk = count;
}

void Crossfade::beginHoldPriming (const Sources& sources) noexcept
{
    // 3N samples of history: the hold stage needs N + hop after its reset before it may grab,
    // and the grab's segment and analysis frames must lie in what it has seen.
    const int count = juce::jmin (3 * holdFrameSize, primingBuffer.getNumSamples());

    sources.hold.reset();

    auto& incoming = standbyPath();
    incoming.getModel().setDitherCounter (active().getModel().getDitherCounter() - count);

    if (incoming.isTransformersOn())
        incoming.reset();

    primingLag = count;
    primingHold = true;
    waitingStart = 0;
    waitingCount = 0;
}

bool Crossfade::advanceHoldPriming (int n, const Sources& sources) noexcept
{
    const int m = juce::jmin (primingLag, holdPrimingSpeed * juce::jmax (1, n), historyLimit);
    bool holdAnalysed = false;

    if (m > 0)
    {
        // Never the case with the buffer's size; were it so, taking everything now is only dearer.
        if (waitingCount + m > primingBuffer.getNumSamples())
            feedStandby (waitingCount);

        // HOLD's output goes on after what still waits, moved to the front when it would not fit.
        if (waitingStart + waitingCount + m > primingBuffer.getNumSamples())
        {
            for (int c = 0; c < primingBuffer.getNumChannels(); ++c)
            {
                auto* samples = primingBuffer.getWritePointer (c);
                std::copy (samples + waitingStart, samples + waitingStart + waitingCount, samples);
            }
            waitingStart = 0;
        }

        // The input before the input gain, from the dry ring, at the gain of this chunk's start.
        auto priming = viewOf (primingBuffer, primingBuffer.getNumChannels(), waitingStart + waitingCount, m);
        sources.dry.copyRecent (priming, m, primingLag, sources.inputGain);

        sources.hold.setSettings (shiftedTo (sources.holdAtBlockStart, sources.chunkPosition - primingLag,
                                             sources.sampleRate));
        sources.hold.process (priming);
        holdAnalysed = sources.hold.getFramesAnalysedInLastProcess() > 0;

        waitingCount += m;
        primingLag -= m;
    }

    if (primingLag > 0)
    {
        feedStandby (standbyShare (n, m, holdAnalysed));
        return false;
    }

    // The fade begins in this chunk: the standby path takes everything that waits.
    feedStandby (waitingCount);
    primingHold = false;
    return true;
}

int Crossfade::standbyShare (int n, int added, bool holdAnalysed) const noexcept
{
    // The chunks that will prime after this one before the fade begins, if they stay this long:
    // each primes holdPrimingSpeed lengths and falls behind by one, and the last one catches up.
    const int step = juce::jmax (1, n);
    const int perChunk = holdPrimingSpeed * step;
    const int caughtUpPerChunk = (holdPrimingSpeed - 1) * step;
    const int lagAfter = primingLag + n;
    const int chunksLeft = lagAfter > perChunk ? (lagAfter - perChunk + caughtUpPerChunk - 1) / caughtUpPerChunk : 0;

    if (holdAnalysed && waitingCount <= chunksLeft * standbyCatchUp * step)
        return 0;

    return juce::jmin (waitingCount, added + standbyCatchUp * step);
}

void Crossfade::feedStandby (int count) noexcept
{
    if (count <= 0)
        return;

    auto waiting = viewOf (primingBuffer, primingBuffer.getNumChannels(), waitingStart, count);
    standbyPath().process (waiting);

    waitingStart = waitingCount == count ? 0 : waitingStart + count;
    waitingCount -= count;
    standbyPrimedInLastChunk += count;
}

juce::AudioBuffer<double> Crossfade::takeStandbyInput (const juce::AudioBuffer<double>& from, int n) noexcept
{
    auto standby = viewOf (standbyBuffer, juce::jmin (from.getNumChannels(), standbyBuffer.getNumChannels()), 0, n);

    for (int c = 0; c < standby.getNumChannels(); ++c)
        juce::FloatVectorOperations::copy (standby.getWritePointer (c), from.getReadPointer (c), n);

    return standby;
}

bool Crossfade::endChunk (int n) noexcept
{
    if (primingHold)
        primingLag += n;

    if (! (fading && position >= 1.0))
        return false;

    fading = false;
    position = 0.0;
    activeIndex = 1 - activeIndex;
    return true;
}

} // namespace vorn
