#pragma once

#include "platform/CommitGate.h"
#include "platform/DiskWorker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn
{
    /** A job that changes the disk, run on a DiskWorker while its caller waits with the worker's
        bound; the job's changes and the caller's giving up are decided by a CommitGate.

        At the bound, a job that has not yet begun to change anything is given up: it never
        will (a temporary file it wrote is its own, and goes), so the caller may say that
        nothing changed. A job that has begun goes on to its end, and its answer then reaches
        late, on the worker's thread: the caller says that the outcome is still to come and
        shows it when late hands it over.

        Like every job of a DiskWorker, job and late must not refer to their caller: they may
        run after it is gone. late typically posts the answer to the message thread through
        something that knows whether its receiver still exists.

            DiskWrite<bool> write ([width] { return store (width); },
                                   [post] (bool written) { post.send (written); });
            switch (write.run (worker))
            {
                case DiskWrite<bool>::Wait::answered: show (write.answer()); break;
                case DiskWrite<bool>::Wait::givenUp:  say ("nothing changed"); break;
                case DiskWrite<bool>::Wait::underWay: say ("not answered yet"); break;
            }

        The caller's side (run, answer) belongs to the one thread that owns the worker. */
    template <typename Result>
    class DiskWrite
    {
    public:
        enum class Wait
        {
            answered,   // the job ended within the bound: answer() holds its result
            givenUp,    // it had changed nothing, and never will
            underWay    // it had begun to change the disk: late receives its result
        };

        DiskWrite (std::function<Result()> job, std::function<void (Result)> late)
            : shared (std::make_shared<Shared>())
        {
            shared->job = std::move (job);
            shared->late = std::move (late);
        }

        /** Hands the job to worker and waits up to timeoutMs (DiskWorker::writeWaitMs() when 0)
            for it. A worker still stuck in an earlier call gives up at once: the job never runs
            (givenUp). */
        Wait run (DiskWorker& worker, int timeoutMs = 0)
        {
            if (timeoutMs <= 0)
                timeoutMs = DiskWorker::writeWaitMs();

            auto s = shared;
            worker.call<bool> ([s]
            {
                std::optional<Result> result;
                {
                    const CommitGate::Scope scope (s->gate);
                    result = s->job();
                }
                s->job = nullptr;

                std::function<void (Result)> deliver;
                {
                    const std::lock_guard<std::mutex> l (s->lock);
                    if (s->callerLeft)
                        deliver = std::move (s->late);
                    else if (s->gate.getState() != CommitGate::State::givenUp)
                        s->result = std::move (result);
                }

                if (deliver != nullptr)
                    deliver (std::move (*result));
                return true;
            }, timeoutMs);

            // The job may end between the bound and this lock: its result then counts as in time.
            const std::lock_guard<std::mutex> l (s->lock);
            if (s->result.has_value())
            {
                s->late = nullptr;
                return Wait::answered;
            }

            if (s->gate.giveUp())
            {
                s->late = nullptr;
                return Wait::givenUp;
            }

            s->callerLeft = true;
            return Wait::underWay;
        }

        /** The job's result, after run said answered. */
        const Result& answer() const { return *shared->result; }

    private:
        struct Shared
        {
            CommitGate gate;
            std::function<Result()> job;
            std::mutex lock;
            std::optional<Result> result;           // guarded by lock
            std::function<void (Result)> late;      // guarded by lock
            bool callerLeft = false;                // guarded by lock
        };

        std::shared_ptr<Shared> shared;

        JUCE_DECLARE_NON_COPYABLE (DiskWrite)
    };
}
