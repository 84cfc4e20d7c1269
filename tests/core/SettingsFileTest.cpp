/*
 * Tests the global settings file the preset store keeps: the options that name it and where it
 * lands in the isolated home, reading and writing single keys, the refusal to write over a file
 * that cannot be read, and how the stored tooltip switch is read back. The tests that touch the
 * disk run on StoreTest under the alias SettingsFile, so their files land in the isolated home;
 * the first test only reads the options and needs no fixture.
 */
#include "core/HelpSwitch.h"
#include "core/SettingsFile.h"
#include "core/StoreFixture.h"

#include <gtest/gtest.h>

using namespace PresetStore;

using SettingsFile = StoreTest;

TEST (SettingsOptions, NameTheGlobalsFile)
{
    const auto o = getGlobalSettingsOptions();
    EXPECT_EQ (o.applicationName, "Vorn_Globals");
    EXPECT_EQ (o.filenameSuffix, "settings");
    EXPECT_EQ (o.folderName, "Orvane/Vorn/Settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 200);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST_F (SettingsFile, LivesInTheUsersConfigFolder)
{
    EXPECT_EQ (globalSettingsFile().getFullPathName(),
               TestSupport::isolatedHome().getFullPathName() + "/.config/Orvane/Vorn/Settings/Vorn_Globals.settings");

    // Before any write the key is absent and the fallback comes back; the write then creates the
    // file, and a newline in the value survives the round trip.
    EXPECT_EQ (readGlobalSetting ("favourites", "none"), "none");
    ASSERT_TRUE (writeGlobalSetting ("favourites", "a\nb"));
    EXPECT_TRUE (globalSettingsFile().existsAsFile());
    EXPECT_EQ (readGlobalSetting ("favourites"), "a\nb");

    // Another key keeps what is there.
    ASSERT_TRUE (writeGlobalSetting ("tooltip_on", 1));
    // Writing a second key keeps the first, so each write merges into the file rather than
    // replacing it.
    EXPECT_EQ (readGlobalSetting ("favourites"), "a\nb");
    // An int is stored and read back as its text.
    EXPECT_EQ (readGlobalSetting ("tooltip_on"), "1");

    // JUCE's XML form, readable by any properties reader.
    auto xml = juce::parseXML (globalSettingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
}

TEST_F (SettingsFile, AFileThatCannotBeReadIsNeverWritten)
{
    juce::String deep = "<PROPERTIES>";
    for (int i = 0; i < 200; ++i)
        deep << "<VALUE name=\"x\">";

    struct Case { const char* what; juce::String contents; };
    const Case cases[] = {
        { "damaged", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"favourites\" val=\"Drums/Kit.VORNPreset\"/><VAL" },
        { "another program's file", "<?xml version=\"1.0\"?><settings/>" },
        { "nested too deeply to parse safely", deep },
        { "not XML at all", "favourites=Drums/Kit.VORNPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The bad contents are written and their bytes kept; reads then give the fallback, both
        // writes return false, and the bytes must still match, so a file that is cut off, has
        // another root, nests 200 levels deep or is not XML is never replaced.
        writeText (globalSettingsFile(), c.contents);
        const auto before = bytesOf (globalSettingsFile());

        EXPECT_EQ (readGlobalSetting ("favourites", "default"), "default");
        EXPECT_FALSE (writeGlobalSetting ("favourites", "Other.VORNPreset"));
        EXPECT_FALSE (writeGlobalSetting ("tooltip_on", 1));
        EXPECT_EQ (bytesOf (globalSettingsFile()), before);
    }

    // A folder in the file's place.
    globalSettingsFile().deleteFile();
    // A directory at the file's path makes the write fail and is left where it is.
    ASSERT_TRUE (globalSettingsFile().createDirectory().wasOk());
    EXPECT_FALSE (writeGlobalSetting ("favourites", "x"));
    EXPECT_TRUE (globalSettingsFile().isDirectory());
}

TEST_F (SettingsFile, AnEmptyFileHoldsNothingToLose)
{
    // An empty file counts as empty settings rather than unreadable ones, so the write goes ahead.
    writeText (globalSettingsFile(), "");
    ASSERT_TRUE (writeGlobalSetting ("favourites", "Pad.VORNPreset"));
    EXPECT_EQ (readGlobalSetting ("favourites"), "Pad.VORNPreset");
}

TEST_F (SettingsFile, TheHelpSwitchIsOnOnlyForOne)
{
    struct Case { const char* stored; int on; };
    const Case cases[] = { { nullptr, 0 }, { "0", 0 }, { "1", 1 }, { "2", 0 }, { "-1", 0 }, { "yes", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "missing");
        globalSettingsFile().deleteFile();
        if (c.stored != nullptr)
        {
            ASSERT_TRUE (writeGlobalSetting (tooltipSettingKey, juce::String (c.stored)));
        }

        // tooltipOn is set to the opposite of the expected result first, so the check fails if
        // readTooltipSetting leaves it alone; only the stored text "1" turns it on, and a missing
        // key turns it off.
        tooltipOn.store (1 - c.on);
        readTooltipSetting();
        EXPECT_EQ (tooltipOn.load(), c.on);
    }
}
