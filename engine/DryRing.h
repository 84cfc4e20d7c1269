#pragma once

#include "engine/EngineSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn
{

/** The chain's input before the input gain, kept long enough for every delay the dry signal needs
    (the whole latency, up to a frame of HOLD and more) and for priming a crossfade's incoming path.
    A power-of-two ring, so reads and writes are masks. */
class DryRing
{
public:
    /** Sizes the ring for the block and the HOLD frame at this rate (reallocating only when its
        length or channel count changes), clears it and starts writing at 0. */
    void prepare (const EngineSpec& spec);

    /** Clears the ring; the write position stays. */
    void reset() noexcept { ring.clear(); }

    /** Writes the chunk at the write position (which advance() moves on afterwards). */
    void process (const juce::AudioBuffer<double>& chunk) noexcept;

    /** Moves the write position past a chunk of n samples. */
    void advance (int n) noexcept { writePos = (writePos + n) & mask; }

    /** Sample k of the current chunk as it was `delay` samples earlier. */
    double delayed (int channel, int k, int delay) const noexcept
    {
        return ring.getReadPointer (channel)[(k + writePos - delay) & mask];
    }

    /** count samples starting `back` samples before the current chunk, times gain, into the start
        of dest (the channels both have). */
    void copyRecent (juce::AudioBuffer<double>& dest, int count, int back, double gain) const noexcept;

    int getNumChannels() const noexcept { return ring.getNumChannels(); }
    int getLength() const noexcept { return ring.getNumSamples(); }

private:
    juce::AudioBuffer<double> ring;
    int mask = 0;
    int writePos = 0;
};

} // namespace vorn
