#include "presets/StaleTemporaryFiles.h"

#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vorn;

namespace
{
    using StaleTemporaryFiles = StoreTest;

    constexpr juce::int64 now = 1800000000000;
    constexpr juce::int64 old = now - PresetStore::staleTemporaryFileAgeMs - 1000;
    constexpr juce::int64 recent = now - PresetStore::staleTemporaryFileAgeMs + 60000;
}

TEST_F (StaleTemporaryFiles, OnlyOurOwnOldTemporaryFilesGo)
{
    const auto settings = PresetStore::globalSettingsFile();
    const auto settingsFolder = settings.getParentDirectory();
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("elsewhere");

    struct Case { juce::File file; juce::int64 time; bool removed; };
    const std::vector<Case> cases {
        { inBank ("Pad_temp3fa9c01b.VORNPreset"),         old,    true },
        { inBank ("Drums/Kit_temp1.VORNPreset"),          old,    true },
        { inBank ("Drums/Deep/Kit_tempffffffff.VORNPreset"), old, true },
        { inBank ("Drums/Kit_temp2.VORNPreset"),          recent, false },   // a save may be writing it now
        { inBank ("Pad_temp3FA9.VORNPreset"),             old,    false },   // upper-case digits: not ours
        { inBank ("Pad_temp123456789.VORNPreset"),        old,    false },   // nine digits
        { inBank ("Pad_temp12.vornpreset"),               old,    false },   // another extension spelling
        { inBank ("Pad_temp12.txt"),                      old,    false },
        { inBank ("_temp12.VORNPreset"),                  old,    false },   // no name before the marker
        { inBank ("Pad.VORNPreset"),                      old,    false },
        { settingsFolder.getChildFile ("Vorn_Globals_temp9a.settings"), old, true },
        { settingsFolder.getChildFile ("Vorn_Globals_temp9b.settings"), recent, false },
        { settingsFolder.getChildFile ("Other_temp9a.settings"),        old, false },
        { settingsFolder.getChildFile ("Vorn_Globals_temp9a.xml"),      old, false },
        { elsewhere.getChildFile ("Far_temp1.VORNPreset"),              old, false },  // reached only through a link
    };

    for (const auto& c : cases)
    {
        writeText (c.file, "x");
        setWriteTimeMs (c.file, c.time);
    }

    // Links are never followed, and a link is never removed, whatever its name.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Shared").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("Pad.VORNPreset", inBank ("Link_temp1.VORNPreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (inBank ("Folder_temp1.VORNPreset").createDirectory().wasOk());
    setWriteTimeMs (inBank ("Folder_temp1.VORNPreset"), old);

    EXPECT_EQ (PresetStore::removeStaleTemporaryFiles (root(), settings, now), 4);

    for (const auto& c : cases)
        EXPECT_EQ (c.file.existsAsFile(), ! c.removed) << c.file.getFullPathName();

    EXPECT_TRUE (inBank ("Link_temp1.VORNPreset").isSymbolicLink());
    EXPECT_TRUE (inBank ("Folder_temp1.VORNPreset").isDirectory());
}

TEST_F (StaleTemporaryFiles, TheNameIsTheOneAWriteGivesItsTemporaryFile)
{
    EXPECT_TRUE (PresetStore::isTemporaryNameFor ("Warm Pad_temp3fa9c01b.VORNPreset", ".VORNPreset"));
    EXPECT_TRUE (PresetStore::isTemporaryNameFor ("Vorn_Globals_tempa.settings", ".settings", "Vorn_Globals"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Vorn_Globals_tempa.settings", ".settings", "Vorn"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_temp.VORNPreset", ".VORNPreset"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_TEMP1.VORNPreset", ".VORNPreset"));
    EXPECT_FALSE (PresetStore::isTemporaryNameFor ("Warm_temp1.VORNPreset", ""));
}
