// The editor as a real window on a private X server, driven by real mouse and key events.

#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;

    // Holds a processor and its editor as a real top-level window at (40, 30). The editor is
    // declared after the processor, so it is destroyed first and never outlives the processor it
    // edits.
    struct EditorOnScreen
    {
        TestSupport::XvfbSession& x = TestSupport::XvfbSession::shared();
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;

        // A storedWidth of zero or less leaves the state as it is, so the editor opens at its
        // default size.
        explicit EditorOnScreen (double storedWidth)
        {
            // The width goes into the state tree before the editor is built, because the editor
            // takes its opening size from it.
            if (storedWidth > 0)
                processor.getValueTreeState().state.setProperty (ParamIDs::windowWidth, storedWidth, nullptr);

            editor = std::make_unique<PluginEditor> (processor);
            editor->setTopLeftPosition (40, 30);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // The window leaves the desktop here, before the members are destroyed and the unique_ptr
        // deletes the editor.
        ~EditorOnScreen()
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
        }

        // Finds the editor's native window in the server's own list, so the bounds come from the
        // server and not from JUCE. An unlisted window yields an empty rectangle, which matches no
        // expected bounds, so pumpUntil keeps waiting.
        juce::Rectangle<int> windowOnServer() const
        {
            const auto id = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
            for (const auto& w : x.listWindows())
                if (w.id == id)
                    return w.screenBounds;
            return {};
        }

        // Returns the first child that is a ResizableCornerComponent, or nullptr when the editor
        // has none.
        juce::Component* corner() const
        {
            for (auto* c : editor->getChildren())
                if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
                    return c;
            return nullptr;
        }

        // Uses JUCE's global coordinates, which the mouse and key tests use as screen places.
        juce::Point<int> onScreen (juce::Component& c, juce::Point<int> local) const
        {
            return c.localPointToGlobal (local);
        }
    };

    TEST (EditorWindow, OpensAtItsStoredSizeAndTheCornerKeepsRatioAndLimits)
    {
        EditorOnScreen s (1234);
        ASSERT_TRUE (s.x.isRunning()) << s.x.getError();
        ASSERT_TRUE (s.x.waitForWindow (*s.editor));

        // A stored width of 1234 at the 0.54 ratio gives 1234 * 540 / 1000 = 666.36, and the
        // editor's height is 666.
        EXPECT_EQ (s.editor->getBounds(), juce::Rectangle<int> (40, 30, 1234, 666));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return s.windowOnServer() == juce::Rectangle<int> (40, 30, 1234, 666); }))
            << s.windowOnServer().toString();

        // A 1920 x 1080 screen: at most 90 % of its width at the fixed ratio.
        EXPECT_EQ (s.editor->getConstrainer()->getMaximumWidth(), 1728);
        // 1728 * 0.54 = 933.12, so the height limit is 933.
        EXPECT_EQ (s.editor->getConstrainer()->getMaximumHeight(), 933);

        auto* corner = s.corner();
        ASSERT_NE (corner, nullptr);

        // Each step drags the corner by `by` and accepts any resulting width from minWidth to
        // maxWidth.
        struct Step { juce::Point<int> by; int minWidth, maxWidth; const char* what; };
        const Step steps[] = {
            { { 150, 0 }, 1300, 1400, "wider" },
            { { 2000, 2000 }, 1728, 1728, "up to the largest size for the screen" },
            { { -3000, -3000 }, 500, 500, "down to the smallest" },
            { { 100, 300 }, 501, 1200, "taller drags widen too" },
        };

        for (const auto& step : steps)
        {
            const auto from = corner->getScreenBounds().getCentre();
            // The target is clamped to the 1920 x 1080 screen, so the +2000 and -3000 drags end at
            // the screen's edge.
            const auto to = juce::Rectangle<int> (0, 0, 1920, 1080).getConstrainedPoint (from + step.by);
            EXPECT_TRUE (s.x.drag (from, to)) << step.what;

            const int w = s.editor->getWidth(), h = s.editor->getHeight();
            EXPECT_GE (w, step.minWidth) << step.what;
            EXPECT_LE (w, step.maxWidth) << step.what;
            // The height stays within a pixel of the ratio; a width of 1300, for example, needs a
            // height of about 702.
            EXPECT_NEAR (h, w * 540.0 / 1000.0, 1.0) << step.what << ": " << w << " x " << h;
            // Every drag also stores the new width in the state, so the next editor would open at
            // it.
            EXPECT_EQ ((int) s.processor.getValueTreeState().state.getProperty (ParamIDs::windowWidth), w) << step.what;
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return s.windowOnServer().getWidth() == w && s.windowOnServer().getHeight() == h; }))
                << step.what << ": the window follows";
        }
    }

    TEST (EditorWindow, ClicksAndEscapeReachTheInlineMenu)
    {
        EditorOnScreen s (1000);
        ASSERT_TRUE (s.x.isRunning()) << s.x.getError();
        ASSERT_TRUE (s.x.waitForWindow (*s.editor));
        auto& e = *s.editor;

        // The Menu button opens the menu; a real Escape closes it.
        ASSERT_TRUE (s.x.click (s.onScreen (e.menuButton, { 15, 13 })));
        // Clicks arrive as server events, so the result appears only after the message loop has
        // been pumped.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.isVisible(); }));
        // Escape reaches the menu only once it holds keyboard focus, so the test waits for focus
        // before pressing the key.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.hasKeyboardFocus (false); }));
        s.x.pressKey ("Escape");
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! e.inlineMenu.isVisible(); }));

        // Open again; a click on the backdrop, outside the menu, dismisses it.
        ASSERT_TRUE (s.x.click (s.onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.isVisible(); }));
        // The point (100, 300) of the editor lies outside the menu, on its backdrop.
        s.x.click (s.onScreen (e, { 100, 300 }));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! e.inlineMenu.isVisible(); }));
        EXPECT_FALSE (e.inlineMenu.getBackdrop().isVisible());

        // Keys move through the rows: Down twice hovers "Manuals", Right opens its page.
        ASSERT_TRUE (s.x.click (s.onScreen (e.menuButton, { 15, 13 })));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.hasKeyboardFocus (false); }));
        // Two Downs from the top row reach the third row, and Right opens that row's page, page 1.
        s.x.pressKey ("Down");
        s.x.pressKey ("Down");
        s.x.pressKey ("Right");
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.getPage() == 1; }));
        s.x.pressKey ("Left");
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.getPage() == 0; }));

        // The pointer hovers the first row ("About"), and a click on it opens the about box.
        const auto aboutRow = s.onScreen (e.inlineMenu, { 60, 4 + 11 });
        // The point 4 + 11 down uses the same spacing as the second-row point 4 + 22 + 11 further
        // down, so it hovers the first row.
        ASSERT_TRUE (s.x.moveMouse (aboutRow));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.inlineMenu.getHoveredRow() == 0; }));
        ASSERT_TRUE (s.x.click (aboutRow));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.aboutBox.isVisible(); }));
        EXPECT_FALSE (e.inlineMenu.isVisible());
        // While the about box shows, both the menu and the gui are hidden.
        EXPECT_FALSE (e.gui.isVisible());

        // A click on the editor next to the box closes it and brings the children back.
        s.x.click (s.onScreen (e, { 100, 300 }));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! e.aboutBox.isVisible() && e.gui.isVisible() && e.menuButton.isVisible(); }));

        // A click inside the box, off its link, closes it as well.
        e.toggleAbout();
        // toggleAbout opens the box directly, without going through the menu.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.aboutBox.isVisible(); }));
        // The point (40, 40) lies inside the box but away from its link.
        s.x.click (s.onScreen (e.aboutBox, { 40, 40 }));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! e.aboutBox.isVisible() && e.gui.isVisible(); }));
    }

    TEST (EditorWindow, HoveredMenuRowsAndStripButtonsGiveHelp)
    {
        EditorOnScreen s (1000);
        ASSERT_TRUE (s.x.waitForWindow (*s.editor));
        auto& e = *s.editor;

        ASSERT_TRUE (s.x.moveMouse (s.onScreen (e.menuButton, { 15, 13 })));
        EXPECT_TRUE (e.hoverHelpText().startsWith ("MENU: About"));
        ASSERT_TRUE (s.x.moveMouse (s.onScreen (e.copyButton, { 10, 10 })));
        EXPECT_TRUE (e.hoverHelpText().startsWith ("Copies A's settings to B."));

        // Opens a menu of two rows anchored to the gui at (200, 100), with no callback.
        e.showInlineMenu (e.gui, { 200, 100 }, std::vector<vorn::InlineMenu::Item> {
            vorn::InlineMenu::makeItem (1, "One", true, false, "The first row."),
            vorn::InlineMenu::makeItem (2, "Two", true, false, "The second row.") }, nullptr);

        // Hovers the middle of the second row: 4 down, then one 22-pixel row, then half a row.
        ASSERT_TRUE (s.x.moveMouse (s.onScreen (e.inlineMenu, { 60, 4 + 22 + 11 })));
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return e.menuHoverText == "The second row."; }));
        // The gui's help provider gives the same text as the hovered menu row.
        EXPECT_EQ (e.gui.menuHelpProvider(), "The second row.");
    }
}
