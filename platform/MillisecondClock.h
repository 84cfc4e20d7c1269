#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** The millisecond counter behind every deadline of the editor and the browser (toasts,
        flashes, status texts, long presses, click guards, peak holds) and behind the audio
        heartbeat that the editor compares with it. Use it instead of calling
        juce::Time::getMillisecondCounter, so that tests can drive time:

            MillisecondClock::setSourceForTesting ([] { return fakeNow; });
            ...
            MillisecondClock::setSourceForTesting (nullptr);   // back to the real counter

        A deadline is a counter value; 0 means none. The counter wraps after about 49.7 days, so
        deadlines compare wrap-safe through isPending, never with a plain "<".

        now() is safe on the audio thread: it takes no lock and allocates nothing (the source is
        an atomic function pointer, and a test's source must read an atomic itself). */
    struct MillisecondClock
    {
        using Source = juce::uint32 (*)();

        /** The current counter value (juce::Time::getMillisecondCounter unless a test set a
            source). */
        static juce::uint32 now() noexcept;

        /** A deadline ms milliseconds from now; never 0, which means none. */
        static juce::uint32 deadlineAfter (int ms) noexcept;

        /** True while deadline is set and not yet reached: (int) (deadline - now) > 0. */
        static bool isPending (juce::uint32 deadline, juce::uint32 nowMs) noexcept
        {
            return deadline != 0 && (int) (deadline - nowMs) > 0;
        }

        static bool isPending (juce::uint32 deadline) noexcept { return isPending (deadline, now()); }

        /** Replaces the counter for tests; nullptr restores the real one. */
        static void setSourceForTesting (Source source) noexcept;
    };
}
