#pragma once

#include "platform/DiskWorker.h"
#include "platform/QueryHook.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** A folder of the bank that stops answering, as one on a hung network or FUSE mount does:
    once armed, every listing, attribute query and read of the platform layer at or below it
    blocks on any other thread until the test releases it (at the latest after holdMs). The
    message thread is never held: its attempts are counted instead (each one would have frozen
    it), so that a test of a call that still asks the folder there fails at once.

    insideNow tells whether some thread is held at this moment: a message-thread call that
    returned while one still is did not wait for the folder.

    A thread that was left to end by itself (a polling thread let go when its editor closed)
    may still be leaving the hook after the folder is destroyed: what the hook touches is shared
    with it, never the folder object. */
class HungMount
{
public:
    static constexpr int holdMs = 20000;

    explicit HungMount (const juce::File& folder) : state (std::make_shared<State> (folder.getFullPathName()))
    {
        vorn::Platform::setQueryHook ([s = state] (const juce::File& target)
        {
            const auto p = target.getFullPathName();
            if (! s->armed.load() || ! (p == s->path || p.startsWith (s->path + "/")))
                return;

            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                ++s->onMessageThread;
                return;
            }

            ++s->entered;
            ++s->inside;
            s->released.wait (holdMs);
            --s->inside;
        });
    }

    /** Releases the folder and waits until every thread it held has left the hook and ended
        its call, before the hook is removed. */
    ~HungMount()
    {
        release();
        vorn::DiskWorker::waitUntilNoneLinger (holdMs);
        vorn::Platform::setQueryHook ({});
    }

    void arm() { state->armed.store (true); }

    void release()
    {
        state->armed.store (false);
        state->released.signal();
    }

    int insideNow() const { return state->inside.load(); }
    int enteredSoFar() const { return state->entered.load(); }

    /** Queries of the folder that the message thread made while it was armed. */
    int askedOnMessageThread() const { return state->onMessageThread.load(); }

private:
    struct State
    {
        explicit State (const juce::String& p) : path (p) {}

        const juce::String path;
        std::atomic<bool> armed { false };
        std::atomic<int> entered { 0 };
        std::atomic<int> inside { 0 };
        std::atomic<int> onMessageThread { 0 };
        juce::WaitableEvent released { true };
    };

    std::shared_ptr<State> state;
};
