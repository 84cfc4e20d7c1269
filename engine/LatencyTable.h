#pragma once

#include "engine/ModelTable.h"

#include <array>
#include <atomic>

namespace vorn
{

/** Measured delay of each of the 17 model variants at the prepared rate.

    Entries 0..10 are Linear at rate index 0..10, 11 SP-1200, 12..15 M.93 at multiply 1x..8x,
    16 ZX Spectrum 128. The entries are atomics because the processor's timer looks them up on
    the message thread while a prepare on another thread may be rebuilding them; a rebuild
    stores its entries only once all are known.

    The measurement (about 12 s of audio through a temporary engine) depends only on the model
    constants and the sample rate, so it runs once per rate and process: every table built for a
    rate that was measured before takes the entries of that measurement, whichever instance and
    thread asked first. */
class LatencyTable
{
public:
    static constexpr int numVariants = 17;
    using Entries = std::array<int, numVariants>;

    /** Fills every entry with the measurement for this rate, measuring it first if no table of
        this process has. Not for the audio thread. */
    void build (const ModelTable& table, double sampleRate);

    /** Clears the table: every lookup yields 0. */
    void clear() noexcept;

    int variantLatency (int model, int rateIndex, int multiplyIndex) const noexcept;
    int entry (int index) const noexcept;
    int size() const noexcept { return count.load(); }

    static int variantIndex (int model, int rateIndex, int multiplyIndex) noexcept;

    /** Runs a 100 Hz tone through a temporary engine for each variant, without asking the
        shared measurements. Allocates; takes about 12 s of audio's work. */
    static Entries measureAll (const ModelTable& table, double sampleRate);

    /** Phase delay of one configured engine at 100 Hz, folded into one period, never negative. */
    static int measure (class ModelEngine& engine, double sampleRate);

    /** The shared measurement for a rate: measured by the first caller (others asking for the
        same rate meanwhile wait for it), then kept for the life of the process. Thread-safe. */
    static Entries sharedEntries (const ModelTable& table, double sampleRate);

    /** How many measurements sharedEntries has run in this process. */
    static int sharedMeasurementCount() noexcept;

    /** Forgets every shared measurement, so that the next build measures again. For tests and
        benchmarks; never while another thread builds a table. */
    static void forgetSharedMeasurements();

private:
    std::array<std::atomic<int>, numVariants> latencies {};
    std::atomic<int> count { 0 };
};

} // namespace vorn
