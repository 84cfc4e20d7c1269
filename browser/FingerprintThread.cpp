#include "browser/FingerprintThread.h"

#include "browser/BankWalker.h"
#include "browser/BankWatcher.h"
#include "presets/BankFolders.h"

#include <juce_events/juce_events.h>

namespace vorn
{
    FingerprintThread::FingerprintThread()
        : juce::Thread ("Vorn preset bank poll")
    {
    }

    FingerprintThread::~FingerprintThread()
    {
        // The owner stops the thread first; this only guards against an owner that forgot.
        stopThread (BankWatcher::stopTimeoutMs);
    }

    void FingerprintThread::prepare (juce::WeakReference<BankWatcher> newOwner,
                                     std::shared_ptr<const BankIndex> newPrevious, PassTag newTag)
    {
        jassert (! isThreadRunning());
        owner = std::move (newOwner);
        previous = std::move (newPrevious);
        tag = newTag;
    }

    BankWatcher* FingerprintThread::getOwner() const
    {
        return owner.get();
    }

    void FingerprintThread::run()
    {
        // Copies: the message thread may prepare the next pass as soon as this one has ended.
        const auto target = owner;
        const auto base = std::move (previous);
        const auto passTag = tag;

        // Freed here, off the message thread: the index the pass before this one started from.
        retired.reset();

        readsInPass.store (0);

        const auto root = PresetStore::bankRoot();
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
        juce::MessageManager::callAsync ([target, fingerprint, delivered, passTag]
                                         {
                                             if (auto* watcher = target.get())
                                                 watcher->onPollResult (fingerprint, delivered, passTag);
                                         });
    }
}
