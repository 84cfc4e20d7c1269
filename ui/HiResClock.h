#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** The high-resolution millisecond counter behind the editor's animations (the MATCH
        running light). Use it instead of juce::Time::getMillisecondCounterHiRes, so that tests
        can pin an animation to a chosen moment:

            HiResClock::setSourceForTesting ([] { return 1500.0; });
            ...
            HiResClock::setSourceForTesting (nullptr);   // back to the real counter

        Deadlines use MillisecondClock; this one is only for smooth motion. */
    struct HiResClock
    {
        using Source = double (*)();

        /** Milliseconds since an arbitrary start, with sub-millisecond resolution. */
        static double nowMs() noexcept;

        /** Replaces the counter for tests; nullptr restores the real one. */
        static void setSourceForTesting (Source source) noexcept;
    };
}
