// The bank bar's arrows and the browser's opening list the bank from the last walk of the polling
// thread: the message thread neither lists a folder of the bank nor asks after one of its files
// (itself, or through the disk worker it waits for), and never waits for a pass that is walking.
// What another program adds or removes is stepped to once a pass has brought it; a new instance
// steps from the one bounded listing its browser made when it was built.

#include "browser/BrowserFixture.h"
#include "platform/QueryHook.h"
#include "presets/BankWalker.h"

#include <mutex>

using namespace vorn;

namespace
{
    /** Every listing, attribute query and read of the bank that the platform layer makes on a
        thread other than the polling thread: on the message thread, or on a disk worker that the
        message thread waits for. The one preset that an action loads or describes is read on
        purpose: it is named beforehand and not counted. */
    class BankAsked
    {
    public:
        BankAsked() : state (std::make_shared<State>())
        {
            state->root = PresetStore::bankRoot().getFullPathName();
            Platform::setQueryHook ([s = state] (const juce::File& target) { s->note (target); });
        }

        ~BankAsked() { Platform::setQueryHook ({}); }

        /** Counts anew; expected may be asked. */
        void restart (const juce::File& expected)
        {
            const std::lock_guard<std::mutex> l (state->lock);
            state->asked.clear();
            state->expected = expected.getFullPathName();
        }

        juce::StringArray paths() const
        {
            const std::lock_guard<std::mutex> l (state->lock);
            return state->asked;
        }

    private:
        struct State
        {
            std::mutex lock;
            juce::String root, expected;
            juce::StringArray asked;

            void note (const juce::File& target)
            {
                if (dynamic_cast<FingerprintThread*> (juce::Thread::getCurrentThread()) != nullptr)
                    return;

                const auto path = target.getFullPathName();
                if (path != root && ! path.startsWith (root + "/"))
                    return;

                const std::lock_guard<std::mutex> l (lock);
                if (path != expected)
                    asked.add (path);
            }
        };

        std::shared_ptr<State> state;
    };

    juce::String neighbour (const juce::StringArray& all, const juce::String& path, int delta)
    {
        const auto k = all.indexOf (path);
        return k < 0 ? juce::String() : all[(k + delta + all.size()) % all.size()];
    }

    double msSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }
}

class BrowserStep : public BrowserTest
{
protected:
    void TearDown() override
    {
        if (browser != nullptr)
            waitForPasses (*browser);
        BankWalker::setReadHook ({});
        BankWalker::setFolderHook ({});
        BrowserTest::TearDown();
    }

    /** count presets "Folder k/Preset n" with k = n mod folders, beside the Default. */
    void writeLargeBank (int count, int folders)
    {
        const auto source = writePreset ("Source");
        juce::Array<juce::File> targets;
        for (int n = 0; n < count; ++n)
            targets.add (inBank ("Folder " + juce::String (n % folders) + "/Preset " + juce::String (n) + ".VORNPreset"));
        copyPreset (source, targets);
        ASSERT_TRUE (source.deleteFile());
    }

    void load (const juce::String& path)
    {
        processor().setLoadedPreset (juce::File (path), juce::File (path).getFileNameWithoutExtension());
        browser->setCurrentName (juce::File (path).getFileNameWithoutExtension());
    }

    /** Steps by delta and expects to land on expected, with nothing of the bank asked but it. */
    void stepTo (BankAsked& asked, int delta, const juce::String& expected, const char* what)
    {
        asked.restart (juce::File (expected));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        browser->stepPreset (delta);
        const auto elapsed = msSince (start);
        std::printf ("%s: %.2f ms\n", what, elapsed);

        EXPECT_EQ (processor().getLoadedFile().getFullPathName(), expected) << what;
        EXPECT_EQ (asked.paths().joinIntoString ("\n"), juce::String()) << what << ": the bank was asked for the message thread";
    }
};

TEST_F (BrowserStep, ATenThousandPresetBankIsSteppedAndOpenedFromItsLastWalk)
{
    writeLargeBank (10000, 200);
    auto& b = makeBrowser();
    ASSERT_TRUE (passAndWait (b));

    auto all = bankInOrder (b);
    ASSERT_EQ (all.size(), 10001);   // the Default too
    const auto folder0Last = all[50];
    ASSERT_TRUE (folder0Last.endsWith ("Folder 0/Preset 9800.VORNPreset"));

    BankAsked asked;

    // Closed: across the end of a folder into the next and back, and around the end of the bank.
    load (folder0Last);
    stepTo (asked, 1, all[51], "closed, into the next folder");
    stepTo (asked, 1, all[52], "closed, within the folder");
    stepTo (asked, -1, all[51], "closed, back");
    stepTo (asked, -1, all[50], "closed, back into the folder before");
    load (all[all.size() - 1]);
    stepTo (asked, 1, all[0], "closed, past the end of the bank");
    stepTo (asked, -1, all[all.size() - 1], "closed, before the start of the bank");

    // Opening shows the loaded preset's folder with its row selected.
    load (all[51]);
    asked.restart (juce::File (all[51]));
    auto start = juce::Time::getMillisecondCounterHiRes();
    b.setOpen (true);
    std::printf ("opened: %.2f ms\n", msSince (start));
    EXPECT_EQ (asked.paths().joinIntoString ("\n"), juce::String()) << "the bank was asked to open the browser";
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()).getFileName(), "Folder 1");
    EXPECT_EQ (b.getPresetList().selectedPath(), all[51]);
    EXPECT_EQ (b.getPresetList().size(), 50);

    // Open, the same steps.
    stepTo (asked, 1, all[52], "open, within the folder");
    stepTo (asked, -1, all[51], "open, back");
    stepTo (asked, -1, all[50], "open, back into the folder before");
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()).getFileName(), "Folder 0");
    EXPECT_EQ (b.getPresetList().selectedPath(), all[50]);
    b.setOpen (false);

    // Another program adds a preset beside the loaded one and removes one further on. The next
    // step still goes by the last walk (it steps away from the change) and starts a pass; once
    // that pass has brought the change, the steps go through it.
    ASSERT_TRUE (waitForPasses (b));
    load (all[51]);
    ASSERT_TRUE (all[51].endsWith ("Folder 1/Preset 1.VORNPreset"));
    copyPreset (juce::File (all[51]), { inBank ("Folder 1/Preset 1b.VORNPreset") });
    ASSERT_TRUE (inBank ("Folder 1/Preset 401.VORNPreset").deleteFile());
    stepTo (asked, -1, all[50], "closed, away from the change");
    ASSERT_TRUE (waitForPasses (b));

    all = bankInOrder (b);
    ASSERT_EQ (all.size(), 10001);
    const auto added = inBank ("Folder 1/Preset 1b.VORNPreset").getFullPathName();
    ASSERT_EQ (neighbour (all, added, -1), inBank ("Folder 1/Preset 1.VORNPreset").getFullPathName());
    stepTo (asked, 1, neighbour (all, added, -1), "closed, after the change");
    stepTo (asked, 1, added, "closed, onto the added preset");
    stepTo (asked, 1, inBank ("Folder 1/Preset 201.VORNPreset").getFullPathName(), "closed, past the added preset");
    stepTo (asked, 1, inBank ("Folder 1/Preset 601.VORNPreset").getFullPathName(), "closed, over the removed preset");

    // The same with the browser open: its lists follow the pass too.
    b.setOpen (true);
    ASSERT_TRUE (inBank ("Folder 1/Preset 801.VORNPreset").deleteFile());
    ASSERT_TRUE (passAndWait (b));
    stepTo (asked, 1, inBank ("Folder 1/Preset 1001.VORNPreset").getFullPathName(), "open, over a preset removed while it showed");
    EXPECT_FALSE (b.getPresetList().all().contains (inBank ("Folder 1/Preset 801.VORNPreset")));
}

TEST_F (BrowserStep, AStepNeverWaitsForAPassThatIsWalking)
{
    for (int i = 0; i < 20; ++i)
        writePreset ((i < 10 ? "Drums/P" : "Keys/P") + juce::String (i));
    auto& b = makeBrowser();
    ASSERT_TRUE (passAndWait (b));
    const auto all = bankInOrder (b);

    // The next pass is held in the read of a preset another program added (a read on a slow or
    // hung disk), for as long as the test lets it.
    juce::WaitableEvent entered, released;
    BankWalker::setReadHook ([&] (const juce::File&)
                             {
                                 entered.signal();
                                 released.wait (30000);
                             });
    writePreset ("Keys/Z new");
    ASSERT_TRUE (b.getWatcher().startPass());
    ASSERT_TRUE (entered.wait (10000));

    BankAsked asked;
    const auto from = inBank ("Drums/P9.VORNPreset").getFullPathName();
    load (from);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    stepTo (asked, 1, neighbour (all, from, 1), "closed, while a pass walks");
    const auto elapsed = msSince (start);
    EXPECT_LT (elapsed, (double) BankWatcher::listingWaitMs) << "the step waited for the pass";
    EXPECT_TRUE (b.getWatcher().isPassRunning()) << "the pass is still held";

    released.signal();
    ASSERT_TRUE (waitForPasses (b));
    BankWalker::setReadHook ({});
}

TEST_F (BrowserStep, ANewInstanceStepsFromTheListingItsBrowserMadeWhenBuilt)
{
    for (const char* name : { "A", "Drums/Kick", "Drums/Snare", "Keys/Piano" })
        writePreset (name);

    // A browser that never opened: no pass has run, no index exists.
    auto& b = makeBrowser();
    EXPECT_EQ (b.getIndex(), nullptr);
    EXPECT_EQ (b.getWatcher().getPassesStarted(), 0);
    const auto all = bankInOrder (b);
    ASSERT_EQ (all.size(), 5);

    BankAsked asked;
    load (all[2]);
    stepTo (asked, 1, all[3], "first step of a new instance");
    stepTo (asked, 1, all[4], "second step");
    stepTo (asked, 1, all[0], "around the end");
}

TEST_F (BrowserStep, ANewInstanceWhoseListingIsLateSaysSoAndStepsOnceItCame)
{
    for (const char* name : { "A", "Drums/Kick", "Slow/Pad" })
        writePreset (name);

    // The listing of the browser's construction is held past its bound in one folder.
    juce::WaitableEvent released;
    BankWalker::setFolderHook ([&] (const juce::File& folder)
                               {
                                   if (folder.getFileName() == "Slow")
                                       released.wait (30000);
                               });
    auto& b = makeBrowser();
    ASSERT_EQ (b.getWatcher().getLastWalk(), nullptr);

    juce::StringArray toasts;
    b.onStatus = [&] (const juce::String& s) { toasts.add (s); };
    load (inBank ("Drums/Kick.VORNPreset").getFullPathName());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    b.stepPreset (1);
    EXPECT_LT (msSince (start), (double) BankWatcher::listingWaitMs) << "a listing that is late already is not waited for again";
    EXPECT_EQ (toasts, juce::StringArray (BankWatcher::stillReadingText));
    EXPECT_EQ (processor().getLoadedFile(), inBank ("Drums/Kick.VORNPreset")) << "nothing loaded";

    released.signal();
    ASSERT_TRUE (pumpUntil ([&] { return b.getWatcher().getLastWalk() != nullptr; }));
    BankWalker::setFolderHook ({});
    b.stepPreset (1);
    EXPECT_EQ (processor().getLoadedFile(), inBank ("Slow/Pad.VORNPreset"));
}

TEST_F (BrowserStep, TheLastWalkListsEveryFolderAsTheFolderViewListsIt)
{
    // Names the folder view lists, or leaves out, for reasons of their own.
    for (const char* name : { "B10", "B9", "b9", "Drums/Kit", "Drums/Default", "Drums/Alpha", "Drums/Kick_temp1a" })
        writePreset (name);
    writeText (inBank (".Hidden.VORNPreset"), "x");
    writeText (inBank ("Drums/._Kit.VORNPreset"), "x");
    writeText (inBank ("Drums/Upper.vornpreset"), "x");
    writeText (inBank ("Drums/notes.txt"), "x");
    ASSERT_TRUE (inBank ("Drums/Folder.VORNPreset").createDirectory().wasOk());
    ASSERT_TRUE (inBank ("Empty").createDirectory().wasOk());
    ASSERT_TRUE (inBank ("Drums/Kit.VORNPreset").createSymbolicLink (inBank ("Drums/Linked.VORNPreset"), false));
    ASSERT_TRUE (inBank ("Drums/Nowhere.VORNPreset").createSymbolicLink (inBank ("Drums/Broken.VORNPreset"), false));

    auto& b = makeBrowser();
    ASSERT_TRUE (passAndWait (b));
    b.rebuildLists();

    for (const auto& walk : { b.getIndex(), b.getWatcher().getLastWalk() })
    {
        ASSERT_NE (walk, nullptr);
        for (const auto& folder : b.getFolderList().all())
        {
            juce::StringArray listed;
            for (const auto& f : b.listFolder (folder))
                listed.add (f.getFullPathName());
            EXPECT_EQ (walk->presetsIn (folder.getFullPathName()).joinIntoString ("\n"), listed.joinIntoString ("\n")) << folder.getFullPathName();
        }
        EXPECT_EQ (walk->rootHasEntries, b.bankHasEntries());
        EXPECT_TRUE (walk->isFolder (inBank ("Empty").getFullPathName(), root().getFullPathName()));
        EXPECT_FALSE (walk->isFolder (inBank ("Drums/Kit.VORNPreset").getFullPathName(), root().getFullPathName()));
    }

    EXPECT_EQ (namesOf (b.listFolder (inBank ("Drums"))),
               juce::StringArray ({ "Default", "Alpha", "Broken", "Kick_temp1a", "Kit", "Linked", "Upper" }));
}
