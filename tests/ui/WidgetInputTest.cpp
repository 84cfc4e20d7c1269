#include "support/XvfbSession.h"

#include "ui/MComboBox.h"
#include "ui/MSlider.h"

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Real X input reaching the widgets in a window on the test's own Xvfb server.
namespace
{
    /** Runs the message loop until everything posted before this call has run. */
    void flushPostedMessages()
    {
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return done; }));
    }

    /** Counts the wheel events that JUCE dispatches anywhere, after the component under the
        mouse has handled them. */
    struct WheelCounter : juce::MouseListener
    {
        WheelCounter() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~WheelCounter() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++count; }
        int count = 0;
    };

    /** One notch of the wheel away from the user (X button 4), through XTEST on a connection of
        our own. */
    void turnWheel (const juce::String& displayName)
    {
        auto* d = XOpenDisplay (displayName.toRawUTF8());
        ASSERT_NE (d, nullptr);
        XTestFakeButtonEvent (d, 4, True, CurrentTime);
        XTestFakeButtonEvent (d, 4, False, CurrentTime);
        XSync (d, False);
        XCloseDisplay (d);
    }

    struct WheelWatcher : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    TEST (WidgetInput, RealWheelMovesTheKnobUnlessSwitchedOff)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();

        juce::Component window;
        WheelWatcher parent;
        vorn::MSlider knob ("ov_vorn_output_s");
        window.setBounds (100, 100, 300, 200);
        window.addAndMakeVisible (parent);
        parent.setBounds (window.getLocalBounds());
        parent.addAndMakeVisible (knob);
        knob.setBounds (50, 50, 100, 100);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (-24.0, 24.0, 0.01);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        ASSERT_TRUE (x.waitForWindow (window));
        ASSERT_TRUE (x.moveMouse (knob.localPointToGlobal (juce::Point<int> (50, 50))));

        WheelCounter dispatched;

        struct Case { bool wheel, knobEnabled, moves, parentSees; const char* what; };
        const Case cases[] = {
            { true, true, true, false, "the knob takes the wheel" },
            { false, true, false, false, "wheel off: dropped, the parent never sees it" },
            { true, false, false, true, "a disabled knob passes it to its parent" },
            { false, false, false, false, "wheel off and disabled: dropped" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            knob.setValue (0.0, juce::dontSendNotification);
            knob.wheelEnabled = c.wheel;
            knob.setEnabled (c.knobEnabled);
            parent.wheels = 0;

            const int before = dispatched.count;
            turnWheel (x.getDisplayName());
            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return dispatched.count > before; })) << "the wheel arrived";

            EXPECT_EQ (knob.getValue() > 0.0, c.moves) << knob.getValue();
            EXPECT_EQ (parent.wheels, c.parentSees ? 1 : 0);
        }
    }

    TEST (WidgetInput, RealClickOpensTheBoxMenuOnceAndAgainAfterItCloses)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();

        juce::Component window, group, backdrop;
        vorn::MComboBox box ("ov_vorn_division2_s");
        window.setBounds (100, 100, 400, 200);
        window.addAndMakeVisible (group);
        group.setBounds (window.getLocalBounds());
        group.addAndMakeVisible (box);
        box.setBounds (20, 20, 250, 60);
        box.addItemList ({ "1/4", "1/8", "1/16" }, 1);
        window.addChildComponent (backdrop);
        backdrop.setBounds (window.getLocalBounds());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        ASSERT_TRUE (x.waitForWindow (window));

        // As the editor's inline menu does, the popup covers the window with a backdrop.
        int calls = 0;
        box.onPopup = [&] (vorn::MComboBox& b)
        {
            EXPECT_EQ (&b, &box);
            ++calls;
            backdrop.setVisible (true);
        };

        const auto centre = box.localPointToGlobal (box.getLocalBounds().getCentre());
        ASSERT_TRUE (x.click (centre));
        flushPostedMessages();
        EXPECT_EQ (calls, 1);
        EXPECT_FALSE (box.isPopupActive());

        // The menu closes; the next click opens it again.
        backdrop.setVisible (false);
        ASSERT_TRUE (x.click (centre));
        flushPostedMessages();
        EXPECT_EQ (calls, 2);

        // Disabled, by itself or through an ancestor: clicks open nothing.
        backdrop.setVisible (false);
        box.setEnabled (false);
        x.click (centre);
        flushPostedMessages();
        EXPECT_EQ (calls, 2);

        box.setEnabled (true);
        group.setEnabled (false);
        x.click (centre);
        flushPostedMessages();
        EXPECT_EQ (calls, 2);
        EXPECT_FALSE (box.isPopupActive());
    }
}
