#include "platform/RegisteredThread.h"

#include <pthread.h>
#include <system_error>

namespace vorn
{
    namespace
    {
        /** The RegisteredThread that runs on this thread, if any. */
        thread_local const std::atomic<bool>* stopFlagOfThisThread = nullptr;
    }

    RegisteredThread::RegisteredThread (std::function<void()> b, std::function<void()> w)
        : body (std::move (b)), wake (std::move (w))
    {
    }

    std::shared_ptr<RegisteredThread> RegisteredThread::start (const char* name, std::function<void()> body,
                                                               std::function<void()> wake)
    {
        auto registered = std::make_shared<RegisteredThread> (std::move (body), std::move (wake));

        // Registered first: a stop of all that comes while the thread starts must find it.
        ThreadRegistry::add (registered);

        const std::lock_guard<std::mutex> j (registered->joinLock);
        try
        {
            registered->thread = std::thread ([r = registered.get()] { r->run(); });
        }
        catch (const std::system_error&)
        {
            // Never started: it counts as ended, and the registry lets it go.
            const std::lock_guard<std::mutex> l (registered->lock);
            registered->bodyReturned = true;
            return nullptr;
        }

        ::pthread_setname_np (registered->thread.native_handle(), name);
        return registered;
    }

    void RegisteredThread::run()
    {
        // The registry holds this object until the thread has been joined.
        stopFlagOfThisThread = &stopFlag;
        body();
        body = nullptr;
        stopFlagOfThisThread = nullptr;

        const std::lock_guard<std::mutex> l (lock);
        bodyReturned = true;
        changed.notify_all();
    }

    bool RegisteredThread::stopRequested() noexcept
    {
        const auto* flag = stopFlagOfThisThread;
        return flag != nullptr && flag->load();
    }

    RegisteredThread::~RegisteredThread()
    {
        // The last reference goes only once the body has returned (the registry keeps a
        // running thread): this waits for the few instructions after it, never for a job.
        join();
    }

    void RegisteredThread::requestStop()
    {
        stopFlag.store (true);
        if (wake != nullptr)
            wake();
    }

    bool RegisteredThread::hasEnded()
    {
        const std::lock_guard<std::mutex> l (lock);
        return bodyReturned;
    }

    bool RegisteredThread::waitForEnd (ThreadRegistry::Clock::time_point deadline)
    {
        {
            std::unique_lock<std::mutex> l (lock);
            if (! changed.wait_until (l, deadline, [this] { return bodyReturned; }))
                return false;
        }

        join();
        return true;
    }

    void RegisteredThread::join()
    {
        const std::lock_guard<std::mutex> j (joinLock);
        if (thread.joinable())
            thread.join();
    }
}
