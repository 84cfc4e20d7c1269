#pragma once

#include <atomic>

namespace vorn
{
    /** Raises a peak that another thread takes with exchange (0): the peak only ever grows here,
        so a value that was taken cannot come back (a load followed by an exchange could put it
        back after the take). Lock-free; for the audio thread. */
    inline void raisePeak (std::atomic<float>& peak, float value) noexcept
    {
        auto seen = peak.load (std::memory_order_relaxed);
        while (value > seen && ! peak.compare_exchange_weak (seen, value, std::memory_order_relaxed))
        {
        }
    }
}
