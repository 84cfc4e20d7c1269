#pragma once

#include "platform/MillisecondClock.h"

#include <atomic>

namespace TestSupport
{
    /** Drives vorn::MillisecondClock by hand for the life of the object:

            TestSupport::ManualClock clock (1000);
            editor.showToast ("x", 4000);
            clock.advance (3999);   // still showing
            clock.advance (1);      // gone

        One at a time per process; the real counter comes back when it is destroyed. */
    class ManualClock
    {
    public:
        explicit ManualClock (juce::uint32 start = 1000)
        {
            value().store (start);
            vorn::MillisecondClock::setSourceForTesting ([] { return value().load(); });
        }

        ~ManualClock() { vorn::MillisecondClock::setSourceForTesting (nullptr); }

        void set (juce::uint32 ms) { value().store (ms); }
        void advance (juce::uint32 ms) { value().fetch_add (ms); }
        juce::uint32 now() const { return value().load(); }

    private:
        static std::atomic<juce::uint32>& value()
        {
            static std::atomic<juce::uint32> v { 0 };
            return v;
        }
    };
}
