#pragma once

#include "presets/BankIndex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vorn
{
    /** The preset bank's polling thread: each start runs one pass that walks the bank, builds
        a fresh BankIndex (reusing the unchanged entries of the previous one) and posts it with
        the bank's fingerprint to its BankWatcher on the message thread.

        It is never killed: it looks for the exit request before every directory entry and
        every preset read, and no single read of a sound disk can take long (files that are not
        regular or exceed the preset size limit are never opened). A pass that is asked to exit
        posts nothing. A pass blocked in the system (a read on a hung network or FUSE mount)
        that does not end in time is handed to letRunOut: killed, it could leave a heap or file
        lock held inside the host.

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
            int walk = 0;         // the number of the walk among all the watcher started, passes and listings
        };

        /** Where a pass's result goes, on the message thread: the watcher that started it. A
            result posted after it is gone is dropped. */
        class Receiver
        {
        public:
            virtual ~Receiver() = default;

            /** A pass's fingerprint (0 when the root was not a folder) and index (null then). */
            virtual void onPollResult (juce::uint64 fingerprint, std::shared_ptr<const BankIndex> delivered,
                                       PassTag tag) = 0;

            /** A listing that came after its caller had stopped waiting for it, or that was
                never waited for; null when the root was no folder. Every listing that was not
                asked to exit comes, so that its caller can tell when it has ended. */
            virtual void onListingResult (std::shared_ptr<const BankIndex> listing, PassTag tag) = 0;

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE (Receiver)
        };

        FingerprintThread();
        ~FingerprintThread() override;

        /** Message thread, while no pass runs: what the next pass starts from. previous is the
            index the watcher holds (may be null). */
        void prepare (juce::WeakReference<Receiver> owner, std::shared_ptr<const BankIndex> previous, PassTag tag);

        /** Message thread, while no pass runs: the next pass only lists the bank (its
            fingerprint and folders, BankWalker::listBank) for a caller that waits for it with
            awaitListing instead of taking a posted result, or, with posted, for one that does
            not wait at all: the listing then comes as Receiver::onListingResult. */
        void prepareListing (juce::WeakReference<Receiver> owner, PassTag tag, bool posted = false);

        /** Message thread, after starting a listing pass: waits up to timeoutMs for its result.
            Null when it did not come in time, or when the root is no folder. One that did not
            come in time is posted to the watcher (Receiver::onListingResult) once it ends,
            unless it was asked to exit. */
        std::shared_ptr<const BankIndex> awaitListing (int timeoutMs);

        /** A pass or a listing runs that a caller already waited for in vain (awaitListing, or
            noteOutwaited): it is blocked somewhere in the file system, and waiting for it again
            would only hold the caller once more. */
        bool isRunningOutwaited() const;

        /** Message thread: a wait for the running pass ran out. */
        void noteOutwaited();

        /** One pass. */
        void run() override;

        /** The watcher that the next or running pass reports to (message thread). */
        Receiver* getOwner() const;

        /** Preset files read so far by the running or last pass. */
        int getReadsInPass() const noexcept { return readsInPass.load(); }

        /** Passes that posted a result since construction. */
        int getPassesPosted() const noexcept { return passesPosted.load(); }

        /** Passes of every poll thread in this process that posted a result. */
        static int getPassesPostedInProcess() noexcept;

        //==============================================================================
        /** Takes over a thread that was asked to exit and did not end in time. It keeps running
            with everything it uses (it touches nothing of the watcher that started it) until
            its pass ends by itself; then, on a thread of its own, it is freed. Never killed.
            Both threads belong to the ThreadRegistry: when the last instance goes, they are
            waited for with its bound, or the module stays loaded for them. */
        static void letRunOut (std::shared_ptr<FingerprintThread> thread);

        /** Threads handed to letRunOut that have not been freed yet. */
        static int getLingering();

        /** Waits until every thread handed to letRunOut has been freed; false after timeoutMs. */
        static bool waitUntilNoneLinger (int timeoutMs);

    private:
        juce::WeakReference<Receiver> owner;
        std::shared_ptr<const BankIndex> previous;
        PassTag tag;
        bool listingOnly = false;

        // The hand-over of a listing: the waiting message thread takes it, or, once that has
        // stopped waiting, the pass posts it.
        mutable std::mutex listingLock;
        std::shared_ptr<const BankIndex> listing;
        bool listingAbandoned = false;
        // A caller waited for the running pass or listing in vain (also under listingLock).
        bool outwaited = false;
        juce::WaitableEvent listingReady { true };

        // The index the last pass started from, kept by this thread alone until the next pass
        // begins: the watcher lets go of it when the new one arrives, and a bank's index is
        // large enough that freeing it would be a step of its own on the message thread.
        std::shared_ptr<const BankIndex> retired;

        std::atomic<int> readsInPass { 0 };
        std::atomic<int> passesPosted { 0 };

        // Fires as run() returns, so that a lingering thread can be freed without polling.
        juce::WaitableEvent runEnded { true };

        // Its entry in the ThreadRegistry, which stops the pass when the last instance goes.
        struct Presence;
        std::shared_ptr<Presence> presence;

        // No leak detector: a thread blocked in the system for good is never freed.
        JUCE_DECLARE_NON_COPYABLE (FingerprintThread)
    };
}
