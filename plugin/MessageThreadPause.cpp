#include "plugin/MessageThreadPause.h"

namespace vorn
{
    MessageThreadPause::MessageThreadPause (int timeoutMs)
    {
        // A thread that holds a juce::MessageManagerLock (JUCE's VST3 wrapper releases the
        // processor under one) has the message thread paused already: a message posted now
        // would only run once this thread lets go.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        {
            held = true;
            return;
        }

        // The message that pauses the message thread owns its share of the state, so it may
        // run (and return at once) long after this object has given up and gone.
        shared = std::make_shared<Shared>();
        const bool posted = juce::MessageManager::callAsync ([s = shared]
        {
            if (s->abandoned.load())
                return;

            s->paused.signal();
            s->released.wait (-1);
        });

        if (posted && shared->paused.wait (timeoutMs))
        {
            held = true;
            return;
        }

        shared->abandoned.store (true);
    }

    MessageThreadPause::~MessageThreadPause()
    {
        // Also when it gave up: the message may have begun to wait just after that.
        if (shared != nullptr)
            shared->released.signal();
    }
}
