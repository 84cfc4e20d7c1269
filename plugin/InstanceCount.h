#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** Counts the live processors of this binary. When the last one goes, every thread of the
        plug-in is asked to stop and joined (ThreadRegistry::stopAll), within a bound: a host may
        close the module right after, and no thread may run its code then. A new instance after
        that starts its threads afresh.

        Each processor holds one, declared before its other members, so that it goes after
        every part that owns a thread. Any thread. */
    class InstanceCount
    {
    public:
        InstanceCount();
        ~InstanceCount();

        /** Processors alive now. */
        static int getLive();

        /** What the last teardown of the last instance found. */
        struct Teardown
        {
            double ms = 0.0;        // how long it took
            int threadsLeft = 0;    // threads that did not end within the bound
        };

        static Teardown getLastTeardown();

        JUCE_DECLARE_NON_COPYABLE (InstanceCount)
    };
}
