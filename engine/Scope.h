#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vorn
{

/** The editor's two scope traces: channel 0 entering and leaving the active model, in rings of
    8192 samples that the audio thread writes and the editor copies without a lock. Each sample is
    stored and loaded whole as a 32-bit atomic float (relaxed); the write position, stored after
    both rings, is the only ordering between them, so a copy may mix samples from before and after
    a write, which a display accepts. */
class Scope
{
public:
    static constexpr int size = 8192;
    static constexpr int mask = size - 1;
    using Ring = std::array<std::atomic<float>, size>;

    /** Audio thread: the chunk's first channel as it enters the model... */
    void writeInput (const double* samples, int n) noexcept { write (in, samples, n); }
    /** ...and as it leaves it; then the chunk is published with the model's latency. */
    void writeOutput (const double* samples, int n) noexcept { write (out, samples, n); }
    void publish (int n, int modelLatency) noexcept;

    /** Any thread: the last n (at most 4096) samples of both traces, the input delayed by the
        model's latency to line up with the output. */
    void copy (float* inTrace, float* outTrace, int n) const noexcept;

    /** The copy behind copy(), on any pair of rings: n is cut to 4096 and the latency that delays
        the input trace to [0, 4096]. */
    static void copyRings (const Ring& inRing, const Ring& outRing, int writePos, int latency,
                           float* inTrace, float* outTrace, int n) noexcept;

    int getWritePos() const noexcept { return writePos.load(); }
    int getLatency() const noexcept { return latency.load(); }

private:
    void write (Ring& ring, const double* samples, int n) noexcept
    {
        const int w = writePos.load();
        for (int k = 0; k < n; ++k)
            ring[((unsigned) w + (unsigned) k) & mask].store ((float) samples[k], std::memory_order_relaxed);
    }

    Ring in {}, out {};
    std::atomic<int> writePos { 0 };
    std::atomic<int> latency { 0 };
};

} // namespace vorn
