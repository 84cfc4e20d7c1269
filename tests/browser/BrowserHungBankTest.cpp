// A folder of the bank that does not answer (a hung network or FUSE mount) must never freeze the
// message thread: the lists are built from the last walk within a bounded wait, and the listing
// arrives by itself once the folder answers. The block is the walker's folder hook, which holds
// the polling thread as a listing on such a mount would.

#include "browser/BrowserFixture.h"
#include "presets/BankWalker.h"

#include <atomic>

using namespace vorn;

namespace
{
    /** Holds every folder listing of the walk named "Hung" until released; the test releases it
        at the latest when it ends. */
    struct HungFolder
    {
        juce::WaitableEvent released { true };
        std::atomic<int> blocked { 0 };

        HungFolder()
        {
            BankWalker::setFolderHook ([this] (const juce::File& folder)
                                       {
                                           if (folder.getFileName() != "Hung")
                                               return;
                                           ++blocked;
                                           released.wait (30000);
                                       });
        }

        ~HungFolder()
        {
            released.signal();
            EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (30000));
        }
    };

    juce::StringArray folderNames (const OVBankBrowser& b)
    {
        juce::StringArray names;
        for (int i = 1; i < b.getFolderList().size(); ++i)
            names.add (b.getFolderList().at (i).getFileName());
        return names;
    }

    double msSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

    // Well above the wait of the listing and the building of a browser on a busy machine (it
    // took 5.4 s once with eight builds running), half of the 30 s that the hung folder holds.
    constexpr double boundMs = 60 * BankWatcher::listingWaitMs;
}

class BrowserHungBank : public BrowserTest
{
protected:
    void TearDown() override
    {
        hung.reset();   // released before the browser waits for its thread
        BrowserTest::TearDown();
        BankWalker::setFolderHook ({});
    }

    std::unique_ptr<HungFolder> hung;
};

TEST_F (BrowserHungBank, OpeningShowsTheLastWalkAndThePassFollowsOnceTheFolderAnswers)
{
    writePreset ("Drums/Kick");
    writePreset ("Keys/Piano");
    ASSERT_TRUE (inBank ("Hung").createDirectory().wasOk());

    auto& b = makeBrowser();
    ASSERT_EQ (folderNames (b), juce::StringArray ("Drums", "Hung", "Keys"));

    hung = std::make_unique<HungFolder>();
    writePreset ("Pads/Warm");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    b.setOpen (true);
    const auto elapsed = msSince (start);
    std::printf ("opened with a hung folder in %.1f ms\n", elapsed);

    EXPECT_LT (elapsed, boundMs);
    EXPECT_EQ (folderNames (b), juce::StringArray ("Drums", "Hung", "Keys")) << "the last walk stands in";

    // The pass that the opening started is held in the folder. A re-read takes the last walk
    // at once and asks for a listing, which waits for that pass; once the listing is later
    // than the bound, the strip says that the bank is still being read.
    ASSERT_TRUE (pumpUntil ([&] { return hung->blocked.load() >= 1; }));
    for (int i = 0; i < 2; ++i)
    {
        const auto again = juce::Time::getMillisecondCounterHiRes();
        b.rebuildLists();
        EXPECT_LT (msSince (again), (double) BankWatcher::listingWaitMs);
        EXPECT_EQ (folderNames (b), juce::StringArray ("Drums", "Hung", "Keys"));
    }
    EXPECT_TRUE (pumpUntil ([&] { return b.shownStatusText() == BankWatcher::stillReadingText; }));
    EXPECT_EQ (hung->blocked.load(), 1) << "no second walk into the hung folder";

    hung->released.signal();
    ASSERT_TRUE (pumpUntil ([&] { return folderNames (b).contains ("Pads"); }));
    EXPECT_EQ (folderNames (b), juce::StringArray ("Drums", "Hung", "Keys", "Pads"));
}

TEST_F (BrowserHungBank, ABrowserBuiltWhileTheBankHangsShowsTheRootThenTheFolders)
{
    writePreset ("Drums/Kick");
    ASSERT_TRUE (inBank ("Hung").createDirectory().wasOk());
    hung = std::make_unique<HungFolder>();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto& b = makeBrowser();
    b.setOpen (true);
    EXPECT_LT (msSince (start), boundMs);

    EXPECT_EQ (b.getFolderList().size(), 1) << "only the root is known";
    EXPECT_EQ (b.shownStatusText(), BankWatcher::stillReadingText);

    hung->released.signal();
    ASSERT_TRUE (pumpUntil ([&] { return b.getFolderList().size() == 3; }));
    EXPECT_EQ (folderNames (b), juce::StringArray ("Drums", "Hung"));
}
