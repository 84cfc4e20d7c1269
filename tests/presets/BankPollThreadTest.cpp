/*
 * Tests the bank watcher's background poll thread under pressure. In one test the test thread
 * changes the bank and takes weak references while passes run. In others the watcher lets go or is
 * destroyed in mid-walk, sometimes while a read hook holds the first preset read blocked. Helpers
 * gate that read until released, count logged kill messages, make one of six bank changes per
 * step, and list the preset files on disk. The tests check time bounds and that no pass result is
 * posted or delivered to the client once the watcher has let go. They also check that a blocked,
 * lingering thread ends by itself and is never killed.
 */
#include "presets/BankWatcher.h"

#include "BankFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace vorn;

using vorn::BankIndex;
using vorn::BankWalker;
using vorn::BankWatcher;
using vorn::FingerprintThread;

using BankPollThread = BankTest;

namespace
{
    using Clock = std::chrono::steady_clock;

    // Elapsed wall time in milliseconds, for the tests' "under one second" bounds.
    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** Waits until the running pass has read at least n presets; false when it ended first. */
    bool waitForReads (const BankWatcher& watcher, int n)
    {
        // The running check comes first, so a pass that ends before reaching n reads gives false
        // rather than true; it spins with yield, not a sleep.
        while (watcher.isPassRunning())
        {
            if (watcher.getPollThread().getReadsInPass() >= n)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    /** Closed until opened, once; waits are bounded. */
    class Gate
    {
    public:
        void open()
        {
            // The flag is set under the lock before notifying, so a waiter that has not yet
            // started waiting still sees it; once open it stays open.
            const std::lock_guard<std::mutex> l (lock);
            isOpen = true;
            opened.notify_all();
        }

        bool waitOpen (int timeoutMs)
        {
            std::unique_lock<std::mutex> l (lock);
            // The predicate form covers spurious wakeups and an open that came before the wait;
            // false only on timeout.
            return opened.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return isOpen; });
        }

    private:
        std::mutex lock;
        std::condition_variable opened;
        bool isOpen = false;
    };

    /** Counts JUCE's note that it killed a thread by force. */
    struct KillLog : juce::Logger
    {
        std::atomic<int> kills { 0 };
        void logMessage (const juce::String& m) override
        {
            // Any message containing "killing", in any case, counts; other messages are dropped,
            // not forwarded.
            if (m.containsIgnoreCase ("killing"))
                ++kills;
        }
    };

    /** A walk that blocks in its first preset read, as a read on a hung network or FUSE mount
        does, until released. Whatever the test does, the thread is released and gone at the end. */
    struct BlockedRead
    {
        Gate entered, released;
        std::atomic<int> reads { 0 };
        KillLog log;

        BlockedRead()
        {
            juce::Logger::setCurrentLogger (&log);
            BankWalker::setReadHook ([this] (const juce::File&)
                                     {
                                         // Every read reaching the hook is counted, but only the
                                         // first (reads was 0) blocks; later reads return at once.
                                         if (reads++ > 0)
                                             return;
                                         entered.open();
                                         // Bounded at 120 s, so the walker thread cannot stay
                                         // blocked for ever even if a test never opens the gate.
                                         released.waitOpen (120000);
                                     });
        }

        ~BlockedRead()
        {
            // Release first so the blocked thread can finish, then wait for lingering threads to
            // end; the hook captures this, so it is cleared only after those threads are gone.
            released.open();
            EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (60000));
            BankWalker::setReadHook ({});
            juce::Logger::setCurrentLogger (nullptr);
        }
    };

    int callsOf (const RecordingClient& c)
    {
        // Every kind of call the client records, summed; zero means nothing reached the client.
        return c.indexReplaced + c.rebuilds + c.favouriteTicks + c.statuses.size();
    }

    /** One change to the bank, as the browser or another program would make it. */
    void changeBank (int round, int step, BankWatcher& watcher)
    {
        const auto root = PresetStore::bankRoot();
        const auto tag = juce::String (round) + "-" + juce::String (step);

        // Twelve steps per round run each of the six cases twice; steps 8 and 10 repeat the
        // deletions of steps 2 and 4 on entries already gone.
        switch (step % 6)
        {
            case 0:
                BankTest::writeBytes (root.getChildFile ("New/Made " + tag + ".VORNPreset"),
                                      BankTest::presetBytes ("made " + tag, { "t" + tag }));
                break;
            case 1:
            {
                // Distinct per round and step: round 2, step 1 gives n = 25, so F001/Preset 00025
                // is renamed to "Renamed 2-1".
                const int n = round * 12 + step;
                const auto from = root.getChildFile ("F00" + juce::String (n % 4) + "/Preset "
                                                     + juce::String (n).paddedLeft ('0', 5) + ".VORNPreset");
                from.moveFileTo (from.getSiblingFile ("Renamed " + tag + ".VORNPreset"));
                break;
            }
            case 2:
            {
                // The file written at step 0 of the same round, also reported to the watcher as
                // gone.
                const auto gone = root.getChildFile ("New/Made " + juce::String (round) + "-0.VORNPreset");
                gone.deleteFile();
                watcher.markGone (gone);
                break;
            }
            case 3:
                root.getChildFile ("Folder " + tag + "/Sub").createDirectory();
                break;
            case 4:
            {
                // The folder created at step 3 of this round, deleted with its Sub folder and
                // excluded from the watcher.
                const auto folder = root.getChildFile ("Folder " + juce::String (round) + "-3");
                folder.deleteRecursively();
                watcher.excludeFolder (folder);
                break;
            }
            default:
                // Steps 5 and 11 rewrite the same preset in place with a new name.
                BankTest::writeBytes (root.getChildFile ("F001/Preset 00005.VORNPreset"),
                                      BankTest::presetBytes ("rewritten " + tag, {}));
                break;
        }
    }

    juce::StringArray presetFilesOnDisk()
    {
        juce::StringArray paths;
        // Recursive, without following symlinks; temp files are skipped, and the sort makes the
        // comparison with the index independent of order.
        for (const auto& f : PresetStore::bankRoot().findChildFiles (juce::File::findFiles, true, "*.VORNPreset",
                                                                      juce::File::FollowSymlinks::no))
            if (! PresetStore::isTempFileName (f.getFileNameWithoutExtension()))
                paths.add (f.getFullPathName());
        paths.sort (false);
        return paths;
    }
}

TEST_F (BankPollThread, PassesRunWhileTheMessageThreadChangesTheBank)
{
    writeBank (400, 4);
    RecordingClient client;
    BankWatcher watcher (client);
    client.watcher = &watcher;

    for (int round = 0; round < 30; ++round)
    {
        ASSERT_TRUE (watcher.startPass());

        // References to the watcher are made on this thread while the pass runs, as the
        // browser's own asynchronous callbacks do.
        for (int step = 0; step < 12; ++step)
        {
            // A weak reference made on this thread while the pass runs must still resolve to the
            // live watcher.
            juce::WeakReference<BankWatcher> ref (&watcher);
            ASSERT_EQ (ref.get(), &watcher);
            changeBank (round, step, watcher);

            const auto index = watcher.getIndex();
            if (index != nullptr)
            {
                // Even with the bank changing under a pass, each published index keeps its path
                // lookup the same size as its entry list.
                EXPECT_EQ (index->byPath.size(), index->entries.size());
            }
        }

        // Each round's pass is finished before the next startPass.
        finishPass (watcher);
    }

    // Once the bank is quiet, a pass sees it as it is and agrees with the fingerprint.
    runPass (watcher);
    runPass (watcher);
    const auto index = watcher.getIndex();
    ASSERT_NE (index, nullptr);
    auto indexed = pathsOf (*index);
    indexed.sort (false);
    EXPECT_EQ (indexed, presetFilesOnDisk());
    EXPECT_EQ (index->unreadCount, 0);
    EXPECT_EQ (index->fingerprint, BankWalker::bankFingerprint());
    EXPECT_EQ (watcher.getStoredFingerprint(), index->fingerprint);
    // The file marked gone in round 0 is not reported as hidden after the final passes.
    EXPECT_FALSE (watcher.isHidden (inBank ("New/Made 0-0.VORNPreset").getFullPathName()));
}

TEST_F (BankPollThread, DestroyingTheWatcherMidPassReturnsAtOnceAndPostsNothing)
{
    // 4500 presets in 45 folders, so the pass is still walking after 100 reads.
    writeBank (4500, 45);
    RecordingClient client;

    // A process-wide count, compared before and after to prove no post was made.
    const int postedBefore = FingerprintThread::getPassesPostedInProcess();

    // Let go while the watcher lives on: the thread ends by itself before its next read,
    // without a post.
    {
        auto watcher = std::make_unique<BankWatcher> (client);
        ASSERT_TRUE (watcher->startPass());
        ASSERT_TRUE (waitForReads (*watcher, 100));

        const auto start = Clock::now();
        // Letting go must return within a second and the pass no longer counts as running; the
        // thread then ends itself.
        watcher->letPollingGo();
        EXPECT_LT (msSince (start), 1000.0);
        EXPECT_FALSE (watcher->isPassRunning());
        EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (10000));
        EXPECT_EQ (FingerprintThread::getPassesPostedInProcess(), postedBefore);
    }

    // Destroyed while walking.
    {
        auto watcher = std::make_unique<BankWatcher> (client);
        ASSERT_TRUE (watcher->startPass());
        ASSERT_TRUE (waitForReads (*watcher, 100));

        const auto start = Clock::now();
        // Destruction in mid-walk is held to the same one-second bound.
        watcher.reset();
        EXPECT_LT (msSince (start), 1000.0);
    }

    // Any queued messages are delivered; none may reach the client.
    deliverPostedMessages();
    EXPECT_EQ (callsOf (client), 0);
}

TEST_F (BankPollThread, AResultArrivingAfterTheWatcherIsGoneIsDropped)
{
    writeBank (50);
    RecordingClient client;

    auto watcher = std::make_unique<BankWatcher> (client);
    ASSERT_TRUE (watcher->startPass());
    // Spin until the pass has posted its result, then destroy the watcher before that result is
    // delivered.
    while (watcher->isPassRunning())
        std::this_thread::yield();
    EXPECT_EQ (watcher->getPollThread().getPassesPosted(), 1);

    watcher.reset();
    deliverPostedMessages();
    EXPECT_EQ (callsOf (client), 0);
}

TEST_F (BankPollThread, AWalkBlockedInTheSystemIsNeverKilledAndPostsNothing)
{
    writeBank (20);
    RecordingClient client;
    BlockedRead blocked;
    const int postedBefore = FingerprintThread::getPassesPostedInProcess();

    auto watcher = std::make_unique<BankWatcher> (client);
    ASSERT_TRUE (watcher->startPass());
    // Waits until the walk is parked inside its first read.
    ASSERT_TRUE (blocked.entered.waitOpen (10000));

    const auto start = Clock::now();
    watcher.reset();
    const auto elapsed = msSince (start);
    std::printf ("destroyed with its pass blocked in %.1f ms\n", elapsed);
    EXPECT_LT (elapsed, 1000.0) << "destruction never waits for the blocked pass";
    // The blocked thread is left running, counted as lingering, rather than killed.
    EXPECT_EQ (FingerprintThread::getLingering(), 1) << "the blocked thread lives on, not killed";

    // The read returns at last: the pass sees the exit request, ends by itself and is freed.
    blocked.released.open();
    EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (30000));
    // The hook saw one read, so after release the thread read no further preset.
    EXPECT_EQ (blocked.reads.load(), 1) << "asked to exit, it reads nothing more";
    EXPECT_EQ (blocked.log.kills.load(), 0);
    EXPECT_EQ (FingerprintThread::getPassesPostedInProcess(), postedBefore) << "it posts nothing";
    deliverPostedMessages();
    EXPECT_EQ (callsOf (client), 0);
}

TEST_F (BankPollThread, AfterABlockedPassIsLeftBehindTheNextRunsOnAFreshThread)
{
    writeBank (20);
    RecordingClient client;
    BlockedRead blocked;
    BankWatcher watcher (client);
    client.watcher = &watcher;

    ASSERT_TRUE (watcher.startPass());
    ASSERT_TRUE (blocked.entered.waitOpen (10000));
    // The blocked thread's address, to show letPollingGo puts a new thread in its place.
    const auto* blockedThread = &watcher.getPollThread();

    watcher.letPollingGo();
    EXPECT_FALSE (watcher.isPassRunning());
    EXPECT_NE (&watcher.getPollThread(), blockedThread);
    EXPECT_EQ (FingerprintThread::getLingering(), 1);

    // The blocked pass still holds its read; a new pass walks the bank meanwhile.
    runPass (watcher);
    ASSERT_NE (watcher.getIndex(), nullptr);
    EXPECT_EQ (watcher.getIndex()->entries.size(), 20u);
    EXPECT_EQ (watcher.getPollThread().getPassesPosted(), 1);

    blocked.released.open();
    EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (30000));
    deliverPostedMessages();
    // One replacement only, from the fresh pass; the released thread delivers nothing.
    EXPECT_EQ (client.indexReplaced, 1) << "the pass left behind delivers nothing";
    EXPECT_EQ (blocked.log.kills.load(), 0);
}
