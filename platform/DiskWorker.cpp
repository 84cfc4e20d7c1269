#include "platform/DiskWorker.h"

#include "platform/LingerCount.h"
#include "platform/RegisteredThread.h"

#include <atomic>
#include <chrono>

namespace vorn
{
    /** What the thread and its owner share: one task at a time. The thread keeps it alive by
        itself, so an owner that is gone leaves nothing the thread could reach. */
    struct DiskWorker::Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        std::function<void()> task;
        bool running = false;       // a task was taken and has not ended
        bool quit = false;          // end after the task that runs, or at once when idle
        bool lingering = false;     // left by its owner while running: counted in lingering()
        juce::uint64 ended = 0;     // tasks ended so far
    };

    namespace
    {
        std::atomic<int> writeWaitForTesting { 0 };

        /** Threads left blocked by their owners. */
        LingerCount& lingering()
        {
            return LingerCount::forKind<DiskWorker>();
        }
    }

    DiskWorker::~DiskWorker()
    {
        if (shared != nullptr)
            abandon();
    }

    bool DiskWorker::isStuck() const
    {
        if (shared == nullptr)
            return false;

        const std::lock_guard<std::mutex> l (shared->lock);
        return shared->quit && (shared->running || shared->task != nullptr);
    }

    bool DiskWorker::run (std::function<void()> task, int timeoutMs)
    {
        if (shared != nullptr)
        {
            bool leaving = false, busy = false;
            {
                const std::lock_guard<std::mutex> l (shared->lock);
                leaving = shared->quit;
                busy = shared->running || shared->task != nullptr;
            }

            if (leaving && busy)
                return false;

            // The stuck call has ended, and with it the thread that was left with it; or the
            // thread was stopped with the last instance while idle.
            if (leaving)
            {
                thread->join();
                thread.reset();
                shared.reset();
            }
        }

        if (shared == nullptr)
        {
            auto fresh = std::make_shared<Shared>();
            thread = RegisteredThread::start ("Vorn disk", [s = fresh]
            {
                std::unique_lock<std::mutex> l (s->lock);
                for (;;)
                {
                    s->changed.wait (l, [&] { return s->task != nullptr || s->quit; });
                    if (s->task == nullptr)
                        break;

                    auto job = std::move (s->task);
                    s->task = nullptr;
                    s->running = true;
                    l.unlock();
                    job();
                    job = nullptr;
                    l.lock();
                    s->running = false;
                    ++s->ended;
                    s->changed.notify_all();

                    if (s->quit)
                        break;
                }

                const bool wasLingering = s->lingering;
                l.unlock();
                if (wasLingering)
                    lingering().add (-1);
            },
            [s = fresh]
            {
                // Stopped with the last instance: a running job sees RegisteredThread::stopRequested,
                // an idle thread leaves at once.
                const std::lock_guard<std::mutex> l (s->lock);
                s->quit = true;
                s->changed.notify_all();
            });

            if (thread == nullptr)
                return false;

            shared = std::move (fresh);
        }

        std::unique_lock<std::mutex> l (shared->lock);

        // Stopped meanwhile (the last instance went): this thread takes no more tasks.
        if (shared->quit)
            return false;

        const auto target = shared->ended + 1;
        shared->task = std::move (task);
        shared->changed.notify_all();

        const bool ended = shared->changed.wait_for (l, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                                     [&] { return shared->ended >= target; });
        if (ended)
            return true;

        // Blocked in the file system: the thread finishes the task by itself and then ends.
        shared->quit = true;
        ++callsGivenUp;
        return false;
    }

    void DiskWorker::abandon()
    {
        bool endedMeanwhile = false;
        {
            const std::lock_guard<std::mutex> l (shared->lock);
            shared->quit = true;
            endedMeanwhile = ! shared->running && shared->task == nullptr;
            if (! endedMeanwhile)
            {
                shared->lingering = true;
                lingering().add (1);
            }
        }

        if (endedMeanwhile)
        {
            // Its task is done: it only has to wake up and leave.
            shared->changed.notify_all();
            thread->join();
        }

        // A thread still in its call is kept by the registry, which joins it once it has ended
        // (or stops it with the last instance).
        thread.reset();
        shared.reset();
    }

    int DiskWorker::writeWaitMs() noexcept
    {
        const int ms = writeWaitForTesting.load();
        return ms > 0 ? ms : defaultWaitMs;
    }

    void DiskWorker::setWriteWaitForTesting (int ms) noexcept
    {
        writeWaitForTesting.store (juce::jmax (0, ms));
    }

    int DiskWorker::getLingering()
    {
        return lingering().get();
    }

    bool DiskWorker::waitUntilNoneLinger (int timeoutMs)
    {
        return lingering().waitUntilNone (timeoutMs);
    }
}
