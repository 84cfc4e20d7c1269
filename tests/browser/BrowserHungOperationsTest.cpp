// Every bank operation aimed at a folder that stops answering (a hung network or FUSE mount)
// gives up within the disk's bound instead of holding the message thread: its question went to
// the browser's worker, which the folder holds (HungMount), the message thread never asked the
// folder itself, and the operation reports its own failure. Once the folder answers again, the
// bank and the Trash are exactly as they were: nothing was half done.

#include "browser/BrowserFixture.h"
#include "support/HungMount.h"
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
        closeBrowser();
        layOutBank();
        auto& b = makeBrowser();
        b.setOpen (true);
        EXPECT_TRUE (waitForPasses (b));
        hung = std::make_unique<HungMount> (hangs.isEmpty() ? root() : inBank (hangs));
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
