#include "engine/Crossfade.h"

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

    standbyBuffer.setSize (spec.channels, spec.maxBlock);
    standbyBuffer.clear();
    primingBuffer.setSize (spec.channels, juce::jmax (256, 3 * holdFrameSize));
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
}

void Crossfade::start (const PathConfig& config, int dryDelay, int n, const Sources& sources) noexcept
{
    standbyPath().configure (config);
    pendingHoldOn = config.holdOn == 1;
    pendingDryDelay = dryDelay;
    primingGain = sources.inputGain;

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
}

bool Crossfade::advanceHoldPriming (int n, const Sources& sources) noexcept
{
    const int m = juce::jmin (primingLag, holdPrimingSpeed * juce::jmax (1, n), primingBuffer.getNumSamples());

    if (m > 0)
    {
        // The input before the input gain, from the dry ring, at the gain of this chunk's start.
        auto priming = viewOf (primingBuffer, primingBuffer.getNumChannels(), 0, m);
        sources.dry.copyRecent (priming, m, primingLag, sources.inputGain);

        sources.hold.setSettings (shiftedTo (sources.holdAtBlockStart, sources.chunkPosition - primingLag,
                                             sources.sampleRate));
        sources.hold.process (priming);
        standbyPath().process (priming);

        primingLag -= m;
    }

    if (primingLag > 0)
        return false;

    primingHold = false;
    return true;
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
