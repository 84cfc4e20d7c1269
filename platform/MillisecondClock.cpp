/*
 * Reads the counter from a stored test source, else from JUCE's counter, and builds deadlines from
 * it.
 */
#include "platform/MillisecondClock.h"

#include <atomic>

namespace vorn
{
    namespace
    {
        std::atomic<MillisecondClock::Source> source { nullptr };
    }

    juce::uint32 MillisecondClock::now() noexcept
    {
        if (auto s = source.load (std::memory_order_acquire))
            return s();

        return juce::Time::getMillisecondCounter();
    }

    juce::uint32 MillisecondClock::deadlineAfter (int ms) noexcept
    {
        const juce::uint32 deadline = now() + (juce::uint32) ms;
        // A sum that wraps to exactly 0 would mean no deadline, so 1 is used instead.
        return deadline != 0 ? deadline : 1u;
    }

    void MillisecondClock::setSourceForTesting (Source s) noexcept
    {
        source.store (s, std::memory_order_release);
    }
}
