/*
 * Each audio chunk is published by moving the write position, and copies read the last samples of
 * both rings, with the input trace delayed by the model's latency so that it lines up with the
 * output.
 */
#include "engine/Scope.h"

namespace vorn
{

void Scope::publish (int n, int modelLatency) noexcept
{
    latency.store (modelLatency);
    // The position runs on unmasked and wraps like an unsigned counter.
    writePos.store ((int) ((unsigned) writePos.load() + (unsigned) n));
}

void Scope::copy (float* inTrace, float* outTrace, int n) const noexcept
{
    copyRings (in, out, writePos.load(), latency.load(), inTrace, outTrace, n);
}

void Scope::copyRings (const Ring& inRing, const Ring& outRing, int position, int delay,
                       float* inTrace, float* outTrace, int n) noexcept
{
    n = juce::jlimit (0, 4096, n);
    const int d = juce::jlimit (0, 4096, delay);

    for (int i = 0; i < n; ++i)
    {
        // Unsigned arithmetic wraps, and the mask keeps each index in the ring. For example,
        // position 10 and n 4 read slots 6 to 9.
        const auto at = (unsigned) position - (unsigned) n + (unsigned) i;
        inTrace[i] = inRing[(at - (unsigned) d) & mask].load (std::memory_order_relaxed);
        outTrace[i] = outRing[at & mask].load (std::memory_order_relaxed);
    }
}

} // namespace vorn
