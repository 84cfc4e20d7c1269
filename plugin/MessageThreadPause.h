#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vorn
{
    /** Holds the message thread between two of its messages while this object lives, like
        juce::MessageManagerLock, but waits for that at most timeoutMs: a host may destroy an
        instance on a thread that its message thread is waiting for, and then the message thread
        never comes. On the message thread itself, on a thread that holds a
        juce::MessageManagerLock, or without a message thread, it holds at once. */
    class MessageThreadPause
    {
    public:
        explicit MessageThreadPause (int timeoutMs);
        ~MessageThreadPause();

        /** True when the message thread runs nothing else while this object lives. */
        bool holds() const noexcept { return held; }

        MessageThreadPause (const MessageThreadPause&) = delete;
        MessageThreadPause& operator= (const MessageThreadPause&) = delete;

    private:
        struct Shared
        {
            juce::WaitableEvent paused, released;
            std::atomic<bool> abandoned { false };
        };

        std::shared_ptr<Shared> shared;
        bool held = false;
    };
}
