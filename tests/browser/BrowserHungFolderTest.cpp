// A folder of the bank that stops answering (a hung network or FUSE mount) must never hold the
// message thread, whatever the user does there: entering it, the favourites' checks, opening
// the browser or the bank bar's check with the loaded preset inside it, the hover hint of its
// presets, a bank step across it, and the delete question's count. Every query of the folder blocks on the threads that make it
// (HungMount), and the message thread must not have asked it at all; the answers then come from
// the last index, or the operation says that the bank is still being read.

#include "browser/BrowserFixture.h"
#include "support/HungMount.h"

using namespace vorn;

class BrowserHungFolder : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        kick = writePreset ("Drums/Kick");
        deep = writePreset ("Hung/Deep", "Low and slow.", { "sub" });
        wide = writePreset ("Hung/Wide");
        writePreset ("Keys/Piano");
        hung = std::make_unique<HungMount> (inBank ("Hung"));
    }

    void TearDown() override
    {
        // Released before anything waits for a thread it holds; removed once none is held.
        hung->release();
        destroyBrowser();
        EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (HungMount::holdMs));
        hung.reset();
        BrowserTest::TearDown();
    }

    /** A browser that has opened once and holds an index of the whole bank, then closed. */
    OVBankBrowser& browserWithIndex()
    {
        auto& b = makeBrowser();
        b.onStatus = [this] (const juce::String& text) { statusWhileHidden = text; };
        b.setOpen (true);
        EXPECT_TRUE (passAndWait (b));
        EXPECT_NE (b.getIndex(), nullptr);
        b.setOpen (false);
        return b;
    }

    /** The call ran, the folder held a worker meanwhile, and the message thread never asked it. */
    void expectNeverAskedOnTheMessageThread()
    {
        EXPECT_EQ (hung->askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
        EXPECT_GE (hung->enteredSoFar(), 1) << "the folder was asked on another thread";
    }

    int folderRow (OVBankBrowser& b, const juce::String& name)
    {
        return b.getFolderList().indexOf (inBank (name).getFullPathName());
    }

    juce::File kick, deep, wide;
    std::unique_ptr<HungMount> hung;
    juce::String statusWhileHidden;
};

TEST_F (BrowserHungFolder, EnteringItListsTheLastIndexAndTheDiskOnceItAnswers)
{
    auto& b = browserWithIndex();
    b.setOpen (true);
    hung->arm();

    b.selectFolder (folderRow (b, "Hung"));
    expectNeverAskedOnTheMessageThread();
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ("Deep", "Wide")) << "the last index stands in";
    EXPECT_EQ (b.shownStatusText(), BankWatcher::stillReadingText);
    EXPECT_TRUE (b.rowsStandInForAListing());

    // A preset that only the disk knows shows once the folder answers (the browser's timer).
    hung->release();
    writePreset ("Hung/Fresh");
    ASSERT_TRUE (pumpUntil ([&] { return ! b.rowsStandInForAListing(); }));
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ("Deep", "Fresh", "Wide"));
}

TEST_F (BrowserHungFolder, TheFavouritesChecksShowTheLastIndexAndDropNoStar)
{
    const auto gone = writePreset ("Hung/Gone");
    juce::String error;
    for (const auto& f : { deep, kick, gone })
        ASSERT_TRUE (PresetStore::toggleFavourite (f, error));

    auto& b = browserWithIndex();
    b.setOpen (true);
    hung->arm();
    ASSERT_TRUE (gone.deleteFile());

    b.rebuildLists();   // drops the stars whose files are gone, when the disk says which
    b.showFavourites();
    expectNeverAskedOnTheMessageThread();
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ("Kick", "Deep", "Gone")) << "the last index stands in";
    EXPECT_EQ (b.shownStatusText(), BankWatcher::stillReadingText);
    EXPECT_EQ (PresetStore::loadFavourites().size(), 3) << "nothing is dropped without an answer";
}

TEST_F (BrowserHungFolder, OpeningWithTheLoadedPresetInsideShowsItFromTheLastIndex)
{
    auto& b = browserWithIndex();
    processor().setLoadedPreset (deep, "Deep");
    hung->arm();

    b.setOpen (true);
    expectNeverAskedOnTheMessageThread();
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (b.getFolderList().selectedIndex(), folderRow (b, "Hung"));
    ASSERT_TRUE (juce::isPositiveAndBelow (b.getPresetList().list().getSelectedRow(), b.getPresetList().size()));
    EXPECT_EQ (b.getPresetList().all()[b.getPresetList().list().getSelectedRow()], deep);
    EXPECT_EQ (b.statusStrip().getInfo(), juce::String (juce::CharPointer_UTF8 ("sub  \xc2\xb7  Low and slow."))) << "the info line from the index";
}

TEST_F (BrowserHungFolder, TheHoverHintOfItsPresetsComesFromTheLastIndex)
{
    auto& b = browserWithIndex();
    b.setOpen (true);
    const auto fresh = writePreset ("Hung/Fresh", "Not walked yet.");
    hung->arm();

    const auto known = b.hoverRowText (deep);
    const auto unknown = b.hoverRowText (fresh);
    expectNeverAskedOnTheMessageThread();
    EXPECT_EQ (known, juce::String (juce::CharPointer_UTF8 ("Deep  \xc2\xb7  sub  \xc2\xb7  Low and slow.")));
    EXPECT_EQ (unknown, "Fresh") << "the name alone until the disk answers";

    hung->release();
    ASSERT_TRUE (pumpUntil ([&] { return b.hoverRowText (fresh) != "Fresh"; }));
    EXPECT_EQ (b.hoverRowText (fresh), juce::String (juce::CharPointer_UTF8 ("Fresh  \xc2\xb7  Not walked yet.")));
}

TEST_F (BrowserHungFolder, TheBankBarsCheckKeepsTheMarkItHad)
{
    browserWithIndex();
    processor().setLoadedPreset (deep, "Deep");
    bar->timerCallback();
    ASSERT_FALSE (bar->isMissing());

    hung->arm();
    ASSERT_TRUE (deep.deleteFile());
    bar->timerCallback();
    expectNeverAskedOnTheMessageThread();
    EXPECT_FALSE (bar->isMissing()) << "no answer: the mark stays";

    hung->release();
    ASSERT_TRUE (pumpUntil ([&] { bar->timerCallback(); return bar->isMissing(); }));
}

TEST_F (BrowserHungFolder, ABankStepAcrossItLoadsNothingAndSaysSo)
{
    auto& b = browserWithIndex();
    processor().setLoadedPreset (kick, "Kick");
    hung->arm();

    // Kick is alone in Drums: the next preset lies in Hung, where the last index saw it; its
    // file does not answer in time.
    b.stepPreset (1);
    expectNeverAskedOnTheMessageThread();
    EXPECT_EQ (processor().getLoadedFile(), kick) << "nothing loaded";
    EXPECT_EQ (statusWhileHidden, "Could not read that file.");
}

TEST_F (BrowserHungFolder, TheDeleteQuestionAndTheFolderMenuDoNotWaitForTheCount)
{
    auto& b = browserWithIndex();
    b.setOpen (true);
    const auto row = folderRow (b, "Hung");
    hung->arm();

    const auto items = b.getMenus().folderMenuRows (row + 2);
    b.getActions().deleteFolder (inBank ("Hung"));
    expectNeverAskedOnTheMessageThread();

    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items[3].text, "Delete folder...") << "no count without an answer";
    EXPECT_TRUE (b.getPanels().confirmation().question.contains ("Its contents could not be read.")) << b.getPanels().confirmation().question;

    hung->release();
    ASSERT_TRUE (pumpUntil ([&] { return b.getMenus().folderMenuRows (row + 2)[3].text == "Delete folder (2 presets)..."; }));
}

TEST_F (BrowserHungFolder, TheMenusStillThereChecksSayTheyCouldNotReadAndDropNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (OVBankBrowser&, const juce::File& fresh)> pick;
        juce::String status;
    };

    const auto fileMenu = [] (BrowserMenus::FileAction action)
    {
        return [action] (OVBankBrowser& b, const juce::File& file)
        {
            BrowserMenus::FileMenuContext context;
            context.valid = true;
            context.file = file;
            context.folder = file.getParentDirectory();
            b.getMenus().chooseFileAction (action, context);
        };
    };

    const auto folderMenu = [this] (BrowserMenus::FolderAction action)
    {
        return [this, action] (OVBankBrowser& b, const juce::File&)
        {
            BrowserMenus::FolderMenuContext context;
            context.isFolder = true;
            context.folder = inBank ("Hung");
            b.getMenus().chooseFolderAction (action, context);
        };
    };

    const Case cases[] = {
        { "load, a preset no longer in the list", fileMenu (BrowserMenus::FileAction::load), "Could not read that file." },
        { "rename, a preset no longer in the list", fileMenu (BrowserMenus::FileAction::rename), "Could not read that file." },
        { "tags", fileMenu (BrowserMenus::FileAction::tags), "Could not read that file." },
        { "new folder inside it", folderMenu (BrowserMenus::FolderAction::newFolder), BankWatcher::stillReadingText },
        { "rename the folder", folderMenu (BrowserMenus::FolderAction::rename), BankWatcher::stillReadingText },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A browser and a folder of their own: a worker given up on stays stuck for its owner.
        hung->release();
        destroyBrowser();
        ASSERT_TRUE (FingerprintThread::waitUntilNoneLinger (HungMount::holdMs));
        hung.reset();
        hung = std::make_unique<HungMount> (inBank ("Hung"));

        auto& b = browserWithIndex();
        b.setOpen (true);
        b.selectFolder (folderRow (b, "Drums"));
        const auto fresh = writePreset ("Hung/Fresh" + juce::String (++n));   // known to neither the lists nor the index
        const auto foldersBefore = b.getFolderList().size();
        hung->arm();

        c.pick (b, fresh);
        expectNeverAskedOnTheMessageThread();
        EXPECT_EQ (b.shownStatusText(), c.status);
        EXPECT_EQ (b.getFolderList().size(), foldersBefore) << "nothing taken off the lists";
        EXPECT_TRUE (b.getFolderList().indexOf (inBank ("Hung").getFullPathName()) >= 0);
        EXPECT_FALSE (b.getPanels().isFormShowing()) << "no form opened";
    }
}
