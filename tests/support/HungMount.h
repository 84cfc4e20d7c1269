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

    A mount may also answer every lookup and listing and hang only where the disk is written
    (Hangs::writes: every new file or folder, rename, move to the Trash and flush the platform
    layer makes there), or only where it flushes (Hangs::flushes: a slow disk, whose every
    fsync takes longer than the bound).

    insideNow tells whether some thread is held at this moment: a message-thread call that
    returned while one still is did not wait for the folder.

    While it exists, the bound of the writes that the code under test waits for is the real one
    (DiskWorker::defaultWaitMs), whatever the fixture set.

    A thread that was left to end by itself (a polling thread let go when its editor closed)
    may still be leaving the hook after the folder is destroyed: what the hook touches is shared
    with it, never the folder object. */
class HungMount
{
public:
    static constexpr int holdMs = 20000;

    enum class Hangs
    {
        lookups,    // listings, attribute queries and reads
        writes,     // changes and flushes; lookups answer
        flushes     // flushes only (a slow disk)
    };

    explicit HungMount (const juce::File& folder, Hangs what = Hangs::lookups)
        : state (std::make_shared<State> (folder.getFullPathName())),
          writeWaitBefore (vorn::DiskWorker::writeWaitMs())
    {
        vorn::DiskWorker::setWriteWaitForTesting (vorn::DiskWorker::defaultWaitMs);

        if (what == Hangs::lookups)
            vorn::Platform::setQueryHook ([s = state] (const juce::File& target) { s->hold (target); });
        else
            vorn::Platform::setChangeHook ([s = state, what] (const juce::File& target, vorn::Platform::Change change)
            {
                if (what == Hangs::writes || change == vorn::Platform::Change::flush)
                    s->hold (target);
            });
    }

    /** Releases the folder and waits until every thread it held has left the hook and ended
        its call, before the hook is removed. */
    ~HungMount()
    {
        release();
        vorn::DiskWorker::waitUntilNoneLinger (holdMs);
        vorn::Platform::setQueryHook ({});
        vorn::Platform::setChangeHook ({});
        vorn::DiskWorker::setWriteWaitForTesting (writeWaitBefore);
    }

    void arm() { state->armed.store (true); }

    void release()
    {
        state->armed.store (false);
        state->released.signal();
    }

    int insideNow() const { return state->inside.load(); }
    int enteredSoFar() const { return state->entered.load(); }

    /** Calls into the folder that the message thread made while it was armed. */
    int askedOnMessageThread() const { return state->onMessageThread.load(); }

    /** Waits until some thread is held in the folder; false after timeoutMs. */
    bool waitUntilEntered (int timeoutMs = holdMs) const
    {
        return state->firstEntered.wait (timeoutMs);
    }

private:
    struct State
    {
        explicit State (const juce::String& p) : path (p) {}

        void hold (const juce::File& target)
        {
            const auto p = target.getFullPathName();
            if (! armed.load() || ! (p == path || p.startsWith (path + "/")))
                return;

            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                ++onMessageThread;
                return;
            }

            // Inside first: a thread counted as entered is already counted as held, so a
            // test that saw it enter never finds nobody inside before the release.
            ++inside;
            ++entered;
            firstEntered.signal();
            released.wait (holdMs);
            --inside;
        }

        const juce::String path;
        std::atomic<bool> armed { false };
        std::atomic<int> entered { 0 };
        std::atomic<int> inside { 0 };
        std::atomic<int> onMessageThread { 0 };
        juce::WaitableEvent released { true };
        juce::WaitableEvent firstEntered { true };
    };

    std::shared_ptr<State> state;
    const int writeWaitBefore;
};
