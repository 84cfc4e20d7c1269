// Every bank operation aimed at a folder that stops answering (a hung network or FUSE mount)
// gives up within the disk's bound instead of holding the message thread: its question went to
// the browser's worker, which the folder holds (HungMount), the message thread never asked the
// folder itself, and the operation reports its own failure. Once the folder answers again, the
// bank and the Trash are exactly as they were: nothing was half done.

#include "browser/BrowserFixture.h"
#include "support/HungMount.h"
#include "presets/SettingsFile.h"
#include "support/IsolatedHome.h"

#include <map>

using namespace vorn;

class BrowserHungOperations : public BrowserTest
{
protected:
    /** The same bank for every case, whatever an earlier one did to it. */
    void layOutBank()
    {
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        kick = writePreset ("Drums/Kick");
        deep = writePreset ("Hung/Deep", "Low and slow.", { "sub" });
        writePreset ("Hung/Wide");
        writePreset ("Keys/Piano");
    }

    void TearDown() override
    {
        closeBrowser();
        BrowserTest::TearDown();
    }

    /** A fresh bank and browser, open, with no pass of its own still walking, and a fresh
        mount at hangs (a path below the bank root; empty for the root itself): a worker given
        up on stays stuck for its owner. */
    OVBankBrowser& openWithMount (const juce::String& hangs)
    {
        return openWithMount (hangs.isEmpty() ? root() : inBank (hangs), HungMount::Hangs::lookups);
    }

    OVBankBrowser& openWithMount (const juce::File& folder, HungMount::Hangs what)
    {
        closeBrowser();
        layOutBank();
        auto& b = makeBrowser();
        b.setOpen (true);
        EXPECT_TRUE (waitForPasses (b));
        hung = std::make_unique<HungMount> (folder, what);
        return b;
    }

    void closeBrowser()
    {
        if (hung != nullptr)
            hung->release();
        destroyBrowser();
        EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (HungMount::holdMs));
        hung.reset();
    }

    int folderIndex (const juce::String& relative) const
    {
        return browser->getFolderList().indexOf (inBank (relative).getFullPathName());
    }

    /** Shows the folder and selects the preset's row, as clicks on both do; the preset list was
        used last. */
    void selectPreset (const juce::File& file)
    {
        const auto i = browser->getFolderList().indexOf (file.getParentDirectory().getFullPathName());
        ASSERT_GE (i, 0);
        browser->selectFolder (i);
        browser->getFolderList().list().selectRow (FolderList::rowOf (i));
        ASSERT_TRUE (browser->selectFileRow (file.getFullPathName()));
        browser->setFolderListUsedLast (false);
    }

    void type (const juce::String& name, const juce::String& description = {})
    {
        auto& form = browser->getPanels().savePanel();
        ASSERT_TRUE (form.isVisible());
        form.nameField.setText (name, false);
        form.descriptionField.setText (description, false);
    }

    void ok()
    {
        auto& form = browser->getPanels().savePanel();
        ASSERT_TRUE (form.isVisible());
        ASSERT_NE (form.okButton.onClick, nullptr);
        form.okButton.onClick();
    }

    /** Every file and folder of the bank and the Trash, with each file's bytes. */
    static std::map<juce::String, juce::String> diskNow()
    {
        std::map<juce::String, juce::String> seen;
        for (const auto& top : { root(), TestSupport::isolatedHome().getChildFile (".local/share/Trash") })
            for (const auto& entry : juce::RangedDirectoryIterator (top, true, "*", juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles))
            {
                const auto f = entry.getFile();
                seen[f.getFullPathName()] = f.isDirectory() ? juce::String ("(folder)") : bytesOf (f).toBase64Encoding();
            }
        return seen;
    }

    juce::File kick, deep;
    std::unique_ptr<HungMount> hung;
};

TEST_F (BrowserHungOperations, EachOperationGivesUpWithItsOwnFailureAndChangesNothing)
{
    struct Case
    {
        const char* what;
        juce::String hangs;                  // below the bank root; empty: the root itself
        std::function<void()> prepare;       // before the folder hangs
        std::function<void()> act;
        juce::String status;
    };

    auto& t = *this;
    const auto nothing = [] {};
    const auto loadDeep = [&t] { t.processor().setLoadedPreset (t.deep, "Deep"); };
    const auto moved = [] (const juce::String& what, const juce::String& label)
    {
        return "Could not move " + what + " to " + label
               + ". Something took that name just now, or the folder refused the write. Nothing was moved.";
    };

    const Case cases[] = {
        { "SAVE of the preset loaded from it", "Hung", loadDeep,
          [&t] { t.browser->doSave (false); }, "Could not read that file." },
        { "OK of SAVE", "Hung", [&t, loadDeep] { loadDeep(); t.browser->doSave (false); },
          [&t] { t.ok(); }, "Could not write that file." },
        { "OK of SAVE AS into it", "Hung", [&t] { t.selectPreset (t.deep); t.browser->doSave (true); t.type ("Fresh"); },
          [&t] { t.ok(); }, "Could not write that file." },
        { "the startup default", "", nothing,
          [&t] { t.browser->getActions().saveAsStartupDefault(); }, "Could not write the startup default." },
        { "RENAME of a preset in it", "Hung", [&t] { t.selectPreset (t.deep); },
          [&t] { t.browser->doRename(); }, "Could not read that file." },
        { "OK of RENAME", "Hung", [&t] { t.selectPreset (t.deep); t.browser->doRename(); t.type ("Deeper"); },
          [&t] { t.ok(); },
          "Could not rename that file to \"Deeper\". Something took that name just now, or the folder refused the write. Nothing was renamed." },
        { "description and tags of a preset in it", "Hung", [&t] { t.selectPreset (t.deep); },
          [&t] { t.browser->getActions().doEditMetadata(); }, "Could not read that file." },
        { "OK of description and tags", "Hung", [&t] { t.selectPreset (t.deep); t.browser->getActions().doEditMetadata(); t.type ("Deep", "New words."); },
          [&t] { t.ok(); }, "Could not update that preset's description and tags." },
        { "DELETE of a preset in it", "Hung", [&t] { t.selectPreset (t.deep); t.browser->doDelete(); },
          [&t] { t.browser->getPanels().confirmation().runOk(); }, "Could not move that preset to the Trash (permissions?). It was NOT deleted." },
        { "DELETE of a preset, with the bank root hung", "", [&t] { t.selectPreset (t.deep); },
          [&t] { t.browser->doDelete(); }, "Could not move that preset to the Trash (permissions?). It was NOT deleted." },
        { "DELETE of the folder", "Hung", [&t] { t.browser->getActions().deleteFolder (inBank ("Hung")); },
          [&t] { t.browser->getPanels().confirmation().runOk(); }, "Could not move that folder to the Trash." },
        { "NEW FOLDER inside it", "Hung", [&t] { t.selectPreset (t.deep); t.browser->getActions().doNewFolder(); t.type ("Sub"); },
          [&t] { t.ok(); }, "Could not create that folder (permissions?)" },
        { "rename of the folder", "Hung", [&t] { t.browser->getActions().doRenameFolder (inBank ("Hung")); t.type ("Hang"); },
          [&t] { t.ok(); }, "Could not rename that folder to \"Hang\". Something took that name just now, or the bank refused the write." },
        { "a preset dropped on it", "Hung", nothing,
          [&t] { t.browser->movePreset (t.kick.getFullPathName(), t.folderIndex ("Hung")); }, moved ("\"Kick\"", "\"Hung\"") },
        { "a preset in it dropped elsewhere", "Hung", nothing,
          [&t] { t.browser->movePreset (t.deep.getFullPathName(), t.folderIndex ("Drums")); }, moved ("\"Deep\"", "\"Drums\"") },
        { "a folder dropped on it", "Hung", nothing,
          [&t] { t.browser->moveFolder (inBank ("Keys").getFullPathName(), t.folderIndex ("Hung")); }, moved ("folder \"Keys\"", "\"Hung\"") },
        { "a tag of a preset in it", "Hung", nothing,
          [&t] { t.browser->getActions().toggleTag (t.deep, "warm"); }, "Could not update that preset's tags." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& b = openWithMount (c.hangs);
        c.prepare();
        const auto before = diskNow();
        hung->arm();

        c.act();
        EXPECT_EQ (hung->askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
        EXPECT_TRUE (b.getDiskQueries().isStuck()) << "the question went to the worker and was given up on";
        EXPECT_EQ (b.shownStatusText(), c.status);

        hung->release();
        ASSERT_TRUE (pumpUntil ([&] { return ! b.getDiskQueries().isStuck(); }));
        EXPECT_TRUE (diskNow() == before) << "nothing changed on disk";
    }
}

TEST_F (BrowserHungOperations, TheBankRootsChecksKeepWhatTheListsKnew)
{
    auto& b = openWithMount ({});
    ASSERT_TRUE (b.bankHasEntries());
    hung->arm();

    // Emptied behind the hung root's back (the test's own calls pass by the mount): only an
    // answer from the disk could tell the lists so.
    for (const auto& entry : juce::RangedDirectoryIterator (root(), false, "*", juce::File::findFilesAndDirectories))
        ASSERT_TRUE (entry.getFile().deleteRecursively());

    b.rebuildLists();
    EXPECT_EQ (hung->askedOnMessageThread(), 0) << "the message thread would have waited for the hung root";
    EXPECT_TRUE (b.getDiskQueries().isStuck());
    EXPECT_TRUE (b.bankHasEntries()) << "no answer: the bank is still taken to hold entries";
}

//==============================================================================
// A folder that answers every lookup and listing but hangs where it is written: each
// operation's checks pass, and its first change to the disk blocks (the worker's, never the
// message thread's). The message thread is back within the bound with a status line that says
// the disk has not answered (never that nothing changed: the change may still land), and once
// the disk answers, the operation's real outcome is on disk and in the status line.
TEST_F (BrowserHungOperations, EachOperationWhoseWriteHangsSaysSoAndShowsItsOutcomeOnceTheDiskAnswers)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> hangs;  // the folder whose writes hang
        std::function<void()> prepare;      // before it hangs
        std::function<void()> act;
        juce::String underWay;              // what the status line says while the write hangs
        juce::String outcome;               // and once the disk answered
        std::function<bool()> done;         // what the disk shows then
    };

    auto& t = *this;
    const auto hungFolder = [] { return inBank ("Hung"); };
    const auto bankRoot = [] { return root(); };
    const auto nothing = [] {};
    const auto underWay = [] (const juce::String& what)
    {
        return "The disk has not answered yet; " + what + " is still under way. Its outcome shows here once the disk answers.";
    };
    const auto loadDeep = [&t] { t.processor().setLoadedPreset (t.deep, "Deep"); };
    const auto noteOf = [] (const juce::File& f)
    {
        PresetRecord r;
        return PresetStore::readPresetFile (f, r) ? r.note + "|" + r.tags.joinIntoString (",") : juce::String ("(unreadable)");
    };

    const Case cases[] = {
        { "OK of SAVE", hungFolder, [&t, loadDeep] { loadDeep(); t.browser->doSave (false); t.type ("Deep", "Deeper still."); },
          [&t] { t.ok(); }, underWay ("the save"), "Saved Deep",
          [&t, noteOf] { return noteOf (t.deep) == "Deeper still.|sub" && t.processor().getLoadedFile() == t.deep; } },
        { "OK of SAVE AS into it", hungFolder, [&t] { t.selectPreset (t.deep); t.browser->doSave (true); t.type ("Fresh"); },
          [&t] { t.ok(); }, underWay ("the save"), "Saved Fresh",
          [&t] { return inBank ("Hung/Fresh.VORNPreset").existsAsFile() && t.processor().getLoadedFile() == inBank ("Hung/Fresh.VORNPreset"); } },
        { "the startup default", bankRoot, nothing,
          [&t] { t.browser->getActions().saveAsStartupDefault(); }, underWay ("the save of the startup default"),
          "Saved as the startup default (in the bank root); every new insert of Vorn starts here. Save over it again to change it.",
          [] { return PresetStore::defaultPresetFile().existsAsFile(); } },
        { "OK of RENAME", hungFolder, [&t] { t.selectPreset (t.deep); t.browser->doRename(); t.type ("Deeper"); },
          [&t] { t.ok(); }, underWay ("the rename"), "Renamed to Deeper",
          [&t] { return inBank ("Hung/Deeper.VORNPreset").existsAsFile() && ! t.deep.exists(); } },
        { "OK of description and tags", hungFolder, [&t] { t.selectPreset (t.deep); t.browser->getActions().doEditMetadata(); t.type ("Deep", "New words."); },
          [&t] { t.ok(); }, underWay ("the update of the description and tags"), "Description and tags updated for \"Deep\".",
          [&t, noteOf] { return noteOf (t.deep) == "New words.|sub"; } },
        { "DELETE of a preset in it", hungFolder, [&t] { t.selectPreset (t.deep); t.browser->doDelete(); },
          [&t] { t.browser->getPanels().confirmation().runOk(); }, underWay ("the move to the Trash"), "Deleted (moved to the Trash).",
          [&t] { return ! t.deep.exists() && TestSupport::isolatedHome().getChildFile (".local/share/Trash/files/Deep.VORNPreset").existsAsFile(); } },
        { "DELETE of the folder", hungFolder, [&t] { t.browser->getActions().deleteFolder (inBank ("Hung")); },
          [&t] { t.browser->getPanels().confirmation().runOk(); }, underWay ("the move to the Trash"), "Folder \"Hung\" moved to the Trash.",
          [] { return ! inBank ("Hung").exists(); } },
        { "NEW FOLDER inside it", hungFolder, [&t] { t.selectPreset (t.deep); t.browser->getActions().doNewFolder(); t.type ("Sub"); },
          [&t] { t.ok(); }, underWay ("the new folder"), "Folder \"Sub\" ready; Save will put presets in it.",
          [] { return inBank ("Hung/Sub").isDirectory(); } },
        { "rename of a folder", bankRoot, [&t] { t.browser->getActions().doRenameFolder (inBank ("Keys")); t.type ("Piano Keys"); },
          [&t] { t.ok(); }, underWay ("the folder's rename"), "Folder renamed to \"Piano Keys\".",
          [] { return inBank ("Piano Keys/Piano.VORNPreset").existsAsFile(); } },
        { "a preset dropped on it", hungFolder, nothing,
          [&t] { t.browser->movePreset (t.kick.getFullPathName(), t.folderIndex ("Hung")); }, underWay ("the move"),
          "Moved \"Kick\" to \"Hung\".", [&t] { return inBank ("Hung/Kick.VORNPreset").existsAsFile() && ! t.kick.exists(); } },
        { "a folder dropped on it", hungFolder, nothing,
          [&t] { t.browser->moveFolder (inBank ("Keys").getFullPathName(), t.folderIndex ("Hung")); }, underWay ("the move"),
          "Moved folder \"Keys\" to \"Hung\", with everything in it.", [] { return inBank ("Hung/Keys/Piano.VORNPreset").existsAsFile(); } },
        { "a tag of a preset in it", hungFolder, nothing,
          [&t] { t.browser->getActions().toggleTag (t.deep, "warm"); }, underWay ("the tag change"), "\"warm\" added to \"Deep\".",
          [&t, noteOf] { return noteOf (t.deep) == "Low and slow.|sub,warm"; } },
        { "a star, with the settings folder hung", [] { return PresetStore::globalSettingsFile().getParentDirectory(); },
          [&t] { t.selectPreset (t.deep); PresetStore::globalSettingsFile().getParentDirectory().createDirectory(); },
          [&t] { t.browser->toggleStar (t.browser->getPresetList().list().getSelectedRow()); }, underWay ("the star"),
          "\"Deep\" starred.", [&t] { return PresetStore::isFavourite (t.deep); } },
    };

    double slowestMs = 0.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& b = openWithMount (c.hangs(), HungMount::Hangs::writes);
        c.prepare();
        const auto before = diskNow();
        hung->arm();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        c.act();
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        slowestMs = juce::jmax (slowestMs, tookMs);

        EXPECT_EQ (hung->askedOnMessageThread(), 0) << "the message thread wrote into the hung folder";
        EXPECT_TRUE (hung->waitUntilEntered()) << "the write was not held in the folder";
        EXPECT_LT (tookMs, DiskWorker::defaultWaitMs + 1000.0) << "the message thread waited beyond the bound";
        EXPECT_EQ (b.shownStatusText(), c.underWay);
        EXPECT_TRUE (diskNow() == before) << "nothing changed while the write hangs";

        hung->release();
        EXPECT_TRUE (pumpUntil ([&] { return b.shownStatusText() == c.outcome; })) << b.shownStatusText();
        EXPECT_TRUE (c.done()) << "the outcome is on disk";
        EXPECT_EQ (temporaryFilesIn (root()), 0);
    }

    std::printf ("[ measured ] the message thread came back after at most %.0f ms (bound %d ms)\n", slowestMs, DiskWorker::defaultWaitMs);
}

// Dropping the stars of files that are gone rewrites the settings file, whose folder may hang
// on writes, or whose lock other instances may hold turn after turn: a re-read of the lists
// leaves that write to the worker and never waits for it beyond the bound.
TEST_F (BrowserHungOperations, DroppingTheStarsOfGoneFilesNeverWritesOnTheMessageThread)
{
    closeBrowser();
    layOutBank();
    const auto gone = writePreset ("Keys/Gone");
    juce::String error;
    for (const auto& f : { kick, inBank ("Keys/Piano.VORNPreset"), gone })
        ASSERT_TRUE (PresetStore::toggleFavourite (f, error)) << error;

    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_TRUE (waitForPasses (b));
    ASSERT_TRUE (gone.deleteFile());

    hung = std::make_unique<HungMount> (PresetStore::globalSettingsFile().getParentDirectory(), HungMount::Hangs::writes);
    hung->arm();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    b.rebuildLists();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (hung->askedOnMessageThread(), 0) << "the message thread wrote the settings file";
    EXPECT_TRUE (hung->waitUntilEntered (10000)) << "the worker writes it";
    std::printf ("lists re-read in %.1f ms while the settings folder hangs on writes\n", elapsed);

    // A write that had begun lands once the disk answers; one given up before it began never
    // happens, and the next re-read drops the star.
    hung->release();
    const auto dropped = [] { return PresetStore::loadFavourites().size() == 2; };
    if (! pumpUntil (dropped, 2000))
        b.rebuildLists();
    EXPECT_TRUE (pumpUntil (dropped)) << "the star of the gone file is dropped once the disk answers";
}
