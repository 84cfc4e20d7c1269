#pragma once

#include "presets/BankIndex.h"
#include "presets/FingerprintThread.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_set>

namespace vorn
{
    /** The browser's side of the bank index and its polling thread, on the message thread: it
        holds the current index, starts the passes, takes their results, tells the browser when
        the bank changed on disk, and hides the paths that the browser itself has just removed
        until a pass that started after the removal has seen the disk.

        The browser owns one, implements its Client and drives it:
        - when it opens, and after a bank step: startPass(); while it shows, its 250 ms timer;
        - on every tick of that timer, after its own hint and status work: tick();
        - after moving a preset or a folder away: markGone() or excludeFolder();
        - in its Search: getIndex() and isHidden() (BankSearch takes both);
        - in its rebuildLists: before the first walk, listBank() for the folders and the
          fingerprint (a bounded wait for the polling thread), then setStoredFingerprint with
          that fingerprint; afterwards the last walk at once and requestListing(), whose
          listing re-reads the lists when it comes (rebuildListsFromPass);
        - for a bank step and an opening: getLastWalk() or walkForLists() for what the
          last walk knows (without waiting for the disk), then listsBuiltFrom that walk.
        Destroying the watcher (the editor closing) lets the thread go without waiting for
        it (letPollingGo): a pass that is still running ends before its next entry or read
        without posting anything, and a result already posted is dropped. The thread is never
        killed: one blocked in the system (in a read on a hung network mount, say) is left to
        end by itself (FingerprintThread::letRunOut).

        Message thread only. */
    class BankWatcher : public FingerprintThread::Receiver
    {
    public:
        /** What the browser does when the bank changes. Called on the message thread, from
            onPollResult and tick only, never from a destructor. */
        class Client
        {
        public:
            virtual ~Client() = default;

            /** The browser is visible. */
            virtual bool isBrowserShowing() = 0;

            /** A save panel is open: no pass starts and the lists are not re-read under it. */
            virtual bool isSavePanelShowing() = 0;

            /** A new index was installed while the browser shows. In the Search view with no
                save panel: remember the selected row's path, run the search again, update the
                list and select every row whose path equals the remembered one ignoring case.
                Then repaint the browser. */
            virtual void bankIndexReplaced() = 0;

            /** The bank changed on disk: re-read folders, favourites and the view
                (rebuildLists, which ends by storing a fresh fingerprint with
                setStoredFingerprint). setStatus with bankChangedText follows at once. */
            virtual void rebuildLists() = 0;

            /** The same, when the pass that found the change started after the lists were
                last re-read: its walk is then newer than the lists, so its fingerprint (already
                stored) and its folders may stand in for walking the bank again. */
            virtual void rebuildListsFromPass (const BankIndex& pass)
            {
                juce::ignoreUnused (pass);
                rebuildLists();
            }

            /** Shows a line in the browser's status strip. */
            virtual void setStatus (const juce::String& message) = 0;

            /** Every sixth tick (1.5 s), just before a pass may start: in the Favorites view,
                unless a save panel shows, reload the favourites and refill the view when they
                differ from the ones shown (stars set in another instance). */
            virtual void favouritesTick() = 0;
        };

        /** What the status strip says after a pass found the bank changed. */
        static const juce::String bankChangedText;

        /** What the status strip says when the bank's folders could not be listed in time. */
        static const juce::String stillReadingText;

        /** Ticks of the browser's 250 ms timer from one pass to the next. */
        static constexpr int ticksPerPass = 6;

        /** How long listBank waits for the polling thread: a sound bank of any size is listed
            well within it; a folder on a hung mount never is. */
        static constexpr int listingWaitMs = 250;

        explicit BankWatcher (Client& client);

        /** Lets the polling thread go (letPollingGo). */
        ~BankWatcher() override;

        /** The latest index; null until the first pass returns. */
        std::shared_ptr<const BankIndex> getIndex() const { return index; }

        /** The bank's fingerprint and folders, listed now by the polling thread (the message
            thread never walks the bank itself: a folder on a hung mount would freeze it). Waits
            up to timeoutMs in all, for a pass that is running and then for the listing. Null
            when the answer did not come in time: the listing then arrives later by itself
            (onListingResult), and while it is blocked no other pass starts. */
        std::shared_ptr<const BankIndex> listBank (int timeoutMs = listingWaitMs);

        /** A fresh listing of the bank for lists that were just built from the last walk,
            without waiting for it: it starts now, or as soon as the running pass or listing
            ends, and comes as rebuildListsFromPass (unless a save panel shows then). Until it
            has come, no pass reports the bank as changed: the lists are about to be re-read
            anyway, and the browser's own change that asked for it is no outside change. When
            it has not come within listingWaitMs (a folder on a hung mount), the browser is told
            so once, with stillReadingText. */
        void requestListing();

        /** A listing asked for with requestListing has not come yet. */
        bool isListingPending() const noexcept { return listingWanted || listingOnItsWay != 0; }

        /** The latest walk that listed the bank's folders (a pass's index, or a listing); null
            before the first. */
        std::shared_ptr<const BankIndex> getLastWalk() const { return lastWalk; }

        /** The walk that a bank step or an opening lists the bank from: the latest one, without
            waiting for a pass that runs (what other programs changed shows once a pass brings
            it); before the first walk, one listed now and waited for with the bound (listBank).
            Null when none came in time. */
        std::shared_ptr<const BankIndex> walkForLists (int timeoutMs = listingWaitMs);

        /** The browser's lists were just built from walk, without asking the disk: its
            fingerprint becomes the stored one, so that the next pass that finds the bank
            changed re-reads them. */
        void listsBuiltFrom (const BankIndex& walk) noexcept { storedFingerprint = walk.fingerprint; }

        /** The fingerprint the browser's lists were last built against; 0 at first. Storing
            one also notes that the lists were re-read. */
        juce::uint64 getStoredFingerprint() const noexcept { return storedFingerprint; }
        void setStoredFingerprint (juce::uint64 fingerprint) noexcept
        {
            storedFingerprint = fingerprint;
            noteListsReRead();
        }

        /** The browser re-read its lists: a pass started before cannot stand in for them. */
        void noteListsReRead() noexcept { ++listsEpoch; }

        /** Just before the browser rewrites a preset itself without re-reading its lists (a tag,
            the description): true when the browser shows and the bank on disk is still the one
            its lists were built against. Lists the bank on the poll thread (listBank); true
            when no answer came in time. */
        bool diskMatchesLists();

        /** Just after that rewrite, with what diskMatchesLists said before it: the bank's new
            fingerprint becomes the stored one, so the browser's own change is never reported as
            one made outside, not even by a pass that was walking while it was written (such a
            pass is not compared; the next one is). When the disk had already changed before
            the rewrite, nothing is stored, and the next pass reports that change. */
        void noteOwnChange (bool diskMatchedBefore);

        /** After the browser moved a preset away: hides its path. */
        void markGone (const juce::File& preset);

        /** After the browser moved a folder away: hides everything below it. */
        void excludeFolder (const juce::File& folder);

        /** True for a path that the browser removed (exact text) or that lies in a folder it
            removed, until a pass started after the last removal returns. */
        bool isHidden (const juce::String& path) const;

        /** Raised by every markGone and excludeFolder. */
        int getHideGeneration() const noexcept { return hideGeneration; }

        /** The polling part of the 250 ms tick: a requested listing that could not start yet
            starts; every ticksPerPass ticks, the client's favourites tick, then a new pass
            unless one is running or a save panel shows. */
        void tick();

        /** Starts a pass unless one is running; true when it started. */
        bool startPass();

        bool isPassRunning() const { return pollThread->isThreadRunning(); }

        /** Receives a pass: its fingerprint (0 when the root was not a folder) and its index
            (null then), with what the watcher knew at its start. */
        void onPollResult (juce::uint64 fingerprint, std::shared_ptr<const BankIndex> delivered,
                           FingerprintThread::PassTag tag) override;

        /** Receives a listing that came after listBank had stopped waiting for it: the lists are
            re-read from it (rebuildListsFromPass), unless a save panel shows. */
        void onListingResult (std::shared_ptr<const BankIndex> listing, FingerprintThread::PassTag tag) override;

        /** Passes started since construction; each one's serial is this count at its start. */
        int getPassesStarted() const noexcept { return passesStarted; }

        /** The serial of the last pass whose result arrived; 0 before the first. */
        int getLastPassReceived() const noexcept { return lastPassReceived; }

        /** Asks a running pass to exit and lets it go at once, for the editor's close: the
            message thread never waits, and a pass blocked in the system (a folder on a hung
            mount) is handed to FingerprintThread::letRunOut, where it ends by itself once the
            system answers, holding nothing of the watcher. Afterwards no pass runs for this
            watcher and nothing it posted reaches it. */
        void letPollingGo();

        /** The thread of the running or next pass. */
        const FingerprintThread& getPollThread() const noexcept { return *pollThread; }

    private:
        Client& client;
        std::shared_ptr<FingerprintThread> pollThread;

        std::shared_ptr<const BankIndex> index;
        std::shared_ptr<const BankIndex> lastWalk;
        juce::uint64 storedFingerprint = 0;
        std::unordered_set<juce::String> goneSet;
        juce::StringArray excludedPrefixes;
        int hideGeneration = 0;
        int ticks = 0;
        int listsEpoch = 0;
        int passesStarted = 0;
        int lastPassReceived = 0;
        int passesBeforeOwnChange = 0;

        // The browser's own rewrite was not followed by a listing in time: the next pass's
        // fingerprint is stored instead of compared.
        bool adoptNextFingerprint = false;

        // requestListing: wanted while the polling thread was busy; the walk number of the one
        // started and not come yet (0: none); since when one has been pending, and whether the
        // browser was told it is late.
        bool listingWanted = false;
        int listingOnItsWay = 0;
        juce::uint32 listingAskedMs = 0;
        bool listingLateTold = false;

        // Walks started (passes and listings), and the number of the one lastWalk came from.
        int walksStarted = 0;
        int lastWalkNumber = 0;

        /** Starts the wanted listing if the polling thread is free; true when it started. */
        bool startWantedListing();

        /** walk, numbered number, becomes the last walk unless a later one already has; true
            when it did. */
        bool takeWalk (std::shared_ptr<const BankIndex> walk, int number);

        /** The polling thread was asked to exit: a listing on its way never comes. */
        void listingStopped();

        JUCE_DECLARE_WEAK_REFERENCEABLE (BankWatcher)
        JUCE_DECLARE_NON_COPYABLE (BankWatcher)
    };
}
