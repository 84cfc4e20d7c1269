#include "plugin/BlockHeartbeat.h"

#include "platform/MillisecondClock.h"

#include <cmath>

namespace vorn
{
    void BlockHeartbeat::noteBlock (int numSamples, double rate) noexcept
    {
        // The editor measures the time since this stamp with the same clock, so a test that
        // drives the clock drives both sides. Reading it is lock-free and allocation-free.
        const juce::uint32 now = MillisecondClock::now();
        set (now != 0 ? now : 1u, rate > 0.0 ? (int) std::ceil (numSamples * 1000.0 / rate) : 0);
    }

    void BlockHeartbeat::set (juce::uint32 timeMs, int duration) noexcept
    {
        durationMs.store (duration);
        lastTimeMs.store (timeMs);
    }
}
