/*
 * A mutex-guarded count of callbacks inside and a closed flag: enter refuses once close has run,
 * and close waits until the count reaches zero or the timeout passes.
 */
#include "plugin/CallbackGate.h"

namespace vorn
{
    bool CallbackGate::enter()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (closed)
            return false;
        ++inside;
        return true;
    }

    void CallbackGate::leave()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            --inside;
        }
        left.notify_all();
    }

    bool CallbackGate::close (std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        closed = true;
        return left.wait_for (lock, timeout, [this] { return inside == 0; });
    }
}
