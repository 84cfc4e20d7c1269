#pragma once

#include "browser/BankIndex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vorn
{
    class BankWatcher;

    /** The preset bank's polling thread: each start runs one pass that walks the bank, builds
        a fresh BankIndex (reusing the unchanged entries of the previous one) and posts it with
        the bank's fingerprint to its BankWatcher on the message thread.

        It never needs to be killed: it looks for the exit request before every directory entry
        and every preset read, and no single read can take long (files that are not regular
        or exceed the preset size limit are never opened). A pass that is asked to exit posts
        nothing.

        The reference to the watcher that carries the result is made on the message thread
        when the pass is started; the thread only copies it. (Making a weak reference creates
        its shared master on first use, without a lock, so the thread must never be the one to
        do it.) */
    class FingerprintThread : public juce::Thread
    {
    public:
        /** What the watcher knew when it started a pass; the result comes back with it. */
        struct PassTag
        {
            int generation = 0;   // the watcher's hiding generation
            int listsEpoch = 0;   // how often the browser's lists had been re-read
            int serial = 0;       // the pass's number, counting from 1
        };

        FingerprintThread();
        ~FingerprintThread() override;

        /** Message thread, while no pass runs: what the next pass starts from. previous is the
            index the watcher holds (may be null). */
        void prepare (juce::WeakReference<BankWatcher> owner, std::shared_ptr<const BankIndex> previous, PassTag tag);

        /** One pass. */
        void run() override;

        /** The watcher that the next or running pass reports to (message thread). */
        BankWatcher* getOwner() const;

        /** Preset files read so far by the running or last pass. */
        int getReadsInPass() const noexcept { return readsInPass.load(); }

        /** Passes that posted a result since construction. */
        int getPassesPosted() const noexcept { return passesPosted.load(); }

    private:
        juce::WeakReference<BankWatcher> owner;
        std::shared_ptr<const BankIndex> previous;
        PassTag tag;

        // The index the last pass started from, kept by this thread alone until the next pass
        // begins: the watcher lets go of it when the new one arrives, and a bank's index is
        // large enough that freeing it would be a step of its own on the message thread.
        std::shared_ptr<const BankIndex> retired;

        std::atomic<int> readsInPass { 0 };
        std::atomic<int> passesPosted { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingerprintThread)
    };
}
