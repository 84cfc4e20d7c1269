/*
 * Stores each channel's dry input in a power-of-two ring; process() writes a chunk at the write
 * position without moving it, so reads relative to that position see the chunk until advance()
 * moves on.
 */
#include "engine/DryRing.h"

#include "engine/HoldStage.h"

namespace vorn
{

namespace
{
    int nextPowerOfTwoAbove (int x) noexcept
    {
        int p = 1;
        // Strictly above x: 8 gives 16, so the ring always exceeds the sum it is sized from.
        while (p <= x)
            p <<= 1;
        return p;
    }
}

void DryRing::prepare (const EngineSpec& spec)
{
    const int length = nextPowerOfTwoAbove (spec.maxBlock + 4 * HoldStage::fftSizeFor (spec.sampleRate) + 8191);
    if (ring.getNumSamples() != length || ring.getNumChannels() != spec.channels)
        ring.setSize (spec.channels, length);

    ring.clear();
    mask = length - 1;
    writePos = 0;
}

void DryRing::process (const juce::AudioBuffer<double>& chunk) noexcept
{
    const int channels = juce::jmin (chunk.getNumChannels(), ring.getNumChannels());
    const int n = chunk.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        const auto* src = chunk.getReadPointer (c);
        auto* r = ring.getWritePointer (c);
        for (int k = 0; k < n; ++k)
            r[(writePos + k) & mask] = src[k];
    }
}

void DryRing::copyRecent (juce::AudioBuffer<double>& dest, int count, int back, double gain) const noexcept
{
    const int channels = juce::jmin (ring.getNumChannels(), dest.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        const auto* r = ring.getReadPointer (c);
        auto* d = dest.getWritePointer (c);
        // Masking wraps negative offsets too: with writePos 0 and back 3, j 0 reads index length -
        // 3.
        for (int j = 0; j < count; ++j)
            d[j] = gain * r[(writePos - back + j) & mask];
    }
}

} // namespace vorn
