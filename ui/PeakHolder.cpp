#include "ui/PeakHolder.h"

#include <cmath>

namespace vorn
{
    PeakHolder::PeakHolder()
    {
        resetRamp();
    }

    void PeakHolder::resetRamp()
    {
        value.reset ((int) std::floor ((double) fallMs / 1000.0 * updatesPerSecond));
    }

    void PeakHolder::push (double x)
    {
        if (falling)
            value.skip (stepsPerPush);

        const double current = value.getCurrentValue();

        if ((x > 0.0 && x > current) || (x < 0.0 && x < current))
        {
            value.setCurrentAndTargetValue (x);
            falling = false;
            startTimer (0, (int) holdMs);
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

    void PeakHolder::timerCallback (int timerId)
    {
        if (timerId == 0)
            falling = true;
    }
}
