#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

/** FNV-1a 64 over a buffer's samples' bytes, little-endian, channel after channel: a render's
    fingerprint, which moves with any change of a single bit. */
template <typename Sample>
std::uint64_t sampleChecksum (const juce::AudioBuffer<Sample>& b)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const Sample x = b.getSample (c, i);
            unsigned char bytes[sizeof (Sample)];
            std::memcpy (bytes, &x, sizeof (Sample));
            for (auto byte : bytes)
            {
                h ^= byte;
                h *= 1099511628211ull;
            }
        }
    return h;
}
