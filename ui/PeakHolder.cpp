/*
 * Combines a linear SmoothedValue for the fall with a clock deadline for the hold. Each push first
 * checks the deadline, then advances the ramp if falling. It then either latches a new peak, which
 * restarts the hold, or points the ramp at the fall target. The setters rebuild the ramp length
 * from fallMs and the update rate.
 */
#include "ui/PeakHolder.h"

#include "platform/MillisecondClock.h"

#include <cmath>

namespace vorn
{
    PeakHolder::PeakHolder()
    {
        resetRamp();
    }

    void PeakHolder::resetRamp()
    {
        // With the defaults, 1000 ms at 44100 updates per second gives 44100 ramp steps. At 256
        // steps per push, the fall ends on the 173rd push.
        value.reset ((int) std::floor ((double) fallMs / 1000.0 * updatesPerSecond));
    }

    void PeakHolder::endHoldWhenDue() noexcept
    {
        // Once due, the deadline is dropped: falling then lasts until the next new peak.
        if (holdDeadline != 0 && ! MillisecondClock::isPending (holdDeadline))
        {
            holdDeadline = 0;
            falling = true;
        }
    }

    bool PeakHolder::isFalling() const noexcept
    {
        return falling || (holdDeadline != 0 && ! MillisecondClock::isPending (holdDeadline));
    }

    void PeakHolder::push (double x)
    {
        endHoldWhenDue();

        if (falling)
            value.skip (stepsPerPush);

        const double current = value.getCurrentValue();

        // Only a value further from zero than the current one, in its own sign, counts as a new
        // peak. Zero never does.
        if ((x > 0.0 && x > current) || (x < 0.0 && x < current))
        {
            value.setCurrentAndTargetValue (x);
            falling = false;
            // A hold time under 1 ms still gives a 1 ms hold.
            holdDeadline = MillisecondClock::deadlineAfter (juce::jmax (1, (int) holdMs));
        }
        else if (falling)
        {
            // An unchanged target keeps the ramp running.
            value.setTargetValue ((double) fallTarget);
        }
    }

    void PeakHolder::setFallMs (float ms)
    {
        fallMs = ms;
        resetRamp();
        value.setCurrentAndTargetValue ((double) fallTarget);
    }

    void PeakHolder::setUpdateRate (double newUpdatesPerSecond, int newStepsPerPush)
    {
        updatesPerSecond = newUpdatesPerSecond;
        stepsPerPush = newStepsPerPush;
        resetRamp();
    }
}
