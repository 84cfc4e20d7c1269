/*
 * Checks that the help switch read from the global settings file comes on only when the stored
 * value is exactly "1", and stays off when the key is missing or holds anything else.
 */
#include "plugin/HelpSwitch.h"
#include "presets/SettingsFile.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::PresetStore;

using SettingsFile = StoreTest;

TEST_F (SettingsFile, TheHelpSwitchIsOnOnlyForOne)
{
    struct Case { const char* stored; int on; };
    const Case cases[] = { { nullptr, 0 }, { "0", 0 }, { "1", 1 }, { "2", 0 }, { "-1", 0 }, { "yes", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "missing");
        // Deleting the file first leaves the missing-key case with no stored value at all.
        globalSettingsFile().deleteFile();
        if (c.stored != nullptr)
        {
            ASSERT_TRUE (writeGlobalSetting (tooltipSettingKey, juce::String (c.stored)));
        }

        // Starts from the opposite value, so the check only passes if readTooltipSetting actually
        // writes the switch.
        tooltipOn.store (1 - c.on);
        readTooltipSetting();
        EXPECT_EQ (tooltipOn.load(), c.on);
    }
}
