#include "plugin/MessageThreadPause.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vorn::MessageThreadPause;

namespace
{
    /** Runs body on a thread of its own while this (the message) thread dispatches messages,
        as a host's UI thread does, until body has returned. */
    template <typename Body>
    void onAnotherThreadWhileDispatching (Body&& body)
    {
        std::atomic<bool> done { false };
        std::thread other ([&]
        {
            body();
            done = true;
        });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        other.join();
    }
}

TEST (MessageThreadPause, OnTheMessageThreadItHoldsAtOnce)
{
    const MessageThreadPause pause (0);
    EXPECT_TRUE (pause.holds());
}

TEST (MessageThreadPause, AnotherThreadPausesADispatchingMessageThread)
{
    bool held = false;
    onAnotherThreadWhileDispatching ([&]
    {
        const MessageThreadPause pause (10000);
        held = pause.holds();
    });
    EXPECT_TRUE (held);
}

TEST (MessageThreadPause, AThreadHoldingTheMessageManagerLockHoldsWithoutPostingAndWaiting)
{
    // JUCE's VST3 wrapper deletes the processor while it holds a MessageManagerLock: the
    // message thread then sits in the lock's own message, so a message posted to pause it
    // runs only after the lock goes. The pause must see that it holds already, or every
    // VST3 instance would wait out the whole bound when it is closed.
    bool held = false;
    onAnotherThreadWhileDispatching ([&]
    {
        const juce::MessageManagerLock lock;
        ASSERT_TRUE (lock.lockWasGained());

        const MessageThreadPause pause (2000);
        held = pause.holds();
    });
    EXPECT_TRUE (held) << "the pause waited for a message thread that this thread holds";
}
