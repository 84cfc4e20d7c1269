#include "ui/HiResClock.h"

#include <atomic>

namespace vorn
{
    namespace
    {
        std::atomic<HiResClock::Source> source { nullptr };
    }

    double HiResClock::nowMs() noexcept
    {
        if (auto s = source.load (std::memory_order_acquire))
            return s();

        return juce::Time::getMillisecondCounterHiRes();
    }

    void HiResClock::setSourceForTesting (Source s) noexcept
    {
        source.store (s, std::memory_order_release);
    }
}
