/*
 * Tests the editor's inline menu: which rows its two pages build from the installed guide files
 * and the tooltip switch, and what each result id does when handled, whether opening a guide, the
 * preset folder or the quick guide, storing the window width in the Default preset, or flipping
 * the help switch. A fixture builds a processor and editor and swaps the platform's open function
 * for one that records each request in a list. Two scoped helpers point the documents folder at a
 * path full of shell syntax and set an environment variable, and restore both afterwards. The last
 * group watches the processor's listener notices and the Default preset's modification time.
 */
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "plugin/HelpSwitch.h"
#include "presets/SavePlanning.h"
#include "presets/SettingsFile.h"
#include "editor/PluginEditor.h"
#include "platform/Platform.h"
#include "support/IsolatedHome.h"
#include "support/ManualClock.h"
#include "ui/TooltipsEnabled.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;

    /** A row's id, or the page a link row opens. */
    juce::String rowKey (const vorn::InlineMenu::Item& item)
    {
        // Link rows are keyed by the page they open rather than by id, so the row on page 0 that
        // leads to page 1 reads "page 1".
        return item.linkedPage != vorn::InlineMenu::noPage ? "page " + juce::String (item.linkedPage) : juce::String (item.id);
    }

    // Members are built in declaration order, so the clock exists before the processor and editor
    // are constructed and is destroyed after them.
    struct MenuRowsFixture : ::testing::Test
    {
        TestSupport::ManualClock clock { 10000 };
        PluginProcessor processor;
        PluginEditor editor { processor };
        // Holds each path or address passed to the open function in call order, so tests index it
        // by how many opens came before.
        juce::StringArray opened;

        MenuRowsFixture()
        {
            // Records the request and reports success, so menu results can be checked without
            // anything being launched.
            Platform::setOpenFunction ([this] (const juce::String& what) { opened.add (what); return true; });
        }

        // The recording lambda captures this, so it is cleared here and cannot outlive the
        // fixture.
        ~MenuRowsFixture() override { Platform::setOpenFunction ({}); }
    };

    TEST_F (MenuRowsFixture, BothPagesWithGuideRowsEnabledOnlyForInstalledGuides)
    {
        // Only the English print guide is installed.
        const auto guide = PluginEditor::guideFileFor ("EN");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));

        // tooltipOn is read when the menu is built, so it must be set before showMenu to decide
        // the tooltip row's text and tick.
        tooltipOn.store (1);
        editor.showMenu();
        ASSERT_TRUE (editor.inlineMenu.isShowingPages());

        const auto describe = [] (const vorn::InlineMenu::Item& item)
        {
            if (item.separator)
                return juce::String ("---");
            // Flattens a row to its key, its text and a fixed order of flags, so a whole page
            // compares as one string array.
            return rowKey (item) + " " + item.text + (item.header ? " [header]" : "")
                 + (item.enabled ? "" : " [off]") + (item.ticked ? " [ticked]" : "")
                 + (item.helpText.isEmpty() ? "" : " [help]");
        };

        const auto& pages = editor.inlineMenu.getPages();
        ASSERT_EQ (pages.size(), 2u);
        juce::StringArray page0, page1;
        for (const auto& item : pages[0]) page0.add (describe (item));
        for (const auto& item : pages[1]) page1.add (describe (item));

        // The tooltip row carries the tick because the switch was set to 1 before the menu was
        // built.
        EXPECT_EQ (page0, juce::StringArray ({ "1 About", "page 1 Manuals", "---", "12 Tooltip is ON [ticked]",
                                               "10 Open Preset Folder", "11 Set Default Size" }));
        // Page 1 opens with the link back to page 0; its text is built from UTF-8 bytes so that it
        // compares exactly.
        juce::StringArray expected1 { juce::String (juce::CharPointer_UTF8 ("page 0 \xe2\x80\xb9  Back")) };
        // With only the EN print file present, row 3 is the only enabled guide row; Quick Guides
        // stays enabled because it needs no file, and the header is off.
        expected1.addArray (juce::StringArray ({ "0 Manuals [header] [off]", "9 Quick Guides", "---",
                                               "6 EN - Dark [off]", "3 EN - Print", "7 DE - Dark [off]",
                                               "4 DE - Print [off]", "8 JA - Dark [off]", "5 JA - Print [off]" }));
        EXPECT_EQ (page1, expected1);

        editor.inlineMenu.hide();
        tooltipOn.store (0);
        editor.showMenu();
        // Index 3 of page 0 is the tooltip row (About, Manuals, separator, tooltip); with the
        // switch at 0 it reads OFF and has no tick.
        EXPECT_EQ (describe (editor.inlineMenu.getPages()[0][3]), "12 Tooltip is OFF");
        guide.deleteFile();
    }

    TEST_F (MenuRowsFixture, TheHelpSwitchFlipsSavesAndEndsAToast)
    {
        tooltipOn.store (0);
        editor.showToast ("Something happened.", 4000);
        ASSERT_TRUE (editor.isToastShowing());

        // Result 12 is the tooltip row: handling it flips 0 to 1, writes "1" to the global
        // settings and ends the toast.
        editor.handleMenuResult (12);
        EXPECT_EQ (tooltipOn.load(), 1);
        EXPECT_EQ (PresetStore::readGlobalSetting (tooltipSettingKey), "1");
        EXPECT_FALSE (editor.isToastShowing()) << "switching help ends the toast at once";

        // The same flip without the menu returns the switch to 0, and the provider the UI asks
        // reads it at once.
        editor.toggleTooltips();
        EXPECT_EQ (tooltipOn.load(), 0);
        EXPECT_EQ (PresetStore::readGlobalSetting (tooltipSettingKey), "0");
        EXPECT_FALSE (vorn::tooltipsEnabledProvider()());
    }

    TEST_F (MenuRowsFixture, ResultsOpenGuidesTheFolderAndTheQuickGuide)
    {
        // Result 3 is EN print; with no file installed it shows a toast and never calls the
        // opener.
        editor.handleMenuResult (3);   // no guide installed
        EXPECT_EQ (editor.gui.toastProvider(), "MANUALS - that guide is not installed yet.");
        EXPECT_TRUE (opened.isEmpty());

        const auto guide = PluginEditor::guideFileFor ("DE_D");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));
        // Result 7 is DE dark, whose file code is DE_D; the opener receives its full path exactly
        // once.
        editor.handleMenuResult (7);
        EXPECT_EQ (opened, juce::StringArray (guide.getFullPathName()));
        EXPECT_TRUE (guide.getFileName() == "Vorn User Guide-DE_D.pdf");
        guide.deleteFile();

        // Quick Guides (9) opens an address as the second entry, and the preset folder (10) opens
        // the bank root as the third.
        editor.handleMenuResult (9);
        EXPECT_EQ (opened[1], "https://www.orvane.example/vorn/quick-guide");

        editor.handleMenuResult (10);
        EXPECT_EQ (opened[2], PresetStore::bankRoot().getFullPathName());

        // An unknown id does nothing, so the open count stays at 3.
        editor.handleMenuResult (99);   // no such row: nothing
        EXPECT_EQ (opened.size(), 3);
    }

    TEST_F (MenuRowsFixture, SetDefaultSizeWritesTheWidthIntoTheDefault)
    {
        // Only the width is checked: 1234 appears in the toast and in the stored default.
        editor.setSize (1234, 666);
        editor.handleMenuResult (11);
        EXPECT_EQ (editor.gui.toastProvider(), "SIZE - a new instance will open at 1234 px wide.");
        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1234);
    }

    TEST_F (MenuRowsFixture, AboutRowOpensTheAboutBox)
    {
        // Result 1 sets the box's open count to 1; the box becomes visible only on the editor's
        // next main-timer tick.
        editor.handleMenuResult (1);
        EXPECT_EQ (editor.aboutBox.open, 1);
        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_TRUE (editor.aboutBox.isVisible());
    }

    //==============================================================================
    juce::String describeRow (const vorn::InlineMenu::Item& item)
    {
        // A shorter form than describe, with no header, tick or help flags, so the header row
        // reads "0 Manuals [off]".
        if (item.separator)
            return "---";
        return rowKey (item) + " " + item.text + (item.enabled ? "" : " [off]");
    }

    TEST_F (MenuRowsFixture, WithoutGuidesEveryLanguageRowIsOffButTheQuickGuides)
    {
        // A folder named like a guide is no guide.
        const auto folder = PluginEditor::guideFileFor ("JA");
        // A directory at the guide's path checks that a row is enabled only for a file, not for
        // any existing path.
        ASSERT_TRUE (folder.createDirectory().wasOk());

        editor.showMenu();
        juce::StringArray rows;
        for (const auto& item : editor.inlineMenu.getPages()[1])
            rows.add (describeRow (item));

        EXPECT_EQ (rows.joinIntoString (" | "),
                   juce::String (juce::CharPointer_UTF8 ("page 0 \xe2\x80\xb9  Back | 0 Manuals [off] | 9 Quick Guides | --- | "))
                       + "6 EN - Dark [off] | 3 EN - Print [off] | 7 DE - Dark [off] | 4 DE - Print [off] | "
                         "8 JA - Dark [off] | 5 JA - Print [off]");

        // Chosen anyway (the menu was built before the file went): a message, nothing opened.
        editor.inlineMenu.hide();
        // Result 5 is JA print; the handler checks the disk itself, so a directory at that path
        // produces the message and no open.
        editor.handleMenuResult (5);
        EXPECT_EQ (editor.gui.toastProvider(), "MANUALS - that guide is not installed yet.");
        EXPECT_TRUE (opened.isEmpty());
        folder.deleteRecursively();
    }

    TEST_F (MenuRowsFixture, EveryGuideRowOpensItsOwnFile)
    {
        struct Case { int id; const char* code; };
        // Ids 3 to 5 are the print guides and 6 to 8 the dark ones, whose codes add _D.
        const Case cases[] = { { 3, "EN" }, { 4, "DE" }, { 5, "JA" }, { 6, "EN_D" }, { 7, "DE_D" }, { 8, "JA_D" } };

        for (const auto& c : cases)
        {
            const auto guide = PluginEditor::guideFileFor (c.code);
            ASSERT_TRUE (guide.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));
        }

        editor.showMenu();
        for (const auto& item : editor.inlineMenu.getPages()[1])
            EXPECT_TRUE (item.enabled || item.header || item.separator) << item.text;
        editor.inlineMenu.hide();

        for (const auto& c : cases)
        {
            opened.clear();
            editor.handleMenuResult (c.id);
            EXPECT_EQ (opened, juce::StringArray (PluginEditor::guideFileFor (c.code).getFullPathName())) << c.id;
            // Each guide's file name is a fixed prefix, the language code and ".pdf".
            EXPECT_EQ (PluginEditor::guideFileFor (c.code).getFileName(), "Vorn User Guide-" + juce::String (c.code) + ".pdf");
        }

        // All guides share one parent folder, which is removed along with its contents.
        PluginEditor::guideFileFor ("EN").getParentDirectory().deleteRecursively();
    }

    /** Points the desktop's documents folder (where the guides are looked up) at a folder whose
        name a shell would run commands from, for the length of a scope. */
    struct HostileDocuments
    {
        // The file the shell commands in the folder name would create; if it is absent after an
        // open, no shell ran the path.
        juce::File marker = TestSupport::isolatedHome().getChildFile ("ran");
        juce::File folder;
        juce::File config = Platform::userSettingsFolder().getChildFile ("user-dirs.dirs");

        HostileDocuments()
        {
            const auto m = marker.getFullPathName();
            // The name holds command substitution in both forms, both kinds of quote, & and ;,
            // each of which a shell would act on.
            folder = juce::File (TestSupport::isolatedHome().getFullPathName() + "/Docs $(touch " + m + ") `touch " + m
                                 + "` 'single' \"double\" & more; done");

            // user-dirs.dirs is shell syntax: in double quotes, \ " $ and ` are escaped.
            juce::String quoted;
            // Each shell-special character gets a backslash in front, so "$" is written as "\$"
            // and reading the line back gives the literal path.
            for (auto c : folder.getFullPathName())
            {
                if (c == '\\' || c == '"' || c == '$' || c == '`')
                    quoted << '\\';
                quoted << juce::String::charToString (c);
            }

            config.getParentDirectory().createDirectory();
            // The single XDG_DOCUMENTS_DIR line is what sends documentsFolder to this folder, as
            // the check after construction confirms.
            config.replaceWithText ("XDG_DOCUMENTS_DIR=\"" + quoted + "\"\n", false, false, "\n");
        }

        // The config goes first so the documents folder reverts, then the hostile folder is
        // removed with any guides installed in it.
        ~HostileDocuments() { config.deleteFile(); folder.deleteRecursively(); }

        // guideFileFor resolves against the documents folder in effect when it is called, so this
        // works only while the scope lives.
        juce::File installGuide (const juce::String& code) const
        {
            const auto guide = PluginEditor::guideFileFor (code);
            guide.getParentDirectory().createDirectory();
            guide.replaceWithText ("%PDF-1.4");
            return guide;
        }
    };

    TEST_F (MenuRowsFixture, AGuideUnderAFolderNamedLikeShellCodeReachesTheOpenerAsOneLiteralArgument)
    {
        HostileDocuments documents;
        // Confirms the escaped line was read back to exactly this folder before anything depends
        // on it.
        ASSERT_EQ (Platform::documentsFolder(), documents.folder);

        const auto guide = documents.installGuide ("EN_D");
        ASSERT_TRUE (guide.existsAsFile()) << guide.getFullPathName();
        // Guides sit in a fixed chain of subfolders under the documents folder.
        ASSERT_TRUE (guide.getFullPathName().startsWith (documents.folder.getFullPathName() + "/Orvane/Vorn/User Guides/"));

        editor.showMenu();
        // Index 4 of page 1 is EN dark: the back link, header, Quick Guides and separator come
        // first.
        EXPECT_EQ (describeRow (editor.inlineMenu.getPages()[1][4]), "6 EN - Dark");
        editor.inlineMenu.hide();

        editor.handleMenuResult (6);
        ASSERT_EQ (opened.size(), 1);
        // The path arrives as one unchanged string, and the missing marker shows none of its
        // commands ran.
        EXPECT_EQ (opened[0], guide.getFullPathName());
        EXPECT_FALSE (documents.marker.exists());
    }

    /** Sets an environment variable for the length of a scope. */
    struct ScopedEnv
    {
        ScopedEnv (const char* name, const juce::String& value) : key (name)
        {
            // The string std::getenv returns may change with a later setenv, so the old value is
            // copied before overwriting.
            if (const char* old = std::getenv (name))
                previous = old, hadValue = true;
            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedEnv()
        {
            // Restores the old value, or removes the variable when there was none, leaving the
            // environment as it was found.
            if (hadValue)
                ::setenv (key, previous.c_str(), 1);
            else
                ::unsetenv (key);
        }

        // Only the caller's pointer is stored, so the name must outlive this object; a string
        // literal does.
        const char* key;
        std::string previous;
        bool hadValue = false;
    };

    TEST_F (MenuRowsFixture, TheDesktopOpenerGetsThatGuideAsXdgOpensOnlyArgumentWithoutAShell)
    {
        Platform::setOpenFunction ({});   // the real opener this time
        HostileDocuments documents;
        const auto guide = documents.installGuide ("DE");

        // A stand-in for xdg-open, first on the search path, that records its arguments.
        const auto bin = TestSupport::isolatedHome().getChildFile ("fake-bin");
        const auto log = TestSupport::isolatedHome().getChildFile ("xdg-open-argv.txt");
        ASSERT_TRUE (bin.createDirectory().wasOk());
        const auto script = bin.getChildFile ("xdg-open");
        // The script writes its argument count and then each argument, each followed by "|", into
        // a .part file and renames it, so the log appears complete at once; "1|path|" means
        // exactly one argument, the path.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + log.getFullPathName() + ".part\"\n"
                                             "mv \"" + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\n",
                                             false, false, "\n"));
        // Without the execute bits the path search would skip the script.
        ASSERT_EQ (::chmod (script.getFullPathName().toRawUTF8(), 0755), 0);
        const char* path = std::getenv ("PATH");
        // The fake folder is prepended so it is found before any system xdg-open, with
        // /usr/bin:/bin used when PATH is unset.
        ScopedEnv searchPath ("PATH", bin.getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

        editor.handleMenuResult (4);
        // Polls for up to 5000 ms in 10 ms steps.
        for (int waited = 0; waited < 5000 && ! log.existsAsFile(); waited += 10)
            juce::Thread::sleep (10);   // another process writes it: no clock of ours to drive

        ASSERT_TRUE (log.existsAsFile());
        EXPECT_EQ (log.loadFileAsString(), "1|" + guide.getFullPathName() + "|");
        EXPECT_FALSE (documents.marker.exists());
        // No toast appears, because the open was reported as successful.
        EXPECT_FALSE (editor.isToastShowing());
        bin.deleteRecursively();
        log.deleteFile();
    }

    //==============================================================================
    /** Records what the processor tells its host about itself. */
    struct HostChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Only whole-processor notices are kept; parameter changes are ignored.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { details.push_back (d); }
        std::vector<juce::AudioProcessorListener::ChangeDetails> details;
    };

    bool onlyStateChanged (const juce::AudioProcessorListener::ChangeDetails& d)
    {
        // True only when the notice is a non-parameter state change with no latency, parameter
        // info or program change.
        return d.nonParameterStateChanged && ! d.latencyChanged && ! d.parameterInfoChanged && ! d.programChanged;
    }

    TEST_F (MenuRowsFixture, SetDefaultSizeReStampsTheLoadedDefaultAndTellsTheHost)
    {
        const auto defaultFile = PresetStore::defaultPresetFile();
        ASSERT_TRUE (defaultFile.existsAsFile());
        // Backdating by 5 minutes makes sure rewriting the file gives a different time, as the
        // check below requires.
        ASSERT_TRUE (defaultFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
        processor.setLoadedPreset (defaultFile, "Default");
        const auto before = processor.getLoadedMtimeMs();

        HostChanges host;
        processor.addListener (&host);
        editor.setSize (1234, 666);
        // Storing the width rewrites the loaded Default; the processor takes its new time, so the
        // file does not look changed by someone else, and the host gets one notice.
        editor.handleMenuResult (11);
        processor.removeListener (&host);

        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1234);
        EXPECT_EQ (editor.gui.toastProvider(), "SIZE - a new instance will open at 1234 px wide.");
        juce::int64 onDisk = 0;
        ASSERT_TRUE (Platform::lastWriteTimeMs (defaultFile, onDisk));
        EXPECT_NE (onDisk, before);
        EXPECT_EQ (processor.getLoadedMtimeMs(), onDisk) << "the Default's new time was taken";
        EXPECT_FALSE (PresetStore::changedOnDisk (defaultFile, processor.getLoadedMtimeMs()));
        EXPECT_EQ (processor.getLoadedName(), "Default");

        ASSERT_EQ (host.details.size(), 1u);
        EXPECT_TRUE (onlyStateChanged (host.details[0]));

        // Another preset loaded: its bookkeeping is left alone.
        const auto other = PresetStore::bankRoot().getChildFile ("Other.VORNPreset");
        processor.setLoadedPreset (other, "Other");
        editor.handleMenuResult (11);
        EXPECT_EQ (processor.getLoadedFile(), other);
        EXPECT_EQ (processor.getLoadedName(), "Other");
    }

    TEST_F (MenuRowsFixture, SetDefaultSizeNeverHidesAnotherProgramsChangeToTheLoadedDefault)
    {
        const auto defaultFile = PresetStore::defaultPresetFile();
        ASSERT_TRUE (defaultFile.existsAsFile());
        ASSERT_TRUE (defaultFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
        processor.setLoadedPreset (defaultFile, "Default");
        const auto loadedTime = processor.getLoadedMtimeMs();

        // Another program rewrites the Default after it was loaded.
        ASSERT_TRUE (defaultFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2)));
        ASSERT_TRUE (PresetStore::changedOnDisk (defaultFile, loadedTime));

        editor.setSize (1234, 666);
        editor.handleMenuResult (11);

        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1234);
        // The time stays as it was at load, so the outside change is not hidden by this program's
        // own write.
        EXPECT_EQ (processor.getLoadedMtimeMs(), loadedTime) << "the loaded time still tells of the other program's change";
        EXPECT_TRUE (PresetStore::changedOnDisk (defaultFile, processor.getLoadedMtimeMs()));
    }

    TEST_F (MenuRowsFixture, ADefaultThatCannotBeWrittenKeepsTheOldSizeAndStillTellsTheHost)
    {
        // The width is set to 1100 first, so a failed write can be seen keeping it.
        ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (1100));
        const auto defaultFile = PresetStore::defaultPresetFile();
        const auto kept = defaultFile.getSiblingFile ("kept.bin");
        ASSERT_TRUE (defaultFile.moveFileTo (kept));
        // A folder in the Default's place makes the write fail; the real file waits in kept.bin to
        // be restored.
        ASSERT_TRUE (defaultFile.createDirectory().wasOk());   // a folder in the Default's place

        HostChanges host;
        processor.addListener (&host);
        editor.setSize (1300, 702);
        editor.handleMenuResult (11);
        processor.removeListener (&host);

        EXPECT_EQ (editor.gui.toastProvider(), "SIZE - could not write the Default preset. The default size was NOT changed.");
        EXPECT_TRUE (defaultFile.isDirectory());
        ASSERT_EQ (host.details.size(), 1u);
        // The host is told even though the write failed.
        EXPECT_TRUE (onlyStateChanged (host.details[0]));

        defaultFile.deleteRecursively();
        ASSERT_TRUE (kept.moveFileTo (defaultFile));
        // After the file is moved back it reads 1100 again, so the failed attempt left it
        // untouched.
        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1100);
    }

    TEST_F (MenuRowsFixture, SetDefaultSizeShowsANewDefaultInTheOpenBrowserUnlessAPanelAsks)
    {
        auto& browser = *editor.browser;
        const auto defaultFile = PresetStore::defaultPresetFile();
        // Reports whether the browser's current list holds the Default, which follows the
        // browser's last walk of the bank.
        const auto listed = [&browser, &defaultFile] { return browser.getPresetList().all().contains (defaultFile); };

        ASSERT_TRUE (defaultFile.deleteFile());
        browser.setOpen (true);
        ASSERT_TRUE (browser.isVisible());

        // Opening shows the last walk of the bank; the pass it starts finds the Default gone.
        for (int i = 0; i < 1000 && listed(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The dispatch loop runs in 10 ms steps, up to 1000 times, until the background pass drops
        // the deleted Default.
        ASSERT_FALSE (listed());

        // A panel shows: its question stays over the lists as they were.
        browser.openSavePanel (vorn::OVBankBrowser::PanelSetup (vorn::OVBankBrowser::PanelMode::saveAs));
        // With the save panel up, result 11 recreates the Default on disk, but the lists stay as
        // they were.
        ASSERT_TRUE (browser.getPanels().savePanel().isVisible());
        editor.handleMenuResult (11);
        EXPECT_TRUE (defaultFile.existsAsFile());
        EXPECT_FALSE (listed());

        // Without a panel the lists follow the disk at once.
        browser.closeSavePanel();
        ASSERT_TRUE (defaultFile.deleteFile());
        // Rebuilds the lists to match the disk, so the check afterwards starts from the Default
        // missing.
        browser.rebuildLists();
        ASSERT_FALSE (listed());
        editor.handleMenuResult (11);
        EXPECT_TRUE (listed());
    }

    TEST_F (MenuRowsFixture, AnUnreadableSettingsFileIsLeftAloneAndTheSwitchHoldsForThisProcess)
    {
        const auto settings = PresetStore::globalSettingsFile();
        ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
        // The XML is cut off partway, so it cannot be parsed.
        const juce::String damaged ("<PROPERTIES><VALUE name=\"favourites\" val=\"Drums/Kick\"/>");   // cut short
        ASSERT_TRUE (settings.replaceWithText (damaged));

        tooltipOn.store (0);
        // The switch and the provider still flip in memory, while the file is left byte for byte
        // and no toast shows.
        editor.toggleTooltips();
        EXPECT_EQ (tooltipOn.load(), 1);
        EXPECT_TRUE (vorn::tooltipsEnabledProvider()());
        EXPECT_EQ (settings.loadFileAsString(), damaged) << "never overwritten";
        EXPECT_FALSE (editor.isToastShowing()) << "no message";

        // The menu path flips the switch back without touching the damaged file either.
        editor.handleMenuResult (12);
        EXPECT_EQ (tooltipOn.load(), 0);
        EXPECT_EQ (settings.loadFileAsString(), damaged);
        settings.deleteFile();
    }
}
