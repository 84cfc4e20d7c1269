/*
 * Checks the startup Default preset and the once-per-process help switch. Each StartupDefault test
 * runs on the store fixture's isolated home. There a new TestHost creates the bank and writes the
 * Default when none exists, loads an existing Default without rewriting it, finds it in any letter
 * case, and reports a notice when it cannot write it. The help-switch check runs in a child
 * process of the same test binary, started with an environment variable, so the first processor of
 * that process is the one that reads the setting.
 */
#include "plugin/HelpSwitch.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    // The note a freshly written Default must carry word for word.
    const juce::String defaultNote ("Loaded on every new instance of Vorn. An update keeps your own Default preset.");

    // The plain, not normalised, value the parameter tree holds for id.
    float raw (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getRawParameterValue (id)->load();
    }

    // The notice is read under the processor's state lock.
    juce::String noticeOf (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.stateLock());
        return p.getSession().getStartupNotice();
    }
}

using StartupDefault = StoreTest;

TEST_F (StartupDefault, AFirstInstanceOnACleanHomeCreatesTheBankWithTheDefault)
{
    // With the home wiped even the Documents folder is gone, so the first instance has to create
    // every folder up to the bank.
    wipeHome();
    ASSERT_FALSE (TestSupport::isolatedHome().getChildFile ("Documents").exists());

    TestHost host;
    // An empty notice means the Default was written without trouble.
    EXPECT_EQ (noticeOf (host.processor()), "");

    const auto xml = readXmlFile (defaultPresetFile());
    ASSERT_NE (xml, nullptr);

    // The thirteen PARAM children in the order written, sorted by ID, each value text in the form
    // its parameter gives it.
    const char* expected[][2] = {
        { "ov_vorn_bits_s", "2" }, { "ov_vorn_bypass_b", "0" }, { "ov_vorn_division2_s", "10" },
        { "ov_vorn_hold_s", "0" }, { "ov_vorn_holdrate_s", "8.0" }, { "ov_vorn_holdsegment_s", "50" },
        { "ov_vorn_input_s", "0.00" }, { "ov_vorn_mix_s", "0.0" }, { "ov_vorn_model_s", "0" },
        { "ov_vorn_multiply_s", "0" }, { "ov_vorn_output_s", "0.00" }, { "ov_vorn_rate_s", "0" },
        { "ov_vorn_zxchannels_s", "0" },
    };

    // Four children besides the parameters; the preset name and note are two of them, and no
    // window width is stored.
    ASSERT_EQ (xml->getNumChildElements(), 13 + 4);
    for (int i = 0; i < 13; ++i)
    {
        const auto* p = xml->getChildElement (i);
        EXPECT_EQ (p->getTagName(), "PARAM");
        EXPECT_EQ (p->getStringAttribute ("id"), expected[i][0]);
        EXPECT_EQ (p->getStringAttribute ("value"), expected[i][1]);
    }

    EXPECT_EQ (xml->getChildByAttribute ("id", "vorn_presetname")->getStringAttribute ("value"), "Default");
    EXPECT_EQ (xml->getChildByAttribute ("id", "vorn_presetnote")->getStringAttribute ("value"), defaultNote);
    EXPECT_EQ (xml->getChildByAttribute ("id", "ov_vorn_wwidth"), nullptr);

    // Outside AAX the instance has loaded it.
    auto& p = host.processor();
    // The loaded name and the A slot's label both follow from the load.
    EXPECT_EQ (p.getLoadedName(), "Default");
    EXPECT_EQ (p.abCompare().labels[0], "Default");
    // Right after the load the baseline equals the values in force.
    EXPECT_EQ (p.getBaseline(), p.currentValues());
}

TEST_F (StartupDefault, AnExistingDefaultIsNeverRewrittenAndIsLoaded)
{
    // A Default written with three values, then made read-only with mode 0444.
    PresetRecord mine;
    mine.note = "my own";
    mine.params = { { ParamIDs::bits, 5.0f }, { ParamIDs::mix, 25.0f }, { ParamIDs::bypass, 1.0f } };
    ASSERT_TRUE (writePresetFile (defaultPresetFile(), mine, nullptr));
    setMode (defaultPresetFile(), 0444);
    // The bytes before any instance starts, compared at the end.
    const auto before = bytesOf (defaultPresetFile());

    {
        TestHost host;
        auto& p = host.processor();
        EXPECT_EQ (noticeOf (p), "") << "a locked Default that exists is no failure";
        EXPECT_EQ (raw (p, ParamIDs::bits), 5.0f);
        EXPECT_EQ (raw (p, ParamIDs::mix), 25.0f);
        EXPECT_EQ (raw (p, ParamIDs::bypass), 0.0f) << "the Default never switches Bypass";
        EXPECT_EQ (raw (p, ParamIDs::holdSegment), 50.0f) << "what it lacks goes to its default";
    }

    {
        // With the AAX wrapper type nothing is loaded at construction, so bits keeps its default
        // of 2 and no name is loaded.
        TestHost aax (juce::AudioProcessor::wrapperType_AAX);
        EXPECT_EQ (raw (aax.processor(), ParamIDs::bits), 2.0f) << "under AAX the first editor loads it";
        EXPECT_EQ (aax.processor().getLoadedName(), "");
    }

    // Neither instance touched the file.
    EXPECT_EQ (bytesOf (defaultPresetFile()), before);
}

TEST_F (StartupDefault, ADefaultInOtherLetterCaseIsStillTheDefault)
{
    // A SAVE or rename may give the Default other letter case; letter case never makes two names
    // in the bank, so it stays the startup preset and no second Default appears beside it.
    PresetRecord mine;
    mine.params = { { ParamIDs::bits, 5.0f }, { ParamIDs::mix, 25.0f } };
    // A lower-case file name that the bank still treats as the Default.
    const auto renamed = inBank ("default.VORNPreset");
    ASSERT_TRUE (writePresetFile (renamed, mine, nullptr));
    // A default window width stored beside it must still be found after the rename.
    ASSERT_TRUE (writeDefaultWindowWidth (1100));

    EXPECT_EQ (defaultPresetFile(), renamed);
    EXPECT_EQ (readDefaultWindowWidth(), 1100);

    TestHost host;
    auto& p = host.processor();
    EXPECT_EQ (noticeOf (p), "");
    EXPECT_EQ (raw (p, ParamIDs::bits), 5.0f);
    EXPECT_EQ (raw (p, ParamIDs::mix), 25.0f);
    EXPECT_EQ (p.getLoadedName(), "Default");
    // The bank root still holds one entry: no second Default was written.
    EXPECT_EQ (root().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // The exact spelling wins when both exist.
    writeText (inBank ("Default.VORNPreset"), "x");
    // Once a file in the exact spelling exists, defaultPresetFile points at it.
    EXPECT_EQ (defaultPresetFile(), inBank ("Default.VORNPreset"));
}

TEST_F (StartupDefault, NoticesWhenTheDefaultCannotBeWritten)
{
    // what names the case in the trace, arrange builds the obstacle once the bank root exists,
    // notice is the text expected.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* notice;
    };

    const Case cases[] = {
        { "a folder at the Default's path",
          [] { ASSERT_TRUE (defaultPresetFile().createDirectory().wasOk());
               writeText (defaultPresetFile().getChildFile ("inside.txt"), "kept"); },
          "The Default is a folder. Remove it." },
        { "a file where the bank folder belongs",
          [] { root().deleteRecursively(); writeText (root(), "not a folder"); },
          "Cannot write the Default to the bank (not a directory)." },
        { "a file where a parent of the bank belongs",
          [] { wipeHome(); writeText (TestSupport::isolatedHome().getChildFile ("Documents"), "not a folder"); },
          "Cannot write the Default to the bank (file exists)." },
    };

    // Each case starts from a wiped home with an empty bank root.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        c.arrange();

        TestHost host;
        auto& p = host.processor();
        // The notice names the obstacle; the part in brackets differs between a file at the bank
        // and a file at a parent of it.
        EXPECT_EQ (noticeOf (p), c.notice);
        EXPECT_EQ (p.getLoadedName(), "") << "nothing was loaded";
        // Bits keeps its default of 2, and no temporary file of the failed write is left in the
        // bank.
        EXPECT_EQ (raw (p, ParamIDs::bits), 2.0f);
        EXPECT_EQ (temporaryFilesIn (root()), 0);
    }

}

// The folder and its content must survive an instance start.
TEST_F (StartupDefault, AFolderAtTheDefaultsPathIsLeftAlone)
{
    ASSERT_TRUE (defaultPresetFile().createDirectory().wasOk());
    writeText (defaultPresetFile().getChildFile ("inside.txt"), "kept");

    TestHost host;
    EXPECT_EQ (noticeOf (host.processor()), "The Default is a folder. Remove it.");
    EXPECT_TRUE (defaultPresetFile().isDirectory());
    EXPECT_EQ (defaultPresetFile().getChildFile ("inside.txt").loadFileAsString(), "kept");
}

/** The check proper, run alone in a child process by the test below: the help switch is read
    by the first processor of a process and never again. */
TEST (HelpSwitchChild, FirstProcessorOfTheProcessReadsTheSwitch)
{
    // Without the variable the test skips, so the normal run of the whole suite does not read the
    // switch here.
    if (std::getenv ("VORN_HELP_SWITCH_CHILD") == nullptr)
        GTEST_SKIP() << "run in a process of its own by HelpSwitch.IsReadOncePerProcess";

    // The setting is on and the switch is still off before any processor exists.
    ASSERT_TRUE (writeGlobalSetting (tooltipSettingKey, 1));
    ASSERT_EQ (tooltipOn.load(), 0);

    {
        TestHost first;
        EXPECT_EQ (tooltipOn.load(), 1);
    }

    // The setting is turned off and the switch forced on; a second processor that read the setting
    // again would clear it.
    ASSERT_TRUE (writeGlobalSetting (tooltipSettingKey, 0));
    tooltipOn.store (1);
    {
        TestHost second;
        EXPECT_EQ (tooltipOn.load(), 1) << "not read again";
    }
}

// The parent starts the same executable filtered to the child test; the variable is set only
// around start, so the child inherits it and the parent's later tests do not.
TEST (HelpSwitch, IsReadOncePerProcess)
{
    ::setenv ("VORN_HELP_SWITCH_CHILD", "1", 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=HelpSwitchChild.*" });
    ::unsetenv ("VORN_HELP_SWITCH_CHILD");
    ASSERT_TRUE (started);

    // Output is read to the end before waiting up to 30 s for exit.
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A skipped child would exit with 0 too, so the summary line is what shows the check ran and
    // passed.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
