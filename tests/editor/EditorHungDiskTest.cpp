// The user guides lie in the Documents folder, the presets in the bank and the help switch in the
// settings file, any of which may be on a network or FUSE mount that stops answering. The
// editor's menu, its guide and preset folder rows, its opening width and the help switch must
// then come back within the disk worker's bound, as if nothing were there (the switch changed
// for this session), and the message thread must not ask the folder at all (HungMount).

#include "editor/PluginEditor.h"
#include "plugin/HelpSwitch.h"
#include "platform/Platform.h"
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "core/ParamIDs.h"
#include "presets/SettingsFile.h"
#include "support/HungMount.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    /** A guide file in the Documents folder, removed with the scope. */
    struct InstalledGuide
    {
        explicit InstalledGuide (const juce::String& code) : file (PluginEditor::guideFileFor (code))
        {
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText ("%PDF-1.4"));
        }
        ~InstalledGuide() { file.getParentDirectory().deleteRecursively(); }

        const juce::File file;
    };

    /** A folder that hangs once armed, an instance and its editor; the editor and the instance
        go before the folder lets go. */
    struct HungRig
    {
        explicit HungRig (const juce::File& folder, HungMount::Hangs what = HungMount::Hangs::lookups) : hung (folder, what) {}

        TestSupport::ManualClock clock { 10000 };
        HungMount hung;
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
        juce::StringArray opened;

        void openEditor() { editor = std::make_unique<PluginEditor> (processor); }

        /** Lets the folder answer again and opens a fresh editor once the old one's stuck call
            has ended: the old worker gives up at once until then. */
        void releaseAndReopen()
        {
            hung.release();
            editor.reset();
            ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
            openEditor();
        }
    };

    struct OpenerRecorded
    {
        explicit OpenerRecorded (juce::StringArray& opened)
        {
            Platform::setOpenFunction ([&opened] (const juce::String& what) { opened.add (what); return true; });
        }
        ~OpenerRecorded() { Platform::setOpenFunction ({}); }
    };

    bool pumpUntil (const std::function<bool()>& condition)
    {
        return TestSupport::runMessagesUntil (condition, HungMount::holdMs);
    }

    void expectFolderAskedOnlyByTheWorker (const HungMount& hung)
    {
        EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
        EXPECT_GE (hung.insideNow(), 1) << "the call returned while the folder still held the worker";
    }
}

TEST (EditorHungDisk, GuideRowsShowOffAndAGuideDoesNotOpenWhileTheDocumentsFolderHangs)
{
    const InstalledGuide guide ("EN");
    HungRig rig (Platform::documentsFolder());
    OpenerRecorded recorder (rig.opened);
    rig.openEditor();
    auto& editor = *rig.editor;

    rig.hung.arm();
    editor.showMenu();
    expectFolderAskedOnlyByTheWorker (rig.hung);
    ASSERT_TRUE (editor.inlineMenu.isShowingPages());
    const auto& manuals = editor.inlineMenu.getPages().at (1);
    int guideRows = 0;
    for (const auto& item : manuals)
        if (item.text.contains (" - "))
        {
            ++guideRows;
            EXPECT_FALSE (item.enabled) << item.text << ": shown as installed without an answer";
        }
    EXPECT_EQ (guideRows, 6);
    editor.inlineMenu.hide();

    editor.handleMenuResult (3);   // EN - Print, installed but unconfirmed
    EXPECT_EQ (editor.gui.toastProvider(), "MANUALS - that guide is not installed yet.");
    EXPECT_TRUE (rig.opened.isEmpty());
    EXPECT_EQ (rig.hung.askedOnMessageThread(), 0);

    // Once the folder answers again, the installed guide opens.
    rig.releaseAndReopen();
    rig.editor->handleMenuResult (3);
    EXPECT_EQ (rig.opened, juce::StringArray (guide.file.getFullPathName()));
}

TEST (EditorHungDisk, ThePresetFolderIsNotOpenedWhileTheBankHangs)
{
    HungRig rig (PresetStore::bankRoot());
    OpenerRecorded recorder (rig.opened);
    ASSERT_TRUE (PresetStore::bankRoot().isDirectory());
    rig.openEditor();
    auto& editor = *rig.editor;

    rig.hung.arm();
    editor.handleMenuResult (10);
    expectFolderAskedOnlyByTheWorker (rig.hung);
    EXPECT_EQ (editor.gui.toastProvider(), "The preset folder is not there yet.");
    EXPECT_TRUE (rig.opened.isEmpty());

    rig.releaseAndReopen();
    rig.editor->handleMenuResult (10);
    EXPECT_EQ (rig.opened, juce::StringArray (PresetStore::bankRoot().getFullPathName()));
}

TEST (EditorHungDisk, AnEditorOpensAtTheDefaultWidthWhileTheBankHangs)
{
    // The width an editor opens at when the Default names none.
    int plainWidth = 0;
    {
        PresetStore::defaultPresetFile().deleteFile();
        PluginProcessor processor;
        PluginEditor editor (processor);
        plainWidth = editor.getWidth();
    }

    const int storedWidth = plainWidth + 120;
    ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (storedWidth));
    {
        HungRig rig (PresetStore::bankRoot());
        rig.openEditor();
        ASSERT_EQ (rig.editor->getWidth(), storedWidth) << "the Default's width, while the bank answers";
    }

    HungRig rig (PresetStore::bankRoot());
    rig.hung.arm();
    rig.openEditor();
    expectFolderAskedOnlyByTheWorker (rig.hung);
    EXPECT_EQ (rig.editor->getWidth(), plainWidth);

    rig.hung.release();
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
    PresetStore::defaultPresetFile().deleteFile();
}

TEST (EditorHungDisk, TheHelpSwitchChangesForThisSessionWhileTheSettingsFolderHangs)
{
    ASSERT_TRUE (PresetStore::writeGlobalSetting (tooltipSettingKey, 0));
    tooltipOn.store (0);
    HungRig rig (PresetStore::globalSettingsFile().getParentDirectory());
    rig.openEditor();

    rig.hung.arm();
    rig.editor->handleMenuResult (12);
    expectFolderAskedOnlyByTheWorker (rig.hung);
    EXPECT_EQ (tooltipOn.load(), 1);

    rig.editor->handleMenuResult (12);
    EXPECT_EQ (tooltipOn.load(), 0);
    EXPECT_EQ (rig.hung.askedOnMessageThread(), 0);

    rig.hung.release();
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
}

TEST (EditorHungDisk, SetDefaultSizeSaysTheSizeWasNotChangedWhileTheBankHangs)
{
    PresetStore::defaultPresetFile().deleteFile();
    HungRig rig (PresetStore::bankRoot());
    rig.openEditor();
    ASSERT_EQ (PresetStore::readDefaultWindowWidth(), 0);

    rig.hung.arm();
    rig.editor->handleMenuResult (11);
    expectFolderAskedOnlyByTheWorker (rig.hung);
    EXPECT_EQ (rig.editor->gui.toastProvider(), "SIZE - could not write the Default preset. The default size was NOT changed.");

    rig.releaseAndReopen();
    EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 0) << "written once the bank answered, after the toast said it was not";

    // Once the bank answers, the size is written.
    rig.editor->handleMenuResult (11);
    EXPECT_GT (PresetStore::readDefaultWindowWidth(), 0);
    PresetStore::defaultPresetFile().deleteFile();
}

// SIZE's toast is the truth while its write has not answered: a write that had not begun when
// the bound ran out never happens (the Default keeps its width, and the toast says so), and one
// that had begun is still on its way (the toast says that, and the real outcome follows once
// the disk answers).
TEST (EditorHungDisk, SetDefaultSizeSaysWhatIsTrueWhileItsWriteHangsAndShowsTheOutcomeOnceItAnswers)
{
    struct Case
    {
        const char* what;
        HungMount::Hangs hangs;
        juce::String whileHung;
        int widthAfter;
        juce::String outcome;       // empty: none comes
    };

    const Case cases[] = {
        { "a bank that hangs on lookups: the write never begins", HungMount::Hangs::lookups,
          "SIZE - could not write the Default preset. The default size was NOT changed.", 1000, {} },
        { "a bank that answers lookups and hangs on writes", HungMount::Hangs::writes,
          "SIZE - the disk has not answered yet, so the default size may still change. The outcome shows here once it answers.",
          1200, "SIZE - a new instance will open at 1200 px wide." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetStore::defaultPresetFile().deleteFile();
        ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (1000));
        {
            HungRig rig (PresetStore::bankRoot(), c.hangs);
            rig.openEditor();
            rig.editor->setSize (1200, 648);
            ASSERT_EQ (rig.editor->frameArea().getWidth(), 1200);

            rig.hung.arm();
            rig.editor->handleMenuResult (11);
            expectFolderAskedOnlyByTheWorker (rig.hung);
            EXPECT_EQ (rig.editor->gui.toastProvider(), c.whileHung);

            rig.hung.release();
            if (c.outcome.isNotEmpty())
            {
                EXPECT_TRUE (pumpUntil ([&] { return rig.editor->gui.toastProvider() == c.outcome; }))
                    << rig.editor->gui.toastProvider();
            }
            rig.editor.reset();
        }
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));

        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), c.widthAfter);
        EXPECT_EQ (PresetStore::bankRoot().findChildFiles (juce::File::findFiles, false, "*_temp*").size(), 0);
    }
    PresetStore::defaultPresetFile().deleteFile();
}

// A first start on a slow disk (every flush takes longer than the bound): the instance goes on
// without its Default while the write is on its way, and once the write has landed, the Default
// is what the instance shows, as a start-up load would have made it. The screen and the disk
// agree.
TEST (EditorHungDisk, AFirstStartOnASlowDiskShowsItsDefaultOnceItsWriteHasLanded)
{
    PresetStore::defaultPresetFile().deleteFile();
    ASSERT_TRUE (PresetStore::bankRoot().createDirectory().wasOk());
    {
        HungMount slow (PresetStore::bankRoot(), HungMount::Hangs::flushes);
        slow.arm();

        PluginProcessor processor;
        ASSERT_TRUE (slow.waitUntilEntered()) << "the write of the Default reached the disk's flush";
        EXPECT_EQ (slow.askedOnMessageThread(), 0);
        EXPECT_EQ (processor.getLoadedName(), "") << "nothing loaded while the write is on its way";

        auto editor = std::make_unique<PluginEditor> (processor);
        EXPECT_EQ (editor->bankBar->getPresetName(), "INIT");

        slow.release();
        EXPECT_TRUE (pumpUntil ([&] { return processor.getLoadedName() == "Default"; }));
        EXPECT_TRUE (pumpUntil ([&] { return editor->bankBar->getPresetName() == "Default"; }))
            << editor->bankBar->getPresetName();
        EXPECT_EQ (processor.abCompare().labels[0], "Default");

        PresetRecord written;
        ASSERT_TRUE (PresetStore::readPresetFile (PresetStore::defaultPresetFile(), written));
        EXPECT_EQ (written.params.size(), (size_t) 13);
        for (const auto& [id, value] : written.params)
            EXPECT_EQ (processor.getValueTreeState().getRawParameterValue (id)->load(), value) << id;

        editor.reset();
    }
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
    PresetStore::defaultPresetFile().deleteFile();
}

// What the user set up in A/B before a slow first start's Default landed is the user's: the
// late Default leaves the slots and the parameters alone, even where the live values still
// equal the ones it wrote.
TEST (EditorHungDisk, ALateDefaultNeverOverwritesSlotsTheUserHasSetUp)
{
    PresetStore::defaultPresetFile().deleteFile();
    ASSERT_TRUE (PresetStore::bankRoot().createDirectory().wasOk());
    {
        HungMount slow (PresetStore::bankRoot(), HungMount::Hangs::flushes);
        slow.arm();

        PluginProcessor processor;
        ASSERT_TRUE (slow.waitUntilEntered()) << "the write of the Default reached the disk's flush";

        // B starts as a copy of A and gets its own Mix; back on A, the live values are again
        // the ones the Default holds.
        auto& ab = processor.abCompare();
        auto* mix = processor.getValueTreeState().getParameter (ParamIDs::mix);
        const auto mixBefore = mix->getValue();
        ASSERT_EQ (ab.select (1), 1);
        mix->setValueNotifyingHost (mixBefore < 0.5f ? 0.9f : 0.1f);
        const auto mixInB = mix->getValue();
        ASSERT_EQ (ab.select (0), 2);
        ASSERT_EQ (mix->getValue(), mixBefore);

        // The write lands; its answer follows at once, and a Default taking over would show
        // within a second of it.
        slow.release();
        ASSERT_TRUE (pumpUntil ([] { return PresetStore::defaultPresetFile().existsAsFile(); })) << "the write landed";
        TestSupport::runMessagesUntil ([&] { return processor.getLoadedName().isNotEmpty(); }, 1000);
        EXPECT_EQ (processor.getLoadedName(), "");
        EXPECT_EQ (ab.live, 0);
        EXPECT_EQ (ab.select (1), 2);
        EXPECT_EQ (mix->getValue(), mixInB) << "B keeps the user's Mix";
    }
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
    PresetStore::defaultPresetFile().deleteFile();
}

// The instance outlives the editor that asked for SIZE: a write that lands after the editor has
// closed is still the instance's own, never a change on disk that refuses the next SAVE.
TEST (EditorHungDisk, ASizeWriteLandingAfterTheEditorClosedIsNoChangeOnDisk)
{
    PresetStore::defaultPresetFile().deleteFile();
    ASSERT_TRUE (PresetStore::bankRoot().createDirectory().wasOk());
    {
        HungRig rig (PresetStore::bankRoot(), HungMount::Hangs::writes);
        // The Default loaded from the browser, as its file.
        rig.processor.setLoadedPreset (PresetStore::defaultPresetFile(), "Default");
        rig.openEditor();
        rig.editor->setSize (1200, 648);

        rig.hung.arm();
        rig.editor->handleMenuResult (11);
        ASSERT_TRUE (rig.editor->gui.toastProvider().startsWith ("SIZE - the disk has not answered yet"))
            << rig.editor->gui.toastProvider();
        rig.editor.reset();

        rig.hung.release();
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
        bool delivered = false;
        juce::MessageManager::callAsync ([&] { delivered = true; });
        ASSERT_TRUE (pumpUntil ([&] { return delivered; }));
        ASSERT_EQ (PresetStore::readDefaultWindowWidth(), 1200);

        juce::File file;
        juce::int64 mtimeMs = 0;
        juce::String name;
        Platform::FileIdentity identity;
        rig.processor.getLoadedPreset (file, mtimeMs, name, identity);
        EXPECT_EQ (PresetStore::planSave (file, mtimeMs, {}, false, name, identity).error, "")
            << "a SAVE of the Default goes ahead";
    }
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
    PresetStore::defaultPresetFile().deleteFile();
}

TEST (EditorHungDisk, ClosingTheEditorWhileAFolderOfTheBankHangsNeverWaitsForIt)
{
    const auto hungFolder = PresetStore::bankRoot().getChildFile ("Hung");
    ASSERT_TRUE (hungFolder.createDirectory().wasOk());
    PresetRecord pad;
    pad.name = "Pad";
    pad.params["ov_vorn_mix_s"] = 50.0f;
    ASSERT_TRUE (PresetStore::writePresetFile (hungFolder.getChildFile ("Pad.VORNPreset"), pad, nullptr));

    const int postedBefore = FingerprintThread::getPassesPostedInProcess();
    const int lingeringBefore = FingerprintThread::getLingering();
    {
        HungRig rig (hungFolder);
        rig.openEditor();
        auto& browser = *rig.editor->browser;

        // The browser opens and its polling thread walks into the folder, which has stopped
        // answering: the thread is held there, as in a read on a hung mount.
        rig.hung.arm();
        rig.editor->bankBar->onNameClicked();
        ASSERT_TRUE (browser.isVisible());
        for (int i = 0; i < 1000 && rig.hung.insideNow() == 0; ++i)
            juce::Thread::sleep (10);
        ASSERT_GE (rig.hung.insideNow(), 1);
        ASSERT_TRUE (browser.getWatcher().isPassRunning()) << "the polling thread is the one held";

        const auto start = juce::Time::getMillisecondCounterHiRes();
        rig.editor.reset();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("editor closed with its polling thread held in a hung folder in %.1f ms\n", elapsed);

        // Closing used to wait 4 s for the thread; the bound leaves room for a busy machine.
        EXPECT_LT (elapsed, 1000.0) << "closing waited for the hung folder";
        EXPECT_EQ (FingerprintThread::getLingering(), lingeringBefore + 1) << "the held thread lives on, never killed";

        // Once the folder answers, the thread ends by itself and posts nothing: every message
        // posted so far is delivered (the sentinel comes last), and none came from it.
        rig.hung.release();
        EXPECT_TRUE (FingerprintThread::waitUntilNoneLinger (HungMount::holdMs));
        bool sentinel = false;
        juce::MessageManager::callAsync ([&sentinel] { sentinel = true; });
        for (int i = 0; i < 1000 && ! sentinel; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_TRUE (sentinel);
        EXPECT_EQ (FingerprintThread::getPassesPostedInProcess(), postedBefore);
        EXPECT_EQ (rig.hung.askedOnMessageThread(), 0);
    }

    hungFolder.deleteRecursively();
}
