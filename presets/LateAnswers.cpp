/*
 * One Box is shared by the owner and every Sender copied from it. send queues an answer under the
 * lock and triggers the owner's async update. handleAsyncUpdate takes the whole queue under the
 * lock and runs it on the message thread. The destructor clears the owner pointer first, so every
 * later send sees null and drops its answer.
 */
#include "presets/LateAnswers.h"

namespace vorn
{
    /** What the owner and its senders share: the answers waiting, and the owner while it lives. */
    struct LateAnswers::Sender::Box
    {
        std::mutex lock;
        juce::AsyncUpdater* owner = nullptr;             // null once the owner is gone
        std::vector<std::function<void()>> waiting;
    };

    LateAnswers::LateAnswers()
        : box (std::make_shared<Sender::Box>())
    {
        box->owner = this;
    }

    LateAnswers::~LateAnswers()
    {
        std::vector<std::function<void()>> dropped;
        {
            // Cleared and swapped under the lock, so a racing send either queued before (dropped
            // here) or finds no owner; the dropped functions are destroyed after the lock is
            // released.
            const std::lock_guard<std::mutex> l (box->lock);
            box->owner = nullptr;
            dropped.swap (box->waiting);
        }
        cancelPendingUpdate();
    }

    LateAnswers::Sender LateAnswers::sender() const
    {
        Sender s;
        s.box = box;
        return s;
    }

    void LateAnswers::Sender::send (std::function<void()> answer) const
    {
        if (box == nullptr)
            return;

        const std::lock_guard<std::mutex> l (box->lock);
        if (box->owner == nullptr)
            return;

        box->waiting.push_back (std::move (answer));
        box->owner->triggerAsyncUpdate();
    }

    void LateAnswers::handleAsyncUpdate()
    {
        std::vector<std::function<void()>> answers;
        {
            const std::lock_guard<std::mutex> l (box->lock);
            answers.swap (box->waiting);
        }

        // Run outside the lock: an answer that sends again locks the same non-recursive mutex and
        // would otherwise deadlock.
        for (auto& answer : answers)
            answer();
    }
}
