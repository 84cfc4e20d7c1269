// The top strip as a real window on a private X server: the editor menu, the A/B and the Copy
// buttons driven by real mouse and key events, their faces read back from the server.

#include "presets/BankFolders.h"
#include "editor/PluginEditor.h"
#include "editor/ProductLinks.h"
#include "platform/Platform.h"
#include "support/ManualClock.h"
#include "support/XvfbSession.h"
#include "ui/Palette.h"
#include "ui/PixelProbe.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;

    struct StripOnScreen : ::testing::Test
    {
        TestSupport::XvfbSession& x = TestSupport::XvfbSession::shared();
        TestSupport::ManualClock clock { 50000 };
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
        juce::StringArray opened;

        StripOnScreen()
        {
            Platform::setOpenFunction ([this] (const juce::String& what) { opened.add (what); return true; });
            editor = std::make_unique<PluginEditor> (processor);
            editor->setTopLeftPosition (40, 30);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        ~StripOnScreen() override
        {
            editor->removeFromDesktop();
            Platform::setOpenFunction ({});
        }

        juce::Point<int> onScreen (juce::Component& c, juce::Point<int> local) const { return c.localPointToGlobal (local); }

        /** Clicks the menu at height y of its current page, in menu units. */
        bool clickRow (int y)
        {
            return x.click (onScreen (editor->inlineMenu, { 60, y }));
        }

        /** The colour the server shows at a point of a component. */
        juce::Colour onServer (juce::Component& c, juce::Point<float> local) const
        {
            const auto p = c.localPointToGlobal (local).toInt();
            return x.grabScreen ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
        }
    };

    // Menu rows in menu units: 4 above the first row; rows 22, headers 18, separators 7 high.
    constexpr int aboutRowY = 4 + 11, manualsRowY = 4 + 22 + 11, presetFolderRowY = 4 + 22 + 22 + 7 + 22 + 11;
    constexpr int backRowY = 4 + 11, quickGuidesRowY = 4 + 22 + 18 + 11;

    TEST_F (StripOnScreen, TheMenuOpensTurnsToItsSecondPagePicksAndCloses)
    {
        ASSERT_TRUE (x.isRunning()) << x.getError();
        ASSERT_TRUE (x.waitForWindow (*editor));
        auto& e = *editor;
        auto& menu = e.inlineMenu;

        // Open, turn to "Manuals", pick "Quick Guides": the web page goes to the opener.
        ASSERT_TRUE (x.click (onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.isVisible(); }));
        ASSERT_EQ (menu.getPage(), 0);
        ASSERT_TRUE (clickRow (manualsRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.getPage() == 1; }));
        EXPECT_TRUE (menu.isVisible()) << "a page link keeps the menu open";
        ASSERT_TRUE (clickRow (quickGuidesRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! menu.isVisible(); }));
        EXPECT_EQ (opened, juce::StringArray (vorn::links::quickGuide));

        // Opened again it starts on the first page; "‹  Back" returns there, Escape closes.
        ASSERT_TRUE (x.click (onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.isVisible() && menu.hasKeyboardFocus (false); }));
        EXPECT_EQ (menu.getPage(), 0);
        ASSERT_TRUE (clickRow (manualsRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.getPage() == 1; }));
        ASSERT_TRUE (clickRow (backRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.getPage() == 0; }));
        x.pressKey ("Escape");
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! menu.isVisible(); }));
        EXPECT_EQ (opened.size(), 1) << "Escape picks nothing";

        // "Open Preset Folder" hands the bank's folder to the opener.
        ASSERT_TRUE (x.click (onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.isVisible(); }));
        ASSERT_TRUE (x.moveMouse (onScreen (menu, { 60, presetFolderRowY })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.getHoveredRow() == 4; }));
        EXPECT_EQ (menu.getPages()[0][4].text, "Open Preset Folder");
        ASSERT_TRUE (clickRow (presetFolderRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 2; }));
        EXPECT_EQ (opened[1], PresetStore::bankRoot().getFullPathName());

        // And "About" still opens the about box.
        ASSERT_TRUE (x.click (onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return menu.isVisible(); }));
        ASSERT_TRUE (clickRow (aboutRowY));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.aboutBox.isVisible(); }));
    }

    TEST_F (StripOnScreen, TheAboutBoxLinkOpensTheMakersSiteThroughTheOpenerAndStaysOpen)
    {
        ASSERT_TRUE (x.isRunning()) << x.getError();
        ASSERT_TRUE (x.waitForWindow (*editor));
        auto& e = *editor;
        auto& about = e.aboutBox;

        ASSERT_TRUE (x.click (onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.isVisible(); }));
        ASSERT_TRUE (clickRow (aboutRowY));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return about.isVisible() && about.link.isShowing(); }));
        EXPECT_FALSE (e.gui.isVisible()) << "hidden behind the box";

        // The link: the address reaches the opener as one argument, and the box stays open.
        ASSERT_TRUE (x.click (onScreen (about.link, about.link.getLocalBounds().getCentre())));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return opened.size() == 1; }));
        EXPECT_EQ (opened[0], juce::String (vorn::links::makerWebsite));
        EXPECT_EQ (about.open, 1) << "the link leaves the box open";

        // A click on the box off its link closes it and brings the panel back; nothing opens.
        ASSERT_TRUE (x.click (onScreen (about, { 20, 20 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! about.isVisible() && e.gui.isVisible(); }));
        EXPECT_EQ (opened.size(), 1);
    }

    TEST_F (StripOnScreen, ClicksOnABAndCopySwitchCopyAndLightTheirFaces)
    {
        ASSERT_TRUE (x.isRunning()) << x.getError();
        ASSERT_TRUE (x.waitForWindow (*editor));
        auto& e = *editor;
        const auto& colours = vorn::palette();
        auto& ab = processor.abCompare();

        // At 1000 wide: the A/B button is 64 x 26, its box inset by 26/21, each half by 0.12 of
        // the box's height more; these points lie in a half, left of its letter.
        const float d = 26.0f / 21.0f, m = 0.12f * (26.0f - 2 * d);
        const juce::Point<float> inA (d + m + 3, 13), inB (d + (64 - 2 * d) / 2 + m + 3, 13);

        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return PixelProbe::near (onServer (e.abButton, inA), colours.accentBright); }))
            << PixelProbe::hex (onServer (e.abButton, inA));
        EXPECT_TRUE (PixelProbe::near (onServer (e.abButton, inB), colours.buttonFace));

        ASSERT_TRUE (x.click (onScreen (e.abButton, { 32, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ab.live == 1; }));
        EXPECT_EQ (e.gui.toastProvider(), "A/B - now on B: Default.");
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return PixelProbe::near (onServer (e.abButton, inB), colours.accentBright); }))
            << PixelProbe::hex (onServer (e.abButton, inB));
        EXPECT_TRUE (PixelProbe::near (onServer (e.abButton, inA), colours.buttonFaceHot)) << "under the pointer, unlit";

        // Copy: the toast, and the flash on the server until the injected clock passes 130 ms.
        const juce::Point<float> inCopyFace (d + m + 3, 13);
        ASSERT_TRUE (x.click (onScreen (e.copyButton, { 24, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.gui.toastProvider() == "A/B - copied B over A; both slots now match."; }));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return PixelProbe::near (onServer (e.copyButton, inCopyFace), colours.accentBright); }))
            << PixelProbe::hex (onServer (e.copyButton, inCopyFace));
        EXPECT_EQ (ab.labels[0], ab.labels[1]);

        clock.advance (130);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.copyFlashDeadline == 0; })) << "the next tick ends the flash";
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return PixelProbe::near (onServer (e.copyButton, inCopyFace), colours.buttonFaceHot); }))
            << PixelProbe::hex (onServer (e.copyButton, inCopyFace));

        // Back to A by a second click.
        ASSERT_TRUE (x.click (onScreen (e.abButton, { 32, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ab.live == 0; }));
        EXPECT_EQ (e.gui.toastProvider(), "A/B - now on A: Default.");
    }
}
