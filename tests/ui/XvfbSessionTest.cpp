/*
 * Checks that the shared private X server session can drive a real JUCE window from outside. The
 * session must be running with no error, and DISPLAY must name its display. The test then opens a
 * desktop window and waits until the server shows it. Clicks, a key press, a screen grab and a
 * window listing are each checked against what the component recorded or painted. Each step
 * depends on the one before: input is sent only once the window is shown, and the key only once
 * focus is held.
 */
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

namespace
{
    struct Target : juce::Component
    {
        // Filled in only by the overrides below, so the test can compare what the session sent
        // with what JUCE delivered.
        int downs = 0, ups = 0, escapes = 0;
        juce::Point<int> lastDown;

        Target() { setWantsKeyboardFocus (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff20a040)); }
        void mouseDown (const juce::MouseEvent& e) override { ++downs; lastDown = e.getPosition(); }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        bool keyPressed (const juce::KeyPress& k) override
        {
            // Only Escape is counted, but returning true consumes every key.
            escapes += k == juce::KeyPress::escapeKey ? 1 : 0;
            return true;
        }
    };

    TEST (XvfbSession, RealClicksKeysAndPixelsReachAJuceWindow)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();
        ASSERT_TRUE (x.getError().isEmpty()) << x.getError().toStdString();
        EXPECT_EQ (juce::String (::getenv ("DISPLAY")), x.getDisplayName());

        Target t;
        t.setBounds (100, 80, 200, 120);
        t.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        t.setVisible (true);
        // Asserted rather than expected, because every later step needs the window to be on
        // screen.
        ASSERT_TRUE (x.waitForWindow (t));

        const auto displays = juce::Desktop::getInstance().getDisplays().displays;
        ASSERT_FALSE (displays.isEmpty()) << "JUCE sees the private server's screen";
        EXPECT_EQ (displays.getReference (0).totalArea, juce::Rectangle<int> (0, 0, 1920, 1080));

        // Local (30, 40) becomes the screen point the session clicks at; with the window at (100,
        // 80) that is (130, 120).
        EXPECT_TRUE (x.click (t.localPointToGlobal (juce::Point<int> (30, 40))));
        // Checked without pumping, so these expect the mouse-down and mouse-up to have arrived by
        // the time click returns.
        EXPECT_EQ (t.downs, 1);
        EXPECT_EQ (t.ups, 1);
        EXPECT_EQ (t.lastDown, juce::Point<int> (30, 40));

        t.grabKeyboardFocus();
        // Focus arrives asynchronously, and Escape sent before it would go elsewhere.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return t.hasKeyboardFocus (false); }));
        x.pressKey ("Escape");
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return t.escapes == 1; }));

        // Screen point (150, 120) lies inside the window's 100–300 by 80–200 area, and it is
        // grabbed repeatedly until the paint fill shows there.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return x.grabScreen ({ 150, 120, 1, 1 }).getPixelAt (0, 0) == juce::Colour (0xff20a040); }));

        const auto windows = x.listWindows();
        EXPECT_TRUE (std::any_of (windows.begin(), windows.end(), [] (const auto& w)
        {
            // Matching the exact bounds passed to setBounds shows that the server placed the
            // window where JUCE asked.
            return w.viewable && w.screenBounds == juce::Rectangle<int> (100, 80, 200, 120);
        }));
    }
}
