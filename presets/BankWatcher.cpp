#include "presets/BankWatcher.h"
#include "presets/BankWalker.h"

namespace vorn
{
    const juce::String BankWatcher::bankChangedText { "The bank changed on disk; the list has been re-read." };
    const juce::String BankWatcher::stillReadingText { "Still reading the bank; its folders will show as soon as it answers." };

    BankWatcher::BankWatcher (Client& c)
        : client (c), pollThread (std::make_shared<FingerprintThread>())
    {
    }

    BankWatcher::~BankWatcher()
    {
        letPollingGo();
    }

    void BankWatcher::markGone (const juce::File& preset)
    {
        goneSet.insert (preset.getFullPathName());
        ++hideGeneration;
    }

    void BankWatcher::excludeFolder (const juce::File& folder)
    {
        auto prefix = folder.getFullPathName();
        if (! prefix.endsWithChar (juce::File::getSeparatorChar()))
            prefix << juce::File::getSeparatorChar();
        excludedPrefixes.add (prefix);
        ++hideGeneration;
    }

    bool BankWatcher::isHidden (const juce::String& path) const
    {
        if (goneSet.find (path) != goneSet.end())
            return true;

        for (const auto& prefix : excludedPrefixes)
            if (path.startsWith (prefix))
                return true;

        return false;
    }

    bool BankWatcher::diskMatchesLists()
    {
        if (! client.isBrowserShowing())
            return false;

        // The walk runs on the poll thread with its bound: a hung folder never holds the
        // message thread. Without an answer the disk is taken as unchanged, so that the
        // browser's own rewrite that follows is never reported as a change made outside.
        const auto listing = listBank();
        return listing == nullptr || listing->fingerprint == storedFingerprint;
    }

    void BankWatcher::noteOwnChange (bool diskMatchedBefore)
    {
        if (! diskMatchedBefore)
            return;

        passesBeforeOwnChange = passesStarted;
        if (const auto listing = listBank())
        {
            storedFingerprint = listing->fingerprint;
            adoptNextFingerprint = false;
        }
        else
        {
            // The next pass brings the fingerprint with the rewrite in it.
            adoptNextFingerprint = true;
        }
    }

    void BankWatcher::requestListing()
    {
        if (! isListingPending())
        {
            listingAskedMs = juce::Time::getMillisecondCounter();
            listingLateTold = false;
        }

        listingWanted = true;
        startWantedListing();
    }

    bool BankWatcher::startWantedListing()
    {
        // A result is posted as the thread's last act, so it may still be leaving; the next
        // tick tries again rather than waiting for it here.
        if (! listingWanted || pollThread->isThreadRunning())
            return false;

        pollThread->prepareListing (juce::WeakReference<Receiver> (this), { hideGeneration, listsEpoch, 0, walksStarted + 1 }, true);
        if (! pollThread->startThread())
            return false;

        listingWanted = false;
        listingOnItsWay = ++walksStarted;
        return true;
    }

    bool BankWatcher::takeWalk (std::shared_ptr<const BankIndex> walk, int number)
    {
        // Results come in the order their walks started, except one that a caller waited for
        // (listBank), which may overtake one still posted.
        if (walk == nullptr || number < lastWalkNumber)
            return false;

        lastWalk = std::move (walk);
        lastWalkNumber = number;
        return true;
    }

    void BankWatcher::listingStopped()
    {
        // A listing asked to exit posts nothing: the one that was wanted is started again.
        if (listingOnItsWay != 0)
        {
            listingOnItsWay = 0;
            listingWanted = true;
        }
    }

    void BankWatcher::tick()
    {
        startWantedListing();

        if (isListingPending() && ! listingLateTold
            && juce::Time::getMillisecondCounter() - listingAskedMs > (juce::uint32) listingWaitMs)
        {
            listingLateTold = true;
            if (client.isBrowserShowing())
                client.setStatus (stillReadingText);
        }

        if (++ticks < ticksPerPass)
            return;
        ticks = 0;

        client.favouritesTick();

        if (! client.isSavePanelShowing())
            startPass();
    }

    bool BankWatcher::startPass()
    {
        if (pollThread->isThreadRunning())
            return false;

        // The reference is made here, on the message thread, never by the thread itself.
        pollThread->prepare (juce::WeakReference<Receiver> (this), index,
                             { hideGeneration, listsEpoch, passesStarted + 1, walksStarted + 1 });
        if (! pollThread->startThread())
            return false;

        ++passesStarted;
        ++walksStarted;
        return true;
    }

    void BankWatcher::onPollResult (juce::uint64 fingerprint, std::shared_ptr<const BankIndex> delivered,
                                    FingerprintThread::PassTag tag)
    {
        lastPassReceived = tag.serial;
        const int generation = tag.generation;
        const bool indexed = delivered != nullptr;

        if (indexed)
        {
            index = std::move (delivered);
            takeWalk (index, tag.walk);

            // The pass started after the last removal, so its walk saw the disk without the
            // removed paths: nothing needs hiding any more.
            if (generation == hideGeneration)
            {
                goneSet.clear();
                excludedPrefixes.clear();
            }

            if (client.isBrowserShowing())
                client.bankIndexReplaced();
        }

        // A pass that started before the browser's own last rewrite may have walked the bank
        // before or during it: its fingerprint tells nothing about other programs.
        const bool olderThanOwnChange = tag.serial <= passesBeforeOwnChange;

        if (adoptNextFingerprint && ! olderThanOwnChange)
        {
            storedFingerprint = fingerprint;
            adoptNextFingerprint = false;
        }
        else if (isListingPending())
        {
            // The lists are re-read from the listing that was asked for, which comes after this
            // pass: whatever it found shows then.
            startWantedListing();
        }
        else if (client.isBrowserShowing() && ! olderThanOwnChange && fingerprint != storedFingerprint
                 && ! client.isSavePanelShowing())
        {
            storedFingerprint = fingerprint;

            // A pass that started after the lists were last re-read has seen the disk later
            // than they did: its walk stands in for another one here. One that started earlier
            // may predate the browser's own changes, so the lists are read from the disk.
            if (const auto pass = index; indexed && tag.listsEpoch == listsEpoch)
                client.rebuildListsFromPass (*pass);
            else
                client.rebuildLists();
            client.setStatus (bankChangedText);
        }
    }

    std::shared_ptr<const BankIndex> BankWatcher::listBank (int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();

        // A pass or a listing that was waited for in vain is blocked in the file system:
        // waiting again would only freeze the caller once more.
        if (pollThread->isRunningOutwaited())
            return nullptr;

        if (pollThread->isThreadRunning() && ! pollThread->waitForThreadToExit (timeoutMs))
        {
            pollThread->noteOutwaited();
            return nullptr;
        }

        pollThread->prepareListing (juce::WeakReference<Receiver> (this), { hideGeneration, listsEpoch, 0, walksStarted + 1 });
        if (! pollThread->startThread())
            return nullptr;

        const int number = ++walksStarted;
        const auto spent = (int) (juce::Time::getMillisecondCounter() - start);
        auto listing = pollThread->awaitListing (juce::jmax (0, timeoutMs - spent));
        takeWalk (listing, number);
        return listing;
    }

    std::shared_ptr<const BankIndex> BankWatcher::walkForLists (int timeoutMs)
    {
        if (lastWalk != nullptr)
            return lastWalk;

        return listBank (timeoutMs);
    }

    void BankWatcher::onListingResult (std::shared_ptr<const BankIndex> listing, FingerprintThread::PassTag tag)
    {
        // Only the listing that was started for the latest request answers it: one that was
        // already walking when the request came (or a late one that listBank gave up on) may
        // have read the bank before the change that asked for it.
        const bool answers = listingOnItsWay != 0 && tag.walk == listingOnItsWay;
        if (answers)
            listingOnItsWay = 0;

        // A listing that listBank waited for may have overtaken this one: the lists then take
        // that newer walk.
        const bool newest = takeWalk (listing, tag.walk);
        startWantedListing();

        if (listing != nullptr && (newest || answers) && ! isListingPending() && ! client.isSavePanelShowing())
            client.rebuildListsFromPass (*lastWalk);
    }

    void BankWatcher::letPollingGo()
    {
        pollThread->signalThreadShouldExit();
        pollThread->notify();
        listingStopped();
        if (! pollThread->isThreadRunning())
            return;

        // Not even a short wait: a pass notices the request before its next entry or read, and
        // one that cannot (blocked on a hung mount) would hold the caller for as long as the
        // mount hangs. It holds nothing of the watcher: a weak reference and its own copies.
        FingerprintThread::letRunOut (std::move (pollThread));
        pollThread = std::make_shared<FingerprintThread>();
    }
}
