#include "presets/FingerprintThread.h"

#include "presets/BankWalker.h"
#include "platform/LingerCount.h"
#include "platform/RegisteredThread.h"
#include "platform/ThreadRegistry.h"
#include "presets/BankFolders.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace vorn
{
    namespace
    {
        std::atomic<int> passesPostedInProcess { 0 };

        /** The threads that letRunOut took over. */
        LingerCount& lingering()
        {
            return LingerCount::forKind<FingerprintThread>();
        }
    }

    /** The passes as the ThreadRegistry sees them. A pass has ended for good once JUCE's
        thread has left run() and the system no longer runs it: JUCE's threads are detached, and
        a few instructions of this module still run after isThreadRunning turns false. */
    struct FingerprintThread::Presence : public ThreadRegistry::Member
    {
        std::mutex lock;
        FingerprintThread* thread = nullptr;    // null once it is gone
        std::atomic<int> threadId { 0 };        // the system's id of the latest pass

        void requestStop() override
        {
            const std::lock_guard<std::mutex> l (lock);
            if (thread != nullptr)
            {
                thread->signalThreadShouldExit();
                thread->notify();
            }
        }

        bool hasEnded() override
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                if (thread != nullptr && thread->isThreadRunning())
                    return false;
            }
            return ThreadRegistry::hasThreadLeft (threadId.load());
        }
    };

    FingerprintThread::FingerprintThread()
        : juce::Thread ("Vorn bank poll"),   // the system takes 15 characters at most
          presence (std::make_shared<Presence>())
    {
        presence->thread = this;
        ThreadRegistry::add (presence);
    }

    FingerprintThread::~FingerprintThread()
    {
        // Its owners let it go only once it has ended (the watcher after its wait, letRunOut
        // after the end of the pass); this never kills it either.
        jassert (! isThreadRunning());
        signalThreadShouldExit();
        waitForThreadToExit (-1);

        const std::lock_guard<std::mutex> l (presence->lock);
        presence->thread = nullptr;
    }

    void FingerprintThread::prepare (juce::WeakReference<Receiver> newOwner,
                                     std::shared_ptr<const BankIndex> newPrevious, PassTag newTag)
    {
        jassert (! isThreadRunning());
        runEnded.reset();
        owner = std::move (newOwner);
        previous = std::move (newPrevious);
        tag = newTag;
        listingOnly = false;

        const std::lock_guard<std::mutex> l (listingLock);
        outwaited = false;
    }

    void FingerprintThread::prepareListing (juce::WeakReference<Receiver> newOwner, PassTag newTag, bool posted)
    {
        prepare (std::move (newOwner), nullptr, newTag);
        listingOnly = true;

        const std::lock_guard<std::mutex> l (listingLock);
        listing.reset();
        listingAbandoned = posted;
        listingReady.reset();
    }

    std::shared_ptr<const BankIndex> FingerprintThread::awaitListing (int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        listingReady.wait (timeoutMs);

        std::shared_ptr<const BankIndex> taken;
        {
            const std::lock_guard<std::mutex> l (listingLock);
            if (listing == nullptr)
            {
                listingAbandoned = true;
                outwaited = true;
                return nullptr;
            }
            taken = std::move (listing);
        }

        // Handed over as the last thing the pass does: the thread is leaving, and the next pass
        // may start only once it is gone.
        const auto spent = (int) (juce::Time::getMillisecondCounter() - start);
        waitForThreadToExit (juce::jmax (0, timeoutMs - spent));
        return taken;
    }

    bool FingerprintThread::isRunningOutwaited() const
    {
        const std::lock_guard<std::mutex> l (listingLock);
        return outwaited && isThreadRunning();
    }

    void FingerprintThread::noteOutwaited()
    {
        const std::lock_guard<std::mutex> l (listingLock);
        outwaited = true;
    }

    FingerprintThread::Receiver* FingerprintThread::getOwner() const
    {
        return owner.get();
    }

    void FingerprintThread::run()
    {
        // Whichever way the pass ends.
        struct SignalAtEnd
        {
            juce::WaitableEvent& event;
            ~SignalAtEnd() { event.signal(); }
        } signalAtEnd { runEnded };

        presence->threadId.store (ThreadRegistry::currentThreadId());

        // Copies: the message thread may prepare the next pass as soon as this one has ended.
        const auto target = owner;
        const auto base = std::move (previous);
        const auto passTag = tag;

        // Freed here, off the message thread: the index the pass before this one started from.
        retired.reset();

        readsInPass.store (0);

        const auto root = PresetStore::bankRoot();

        if (listingOnly)
        {
            auto walked = std::make_shared<BankIndex>();
            if (! BankWalker::listBank (root, this, *walked))
                walked.reset();   // the root is no folder: answered all the same, with nothing
            if (threadShouldExit())
                return;

            {
                const std::lock_guard<std::mutex> l (listingLock);
                if (! listingAbandoned)
                {
                    listing = std::move (walked);
                    listingReady.signal();
                    return;
                }
            }

            std::shared_ptr<const BankIndex> delivered = std::move (walked);
            juce::MessageManager::callAsync ([target, delivered, passTag]
                                             {
                                                 if (auto* watcher = target.get())
                                                     watcher->onListingResult (delivered, passTag);
                                             });
            return;
        }

        auto fresh = std::make_shared<BankIndex>();
        const bool built = BankWalker::buildIndex (root, this, fresh.get(), base.get(), &readsInPass);

        if (threadShouldExit())
            return;

        std::shared_ptr<const BankIndex> delivered;
        juce::uint64 fingerprint = 0;
        if (built)
        {
            fingerprint = fresh->fingerprint;
            delivered = std::move (fresh);
        }

        // The base stays with this thread, so that the watcher's release of it when the new
        // index arrives is not the last one.
        retired = base;

        passesPosted.fetch_add (1);
        passesPostedInProcess.fetch_add (1);
        juce::MessageManager::callAsync ([target, fingerprint, delivered, passTag]
                                         {
                                             if (auto* watcher = target.get())
                                                 watcher->onPollResult (fingerprint, delivered, passTag);
                                         });
    }

    int FingerprintThread::getPassesPostedInProcess() noexcept
    {
        return passesPostedInProcess.load();
    }

    void FingerprintThread::letRunOut (std::shared_ptr<FingerprintThread> thread)
    {
        if (thread == nullptr)
            return;

        thread->signalThreadShouldExit();
        thread->notify();

        lingering().add (1);

        // The joiner waits without polling for the pass to end, then for the thread to leave
        // JUCE's entry point (a few instructions), and only then frees it. It ends with the
        // pass: the registry's stop request reaches the pass itself.
        auto joiner = [thread]() mutable
        {
            thread->runEnded.wait (-1);
            thread->waitForThreadToExit (-1);
            thread.reset();
            lingering().add (-1);
        };

        // Without a joiner the thread is kept for good: still never killed.
        if (RegisteredThread::start ("Vorn poll end", joiner) == nullptr)
            new std::shared_ptr<FingerprintThread> (std::move (thread));
    }

    int FingerprintThread::getLingering()
    {
        return lingering().get();
    }

    bool FingerprintThread::waitUntilNoneLinger (int timeoutMs)
    {
        return lingering().waitUntilNone (timeoutMs);
    }
}
