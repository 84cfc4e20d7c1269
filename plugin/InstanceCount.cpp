#include "plugin/InstanceCount.h"

#include "platform/ThreadRegistry.h"

#include <mutex>

namespace vorn
{
    namespace
    {
        std::mutex lock;
        int live = 0;
        InstanceCount::Teardown lastTeardown;
    }

    InstanceCount::InstanceCount()
    {
        const std::lock_guard<std::mutex> l (lock);
        ++live;
    }

    InstanceCount::~InstanceCount()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            if (--live > 0)
                return;
        }

        // Not under the lock: a new instance may be built meanwhile, on another thread; its
        // threads are not among those being stopped.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const int left = ThreadRegistry::stopAll();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;

        const std::lock_guard<std::mutex> l (lock);
        lastTeardown = { ms, left };
    }

    int InstanceCount::getLive()
    {
        const std::lock_guard<std::mutex> l (lock);
        return live;
    }

    InstanceCount::Teardown InstanceCount::getLastTeardown()
    {
        const std::lock_guard<std::mutex> l (lock);
        return lastTeardown;
    }
}
