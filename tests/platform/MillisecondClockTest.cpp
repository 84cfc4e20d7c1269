/*
 * Checks the wrapping 32-bit millisecond counter: deadline comparisons across the wrap, and a test
 * clock that drives now() while it is in scope.
 */
#include "platform/MillisecondClock.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace
{
    TEST (MillisecondClock, DeadlinesCompareAcrossTheWrap)
    {
        struct Case { juce::uint32 deadline, now; bool pending; };
        const Case cases[] = {
            { 0, 0, false },                     // none
            { 0, 5, false },
            { 1000, 999, true },
            { 1000, 1000, false },
            { 1000, 1001, false },
            { 20, 0xfffffff0u, true },           // deadline past the wrap, now before it
            { 0xfffffff0u, 20, false },          // now past the wrap, deadline before it
        };

        // Pending means now lies before the deadline taken modulo 2^32: deadline 20 at now
        // 0xfffffff0 is 36 ms ahead, so it is pending.
        for (const auto& c : cases)
            EXPECT_EQ (vorn::MillisecondClock::isPending (c.deadline, c.now), c.pending) << c.deadline << " at " << c.now;
    }

    TEST (MillisecondClock, TestsDriveTheCounterAndDeadlinesAreNeverZero)
    {
        {
            TestSupport::ManualClock clock (0xffffff00u);
            EXPECT_EQ (vorn::MillisecondClock::now(), 0xffffff00u);
            const auto d = vorn::MillisecondClock::deadlineAfter (0x100);   // lands exactly on 0
            // 0xffffff00 + 0x100 wraps to 0, which stands for no deadline, so deadlineAfter moves
            // it to 1; it stays pending at now 0 and ends one millisecond later.
            EXPECT_EQ (d, 1u);
            EXPECT_TRUE (vorn::MillisecondClock::isPending (d));
            clock.advance (0x100);
            EXPECT_TRUE (vorn::MillisecondClock::isPending (d));
            clock.advance (1);
            EXPECT_FALSE (vorn::MillisecondClock::isPending (d));
        }

        const auto real = juce::Time::getMillisecondCounter();
        // Once the ManualClock is gone, now() follows the real counter again.
        EXPECT_LE (vorn::MillisecondClock::now() - real, 1000u) << "the real counter is back";
    }
}
