#pragma once

#include "presets/BankOperations.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "support/DiskFaults.h"
#include "support/Sandbox.h"

#include <unistd.h>

/** The processor as the bank operations see it, without a processor: the loaded preset and a
    fixed set of values. */
class FakeLoadedPreset : public vorn::LoadedPresetAccess
{
public:
    vorn::LoadedPreset getLoadedPreset() override
    {
        ++reads;
        return loaded;
    }

    void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                          const vorn::Platform::FileIdentity& identity) override
    {
        ++writes;
        loaded = { file, mtimeMs, name, identity };
    }

    vorn::PresetRecord captureValues (const juce::String& name, const juce::String& note) override
    {
        vorn::PresetRecord r;
        r.name = vorn::PresetStore::applyModeToName (name, false, 0);
        r.note = vorn::PresetStore::applyModeToNote (note, false, 0);
        r.params = values;
        return r;
    }

    const vorn::ParameterRanges* formattingProcessor() override { return nullptr; }

    /** Loads file the way the browser does: its last-write time and identity are remembered,
        from the read's own open. */
    void load (const juce::File& file)
    {
        vorn::PresetRecord record;
        juce::int64 time = 0;
        vorn::Platform::FileIdentity identity;
        if (! vorn::PresetStore::readPresetFile (file, record, &time, &identity))
            time = vorn::BankDisk::writeTimeMs (file);
        loaded = { file, time, file.getFileNameWithoutExtension(), identity };
    }

    vorn::LoadedPreset loaded;
    vorn::ValueMap values { { "ov_vorn_bits_s", 3.0f }, { "ov_vorn_mix_s", 75.0f } };
    int reads = 0, writes = 0;
};

/** A bank, a settings file and a trash in a fresh home, a working folder of its own, the
    operations over a fake processor, and a snapshot of all of it. */
class BankOpsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE (cwd().createDirectory().wasOk());
        oldCwd = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE (cwd().setAsCurrentWorkingDirectory());

        // The whole home: the bank, the settings, the trash and the working folder.
        sandbox.add ({}, TestSupport::isolatedHome());
    }

    void TearDown() override
    {
        vorn::BankDisk::setCommitHook (nullptr);
        oldCwd.setAsCurrentWorkingDirectory();
        StoreTest::TearDown();
    }

    static juce::File cwd() { return TestSupport::isolatedHome().getChildFile ("cwd"); }
    static juce::File trash() { return TestSupport::isolatedHome().getChildFile (".local/share/Trash"); }
    static juce::File settingsFolder() { return vorn::PresetStore::globalSettingsFile().getParentDirectory(); }

    /** A preset file written by the store, as any other instance would write it. */
    static juce::File preset (const juce::String& relative, const juce::String& note = {},
                              const juce::StringArray& tags = {})
    {
        const auto f = inBank (relative);
        vorn::PresetRecord r;
        r.name = f.getFileNameWithoutExtension();
        r.note = note;
        r.tags = tags;
        r.params = { { "ov_vorn_bits_s", 1.0f }, { "ov_vorn_mix_s", 10.0f } };
        EXPECT_TRUE (vorn::PresetStore::writePresetFile (f, r, nullptr));
        return f;
    }

    static juce::File folder (const juce::String& relative)
    {
        const auto f = inBank (relative);
        EXPECT_TRUE (f.createDirectory().wasOk());
        return f;
    }

    static vorn::PresetRecord read (const juce::File& f)
    {
        vorn::PresetRecord r;
        EXPECT_TRUE (vorn::PresetStore::readPresetFile (f, r)) << f.getFullPathName();
        return r;
    }

    /** The sandbox paths of a bank entry, a trash entry and the settings file. */
    static juce::String key (const juce::String& relative)
    {
        return root().getRelativePathFrom (TestSupport::isolatedHome()) + (relative.isEmpty() ? "" : "/" + relative);
    }
    static juce::String trashKey (const juce::String& relative) { return ".local/share/Trash/" + relative; }
    static juce::String settingsKey()
    {
        return vorn::PresetStore::globalSettingsFile().getRelativePathFrom (TestSupport::isolatedHome());
    }

    static juce::Array<juce::File> foldersOf (std::initializer_list<juce::String> relatives)
    {
        juce::Array<juce::File> list { root() };
        for (const auto& r : relatives)
            list.add (inBank (r));
        return list;
    }

    void star (const juce::File& f)
    {
        juce::String error;
        ASSERT_TRUE (vorn::PresetStore::toggleFavourite (f, error)) << error;
    }

    /** Runs a second process at the next commit point of an operation, once. */
    void atNextCommit (juce::StringArray command)
    {
        auto fired = std::make_shared<bool> (false);
        vorn::BankDisk::setCommitHook ([command, fired] (const juce::File&)
        {
            if (*fired)
                return;
            *fired = true;
            EXPECT_EQ (TestSupport::runProcess (command), 0) << command.joinIntoString (" ");
        });
    }

    /** Runs a second process at the commit point whose target is path, once. */
    void atCommitOf (const juce::File& path, juce::StringArray command)
    {
        auto fired = std::make_shared<bool> (false);
        const auto wanted = path.getFullPathName();
        vorn::BankDisk::setCommitHook ([command, fired, wanted] (const juce::File& target)
        {
            if (*fired || target.getFullPathName() != wanted)
                return;
            *fired = true;
            EXPECT_EQ (TestSupport::runProcess (command), 0) << command.joinIntoString (" ");
        });
    }

    //==============================================================================
    /** One row of a scenario table: the bank it starts from, the operation, the exact status
        line and the exact change to the whole sandbox (paths as key() names them). */
    struct Row
    {
        const char* name;
        std::function<void()> setup;
        std::function<vorn::BankOutcome()> act;
        juce::String status;
        juce::StringArray added, removed, changed;
        std::function<void()> check = {};
    };

    /** Back to an empty home with the bank root and the working folder, nothing loaded. */
    void resetSandbox()
    {
        vorn::BankDisk::setCommitHook (nullptr);
        faults.clear();
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        ASSERT_TRUE (cwd().createDirectory().wasOk());
        processor.loaded = {};
    }

    /** Each row from an empty sandbox: nothing may be added, removed or changed but what the
        row names. */
    void runRows (const std::vector<Row>& rows)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            resetSandbox();
            row.setup();
            const auto before = sandbox.take();
            const auto outcome = row.act();
            vorn::BankDisk::setCommitHook (nullptr);
            const auto after = sandbox.take();

            EXPECT_EQ (outcome.status, row.status);

            auto diff = TestSupport::Sandbox::compare (before, after);
            auto expect = [] (juce::StringArray a) { a.sort (false); return a.joinIntoString (" | "); };

            // A row names an entry whose exact name nobody knows in advance (a temporary file)
            // by a pattern with "*"; each pattern stands for one entry that matches it.
            auto added = row.added;
            for (auto& wanted : added)
                if (wanted.containsChar ('*'))
                    for (const auto& found : diff.added)
                        if (found.matchesWildcard (wanted, false) && ! added.contains (found))
                        {
                            wanted = found;
                            break;
                        }

            EXPECT_EQ (expect (diff.added), expect (added)) << diff.describe();
            EXPECT_EQ (expect (diff.removed), expect (row.removed)) << diff.describe();
            EXPECT_EQ (expect (diff.changed), expect (row.changed)) << diff.describe();

            if (row.check)
                row.check();

            faults.clear();
        }
        resetSandbox();
    }

    /** Fault injections that last to the end of the row. */
    std::vector<std::shared_ptr<void>> faults;

    FakeLoadedPreset processor;
    vorn::BankOperations ops { processor, root() };
    TestSupport::Sandbox sandbox;
    juce::File oldCwd;
};
