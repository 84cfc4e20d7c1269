// A host builds its processors on its message thread, and the bank or the settings file may lie
// on a network or FUSE mount that stops answering. A new instance must then come up within the
// disk worker's bound, as it would with no Default and no stored help switch, without writing a
// Default late, and the message thread must not ask the folder at all (HungMount).

#include "core/ParamIDs.h"
#include "plugin/HelpSwitch.h"
#include "platform/Platform.h"
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "presets/SettingsFile.h"
#include "presets/StaleTemporaryFiles.h"
#include "presets/StoreFixture.h"
#include "support/HungMount.h"
#include "support/TestHost.h"
#include "support/UnfinishedWrite.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    float raw (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getRawParameterValue (id)->load();
    }

    juce::String noticeOf (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.stateLock());
        return p.getSession().getStartupNotice();
    }

    void expectFolderAskedOnlyByTheWorker (const HungMount& hung)
    {
        EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
        EXPECT_GE (hung.insideNow(), 1) << "the call returned while the folder still held the worker";
    }
}

using ProcessorHungDisk = StoreTest;

TEST_F (ProcessorHungDisk, ANewInstanceStartsFromTheDefaultsWithoutWritingADefaultWhileTheBankHangs)
{
    struct Case { const char* what; bool defaultOnDisk; };
    const Case cases[] = { { "no Default in the bank", false }, { "a Default with 5 bits", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        juce::MemoryBlock before;
        if (c.defaultOnDisk)
        {
            PresetRecord mine;
            mine.params = { { ParamIDs::bits, 5.0f } };
            ASSERT_TRUE (writePresetFile (defaultPresetFile(), mine, nullptr));
            before = bytesOf (defaultPresetFile());
        }

        {
            HungMount hung (root());
            hung.arm();
            {
                TestHost host;
                auto& p = host.processor();
                expectFolderAskedOnlyByTheWorker (hung);
                EXPECT_EQ (raw (p, ParamIDs::bits), 2.0f) << "the parameter's default";
                EXPECT_EQ (p.getLoadedName(), "");
                EXPECT_EQ (noticeOf (p), "");
            }
        }
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));

        EXPECT_EQ (defaultPresetFile().existsAsFile(), c.defaultOnDisk) << "a Default written once the folder answered";
        if (c.defaultOnDisk)
        {
            EXPECT_EQ (bytesOf (defaultPresetFile()), before);
        }
    }
}

TEST_F (ProcessorHungDisk, TheHelpSwitchStaysAtItsDefaultWhileTheSettingsFolderHangs)
{
    ASSERT_TRUE (writeGlobalSetting (tooltipSettingKey, 1));
    tooltipOn.store (1);
    {
        HungMount hung (globalSettingsFile().getParentDirectory());
        hung.arm();
        readTooltipSetting();
        expectFolderAskedOnlyByTheWorker (hung);
        EXPECT_EQ (tooltipOn.load(), 0);
    }

    // Once it answers, the stored switch is read.
    readTooltipSetting();
    EXPECT_EQ (tooltipOn.load(), 1);
    tooltipOn.store (0);
}

TEST_F (ProcessorHungDisk, TheBanksFirstTidyUpIsSkippedWhenItsFolderHangs)
{
    // A bank of its own (the process's bank root is prepared already), with a temporary file
    // that a process stopped inside its write left.
    const auto bank = TestSupport::isolatedHome().getChildFile ("Mount/Presets");
    const auto settings = TestSupport::isolatedHome().getChildFile ("Mount/settings.xml");
    const auto stale = bank.getChildFile ("Lost_temp1a2b.VORNPreset");
    const auto later = juce::Time::currentTimeMillis() + 2 * staleTemporaryFileAgeMs;

    struct Case { const char* what; bool hangs; };
    const Case cases[] = { { "a bank that answers", false }, { "a bank that hangs", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (bank.createDirectory().wasOk());
        ASSERT_TRUE (TestSupport::unfinishedWrite ([&] { Platform::writeCompleteFile (stale, {}, "0123456789abcdef0123", 20); }));
        {
            HungMount hung (bank.getParentDirectory());
            if (c.hangs)
                hung.arm();

            EXPECT_EQ (prepareBankRoot (bank, settings, later), ! c.hangs);
            EXPECT_EQ (hung.askedOnMessageThread(), 0);
            if (c.hangs)
            {
                EXPECT_GE (hung.insideNow(), 1) << "the call returned while the folder still held the worker";
            }
        }
        ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));
        EXPECT_EQ (stale.existsAsFile(), c.hangs);
        bank.getParentDirectory().deleteRecursively();
    }
}

// The bank answers lookups but hangs where it is written: a new instance finds no Default, and
// its write of one is still on its way when the bound runs out. Meanwhile the user's own Default
// comes into the bank (written by another program). Once the disk answers, the instance's
// write must not replace it: the user's bytes stay, and no temporary file is left.
TEST_F (ProcessorHungDisk, AStartUpDefaultThatLandsLateNeverReplacesTheUsersOwnDefault)
{
    PresetRecord mine;
    mine.note = "My own startup sound.";
    mine.params = { { ParamIDs::bits, 5.0f }, { ParamIDs::mix, 30.0f } };
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("Mine.VORNPreset");
    ASSERT_TRUE (writePresetFile (elsewhere, mine, nullptr));
    const auto users = bytesOf (elsewhere);
    ASSERT_FALSE (defaultPresetFile().exists());

    {
        HungMount hung (root(), HungMount::Hangs::writes);
        hung.arm();
        {
            TestHost host;
            ASSERT_TRUE (hung.waitUntilEntered()) << "the instance's write of the Default reached the disk";
            EXPECT_EQ (hung.askedOnMessageThread(), 0);
            EXPECT_EQ (host.processor().getLoadedName(), "");

            ASSERT_TRUE (defaultPresetFile().replaceWithData (users.getData(), users.getSize()));
            hung.release();
        }
    }
    ASSERT_TRUE (DiskWorker::waitUntilNoneLinger (HungMount::holdMs));

    EXPECT_TRUE (bytesOf (defaultPresetFile()) == users) << "the user's own Default was replaced";
    EXPECT_EQ (temporaryFilesIn (root()), 0);
}
