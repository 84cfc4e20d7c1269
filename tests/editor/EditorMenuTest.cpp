#include "presets/BankFolders.h"
#include "presets/HelpSwitch.h"
#include "presets/SettingsFile.h"
#include "editor/PluginEditor.h"
#include "platform/Platform.h"
#include "support/ManualClock.h"
#include "ui/TooltipsEnabled.h"

#include <gtest/gtest.h>

namespace
{
    using vorn::PluginEditor;

    struct MenuRowsFixture : ::testing::Test
    {
        TestSupport::ManualClock clock { 10000 };
        PluginProcessor processor;
        PluginEditor editor { processor };
        juce::StringArray opened;

        MenuRowsFixture()
        {
            Platform::setOpenFunction ([this] (const juce::String& what) { opened.add (what); return true; });
        }

        ~MenuRowsFixture() override { Platform::setOpenFunction ({}); }
    };

    TEST_F (MenuRowsFixture, BothPagesWithGuideRowsEnabledOnlyForInstalledGuides)
    {
        // Only the English print guide is installed.
        const auto guide = PluginEditor::guideFileFor ("EN");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));

        tooltipOn.store (1);
        editor.showMenu();
        ASSERT_TRUE (editor.inlineMenu.isShowingPages());

        const auto describe = [] (const vorn::InlineMenu::Item& item)
        {
            if (item.separator)
                return juce::String ("---");
            return juce::String (item.id) + " " + item.text + (item.header ? " [header]" : "")
                 + (item.enabled ? "" : " [off]") + (item.ticked ? " [ticked]" : "")
                 + (item.helpText.isEmpty() ? "" : " [help]");
        };

        const auto& pages = editor.inlineMenu.getPages();
        ASSERT_EQ (pages.size(), 2u);
        juce::StringArray page0, page1;
        for (const auto& item : pages[0]) page0.add (describe (item));
        for (const auto& item : pages[1]) page1.add (describe (item));

        EXPECT_EQ (page0, juce::StringArray ({ "1 About", "-101 Manuals", "---", "12 Tooltip is ON [ticked]",
                                               "10 Open Preset Folder", "11 Set Default Size" }));
        juce::StringArray expected1 { juce::String (juce::CharPointer_UTF8 ("-100 \xe2\x80\xb9  Back")) };
        expected1.addArray (juce::StringArray ({ "0 Manuals [header] [off]", "9 Quick Guides", "---",
                                               "6 EN - Dark [off]", "3 EN - Print", "7 DE - Dark [off]",
                                               "4 DE - Print [off]", "8 JA - Dark [off]", "5 JA - Print [off]" }));
        EXPECT_EQ (page1, expected1);

        editor.inlineMenu.hide();
        tooltipOn.store (0);
        editor.showMenu();
        EXPECT_EQ (describe (editor.inlineMenu.getPages()[0][3]), "12 Tooltip is OFF");
        guide.deleteFile();
    }

    TEST_F (MenuRowsFixture, TheHelpSwitchFlipsSavesAndEndsAToast)
    {
        tooltipOn.store (0);
        editor.showToast ("Something happened.", 4000);
        ASSERT_TRUE (editor.isToastShowing());

        editor.handleMenuResult (12);
        EXPECT_EQ (tooltipOn.load(), 1);
        EXPECT_EQ (PresetStore::readGlobalSetting (tooltipSettingKey), "1");
        EXPECT_FALSE (editor.isToastShowing()) << "switching help ends the toast at once";

        editor.toggleTooltips();
        EXPECT_EQ (tooltipOn.load(), 0);
        EXPECT_EQ (PresetStore::readGlobalSetting (tooltipSettingKey), "0");
        EXPECT_FALSE (vorn::tooltipsEnabledProvider()());
    }

    TEST_F (MenuRowsFixture, ResultsOpenGuidesTheFolderAndTheQuickGuide)
    {
        editor.handleMenuResult (3);   // no guide installed
        EXPECT_EQ (editor.gui.toastProvider(), "MANUALS - that guide is not installed yet.");
        EXPECT_TRUE (opened.isEmpty());

        const auto guide = PluginEditor::guideFileFor ("DE_D");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));
        editor.handleMenuResult (7);
        EXPECT_EQ (opened, juce::StringArray (guide.getFullPathName()));
        EXPECT_TRUE (guide.getFileName() == "Vorn User Guide-DE_D.pdf");
        guide.deleteFile();

        editor.handleMenuResult (9);
        EXPECT_EQ (opened[1], "https://www.orvane.example/vorn/quick-guide");

        editor.handleMenuResult (10);
        EXPECT_EQ (opened[2], PresetStore::bankRoot().getFullPathName());

        editor.handleMenuResult (99);   // no such row: nothing
        EXPECT_EQ (opened.size(), 3);
    }

    TEST_F (MenuRowsFixture, SetDefaultSizeWritesTheWidthIntoTheDefault)
    {
        editor.setSize (1234, 666);
        editor.handleMenuResult (11);
        EXPECT_EQ (editor.gui.toastProvider(), "SIZE - a new instance will open at 1234 px wide.");
        EXPECT_EQ (PresetStore::readDefaultWindowWidth(), 1234);
    }

    TEST_F (MenuRowsFixture, AboutRowOpensTheAboutBox)
    {
        editor.handleMenuResult (1);
        EXPECT_EQ (editor.aboutBox.open, 1);
        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_TRUE (editor.aboutBox.isVisible());
    }
}
