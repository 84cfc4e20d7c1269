#include "plugin/BlockHeartbeat.h"

#include <cmath>

namespace vorn
{
    void BlockHeartbeat::noteBlock (int numSamples, double rate) noexcept
    {
        set (juce::Time::getMillisecondCounter(), rate > 0.0 ? (int) std::ceil (numSamples * 1000.0 / rate) : 0);
    }

    void BlockHeartbeat::set (juce::uint32 timeMs, int duration) noexcept
    {
        durationMs.store (duration);
        lastTimeMs.store (timeMs);
    }
}
