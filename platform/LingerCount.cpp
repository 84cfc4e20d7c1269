/*
 * A mutex-guarded count: add changes it and wakes every waiter, which rechecks it under the lock.
 */
#include "platform/LingerCount.h"

#include <chrono>

namespace vorn
{
    void LingerCount::add (int delta)
    {
        const std::lock_guard<std::mutex> l (lock);
        count += delta;
        changed.notify_all();
    }

    int LingerCount::get() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return count;
    }

    bool LingerCount::waitUntilNone (int timeoutMs) const
    {
        std::unique_lock<std::mutex> l (lock);
        // The predicate guards against spurious wakeups; a count already zero returns true without
        // waiting.
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return count == 0; });
    }
}
