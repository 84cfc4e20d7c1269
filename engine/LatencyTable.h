#pragma once

#include "engine/ModelTable.h"

#include <array>
#include <atomic>

/** Measured delay of each of the 17 model variants at the prepared rate.

    Entries 0..10 are Linear at rate index 0..10, 11 SP-1200, 12..15 M.93 at multiply 1x..8x,
    16 ZX Spectrum 128. The entries are atomics because the processor's timer looks them up on
    the message thread while a prepare on another thread may be rebuilding them; a rebuild
    stores its entries only once all are measured. */
class LatencyTable
{
public:
    static constexpr int numVariants = 17;

    /** Runs a 100 Hz tone through a temporary engine for each variant, then replaces every
        entry. Not for the audio thread. */
    void build (const ModelTable& table, double sampleRate);

    /** Clears the table: every lookup yields 0. */
    void clear() noexcept;

    int variantLatency (int model, int rateIndex, int multiplyIndex) const noexcept;
    int entry (int index) const noexcept;
    int size() const noexcept { return count.load(); }

    static int variantIndex (int model, int rateIndex, int multiplyIndex) noexcept;

    /** Phase delay of one configured engine at 100 Hz, folded into one period, never negative. */
    static int measure (class ModelEngine& engine, double sampleRate);

private:
    std::array<std::atomic<int>, numVariants> latencies {};
    std::atomic<int> count { 0 };
};
