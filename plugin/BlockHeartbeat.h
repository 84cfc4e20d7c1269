#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vorn
{
    /** When the last audio block came, how long it lasts, and when the last block that carried
        signal came: the editor tells from these that audio has stopped or plays only silence.
        Written by the audio thread, read from any thread, lock-free. */
    class BlockHeartbeat
    {
    public:
        /** A block of numSamples at rate has come now. */
        void noteBlock (int numSamples, double rate) noexcept;

        /** The block noted last carried signal: it becomes the last such block. */
        void noteSignal() noexcept { lastSignalMs.store (lastTimeMs.load()); }

        /** MillisecondClock::now() at the last block (never 0 once a block came); 0 before the
            first. */
        juce::uint32 lastBlockTimeMs() const noexcept { return lastTimeMs.load(); }
        /** The last block's length in whole milliseconds, rounded up; 0 without a rate. */
        int blockDurationMs() const noexcept { return durationMs.load(); }
        /** lastBlockTimeMs at the last block that carried signal; 0 before the first. */
        juce::uint32 lastSignalTimeMs() const noexcept { return lastSignalMs.load(); }

        /** Sets the last block's time and length, as a block would (tests place the heartbeat
            where they need it). */
        void set (juce::uint32 timeMs, int duration) noexcept;

    private:
        std::atomic<juce::uint32> lastTimeMs { 0 };
        std::atomic<int> durationMs { 0 };
        std::atomic<juce::uint32> lastSignalMs { 0 };
    };
}
