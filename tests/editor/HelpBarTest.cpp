// The help bar stepped by hand: the choice of text by priority, the fades on the slide timer
// with their smoothstep alpha, toasts on the injected clock, help off, and which clicks on the
// bar flip the help switch.

#include "plugin/HelpSwitch.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "support/ManualClock.h"
#include "support/TestHost.h"
#include "ui/PixelProbe.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;
    using vorn::PluginGUI;

    /** An editor whose help sources the test sets. No message loop runs: every step is the
        test's own call. */
    struct HelpBarRig
    {
        // Switches help on before the editor is built, then binds each help source to a rig field,
        // so a test changes what the bar sees just by assigning that field. The closing update and
        // settle make every test start on "Default." standing still. The providers capture this,
        // so they call back into this rig for as long as the editor lives.
        HelpBarRig()
        {
            tooltipOn.store (1);
            editor = std::make_unique<PluginEditor> (host.processor());
            gui().defaultHelpText = "Default.";
            gui().menuHelpProvider = [this] { return menuText; };
            gui().hoverHelpProvider = [this] { return stripText; };
            gui().overlayShowing = [this] { return overlay; };
            gui().toastProvider = [this] { return toastText; };
            gui().updateHelpBar();
            settle();
        }

        // tooltipOn lives outside the rig and outlasts it, so each rig puts it back to 0 when it
        // goes.
        ~HelpBarRig() { tooltipOn.store (0); }

        PluginGUI& gui() { return editor->gui; }

        // Calls the timer callback directly with the slide timer's id; nothing else advances a
        // fade.
        void tick (int n = 1)
        {
            for (int i = 0; i < n; ++i)
                gui().timerCallback (PluginGUI::helpSlideTimer);
        }

        /** Slide ticks until the text stands still. */
        void settle()
        {
            // Stops once no fade-out is pending and the slide is back at 1. A full swap is ten
            // ticks out and eighteen in, so the cap of 60 only ends a fade that never finishes.
            for (int i = 0; i < 60 && (gui().slidingOut || gui().helpSlide < 1.0f); ++i)
                tick();
        }

        // Only asks whether the slide timer is started; with no message loop it never fires by
        // itself.
        bool sliding() { return gui().isTimerRunning (PluginGUI::helpSlideTimer); }

        juce::Colour brightestTextPixel()
        {
            // Renders the whole panel at scale 1 and takes the brightest pixel inside the help
            // text area, so the checks read what is drawn rather than the bar's state.
            const auto image = gui().createComponentSnapshot (gui().getLocalBounds(), true, 1.0f);
            return PixelProbe::brightestIn (image, gui().helpTextArea().toNearestInt());
        }

        TestHost host;
        std::unique_ptr<PluginEditor> editor;
        juce::String menuText, stripText, toastText;
        bool overlay = false;
    };

    // This is 3s² - 2s³: 0 at 0, 1 at 1, 0.5 at 0.5 and 0.216 at 0.3.
    float smoothstep (float s) { return (3.0f - 2.0f * s) * s * s; }

    TEST (HelpBar, TheTextByPriority)
    {
        HelpBarRig rig;
        ASSERT_EQ (rig.gui().displayedHelpText, "Default.");

        // No control is under the mouse here (there is no mouse): the panel hover is shown with
        // real input in ControlPanelInput.
        struct Case { bool helpOn, overlay; const char* menu; const char* strip; const char* toast; const char* computed; const char* shown; };
        // Rows run in order on one rig, so each starts from the last one's state. computed ranks
        // the menu over the strip over the default, and drops the strip while an overlay shows. A
        // non-empty toast changes only shown, and with help off computed is empty.
        const Case cases[] = {
            { true, false, "", "", "", "Default.", "Default." },
            { true, false, "", "Strip.", "", "Strip.", "Strip." },
            { true, false, "Menu row.", "Strip.", "", "Menu row.", "Menu row." },
            { true, true, "", "Strip.", "", "Default.", "Default." },          // an overlay hides the strip's hover
            { true, true, "Menu row.", "Strip.", "", "Menu row.", "Menu row." },  // but not the menu's rows
            { true, false, "Menu row.", "Strip.", "Toast!", "Menu row.", "Toast!" },
            { true, true, "", "", "Toast!", "Default.", "Toast!" },
            { false, false, "Menu row.", "Strip.", "", "", "" },                // help off: nothing
            { false, true, "", "", "Toast!", "", "Toast!" },                    // but a toast
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.computed) + " / " + c.shown);
            tooltipOn.store (c.helpOn ? 1 : 0);
            rig.overlay = c.overlay;
            rig.menuText = c.menu;
            rig.stripText = c.strip;
            rig.toastText = c.toast;

            rig.gui().updateHelpBar();
            rig.settle();
            rig.gui().updateHelpBar();   // help switched off takes effect a tick later
            rig.settle();

            EXPECT_EQ (rig.gui().computedHelpText, c.computed);
            EXPECT_EQ (rig.gui().displayedHelpText, c.shown);
            EXPECT_EQ (rig.gui().displayedIsToast, juce::String (c.toast).isNotEmpty());

            // A toast is left to the editor, which draws it over every child.
            juce::String overlayText;
            float alpha = 0.0f;
            // overlayHelpText hands back the toast, or an empty string when there is none, and
            // after a settle the alpha is 1 in every row.
            rig.gui().overlayHelpText (overlayText, alpha);
            EXPECT_EQ (overlayText, c.toast);
            EXPECT_FLOAT_EQ (alpha, 1.0f);
        }
    }

    TEST (HelpBar, FadesOutIn100msAndInOver180msWithASmoothstepAlpha)
    {
        HelpBarRig rig;
        auto& gui = rig.gui();
        const juce::Colour fill (0xff0b0e14), text (0xffe6f0ff);
        EXPECT_FALSE (rig.sliding());
        EXPECT_TRUE (PixelProbe::near (rig.brightestTextPixel(), text, 4));

        rig.stripText = "Strip.";
        gui.updateHelpBar();
        // A new target starts the fade-out at once, but the old text stays until the slide reaches
        // 0.
        EXPECT_TRUE (gui.slidingOut);
        EXPECT_TRUE (rig.sliding());
        EXPECT_EQ (gui.targetHelpText, "Strip.");
        EXPECT_EQ (gui.displayedHelpText, "Default.");

        // Out: ten ticks of 0.1.
        rig.tick (5);
        // Five steps of 0.1 from 1 leave 0.5, and smoothstep (0.5) is also 0.5, which is the alpha
        // of 128 out of 255 that the pixel check below expects.
        EXPECT_NEAR (gui.helpSlide, 0.5f, 1.0e-5f);
        EXPECT_NEAR (gui.helpSlideAlpha(), 0.5f, 1.0e-5f);
        EXPECT_TRUE (PixelProbe::near (rig.brightestTextPixel(), PixelProbe::over (fill, text.withAlpha ((juce::uint8) 128)), 4))
            << "drawn at half alpha";
        rig.tick (2);
        // Seven steps leave 0.3, and smoothstep (0.3) = 2.4 × 0.09 = 0.216.
        EXPECT_NEAR (gui.helpSlideAlpha(), smoothstep (0.3f), 1.0e-5f);
        rig.tick (3);
        // The comparison is exact: after ten steps the slide must land on 0, not on a float
        // remainder.
        EXPECT_EQ (gui.helpSlide, 0.0f);
        EXPECT_FALSE (gui.slidingOut);
        EXPECT_EQ (gui.displayedHelpText, "Strip.") << "swapped at the bottom of the fade";

        // In: eighteen ticks of 1/18, then the timer stops.
        rig.tick (9);
        EXPECT_NEAR (gui.helpSlide, 0.5f, 1.0e-5f);
        rig.tick (8);
        EXPECT_TRUE (rig.sliding());
        // The eighteenth step reaches exactly 1, and only then does the timer stop.
        rig.tick (1);
        EXPECT_EQ (gui.helpSlide, 1.0f);
        EXPECT_FALSE (rig.sliding());

        // Back to the text still displayed while it fades out: the fade turns round, no swap.
        rig.stripText = "";
        // Clearing the strip makes the default the target, so "Strip." starts fading out; three
        // steps take the slide to 0.7.
        gui.updateHelpBar();
        rig.tick (3);
        ASSERT_NEAR (gui.helpSlide, 0.7f, 1.0e-5f);
        rig.stripText = "Strip.";
        // Setting the strip back before the bottom turns the fade round. Six ticks carry 0.7 to 1
        // even at the slower 1/18 step, since covering 0.3 takes 5.4 of them.
        gui.updateHelpBar();
        EXPECT_FALSE (gui.slidingOut);
        EXPECT_EQ (gui.displayedHelpText, "Strip.");
        rig.tick (6);
        EXPECT_EQ (gui.helpSlide, 1.0f);
        EXPECT_EQ (gui.displayedHelpText, "Strip.");
        EXPECT_FALSE (rig.sliding());

        // A new target while fading out only changes the target.
        rig.stripText = "Other.";
        gui.updateHelpBar();
        rig.tick (4);
        rig.menuText = "Menu row.";
        // Four steps have taken the fade of "Strip." to 0.6. The menu row now outranks "Other."
        // and becomes the target while the fade goes on, so six more steps reach 0 and "Other." is
        // never displayed.
        gui.updateHelpBar();
        EXPECT_TRUE (gui.slidingOut);
        EXPECT_EQ (gui.targetHelpText, "Menu row.");
        rig.tick (6);
        EXPECT_EQ (gui.displayedHelpText, "Menu row.") << "straight to the latest text";
    }

    TEST (HelpBar, AToastOnTheInjectedClockThenBackToHelp)
    {
        // Time moves here only through clock.advance, and that is what ends the 4000 ms toast
        // below.
        TestSupport::ManualClock clock (20000);
        HelpBarRig rig;
        auto& gui = rig.gui();
        // Reads the editor's own toast state instead of a rig field, so this test checks showToast
        // and its timing.
        gui.toastProvider = [&rig] { return rig.editor->isToastShowing() ? rig.editor->toastText : juce::String(); };

        rig.editor->showToast ("Saved.", 4000);
        gui.updateHelpBar();
        rig.settle();
        EXPECT_EQ (gui.displayedHelpText, "Saved.");
        EXPECT_TRUE (gui.displayedIsToast);

        // The bar leaves a toast to the editor: nothing of it is drawn by the panel.
        juce::String text;
        float alpha = 0.0f;
        gui.overlayHelpText (text, alpha);
        EXPECT_EQ (text, "Saved.");
        const auto panelOnly = gui.createComponentSnapshot (gui.getLocalBounds(), true, 1.0f);
        // The brightest pixel in the text area stays within 2 of the fill colour, so the panel
        // draws none of the toast's text.
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (panelOnly, gui.helpTextArea().toNearestInt()), juce::Colour (0xff0b0e14), 2));

        // At 3999 ms of a 4000 ms toast it still shows; one more millisecond ends it, so the toast
        // lasts exactly its duration.
        clock.advance (3999);
        gui.updateHelpBar();
        EXPECT_FALSE (gui.slidingOut);
        clock.advance (1);
        gui.updateHelpBar();
        EXPECT_TRUE (gui.slidingOut) << "the toast's end fades it out";
        rig.settle();
        EXPECT_EQ (gui.displayedHelpText, "Default.");
        EXPECT_FALSE (gui.displayedIsToast);
        text.clear();
        gui.overlayHelpText (text, alpha);
        EXPECT_TRUE (text.isEmpty());
    }

    TEST (HelpBar, HelpOffShowsTheHintAndTakesChangesAtOnce)
    {
        HelpBarRig rig;
        auto& gui = rig.gui();

        // Switching off takes two updates, with the second taking effect; no fade is started and
        // the slide stays at 1.
        tooltipOn.store (0);
        gui.updateHelpBar();
        gui.updateHelpBar();
        EXPECT_FALSE (gui.helpShowing);
        EXPECT_FALSE (rig.sliding());
        EXPECT_EQ (gui.helpSlide, 1.0f);

        EXPECT_TRUE (PixelProbe::near (rig.brightestTextPixel(), juce::Colour (0xff4a5664), 4)) << "HELP OFF in its grey";

        // A toast while help is off is taken at once, without a slide.
        rig.toastText = "Saved.";
        gui.updateHelpBar();
        EXPECT_EQ (gui.displayedHelpText, "Saved.");
        EXPECT_FALSE (gui.slidingOut);
        EXPECT_TRUE (gui.helpShowing);
    }

    //==============================================================================
    juce::MouseEvent pressAt (juce::Component& eventComponent, juce::Point<float> position, juce::ModifierKeys mods)
    {
        // The event and originating component are both the given one, the position is relative to
        // it, and the click count is 1. Both timestamps are the current wall time, so the gaps
        // between clicks in the cases come from clock.advance.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                 &eventComponent, &eventComponent, now, position, now, 1, false);
    }

    TEST (HelpBar, WhichClicksFlipTheHelpSwitch)
    {
        TestSupport::ManualClock clock (100000);
        HelpBarRig rig;
        auto& gui = rig.gui();
        const auto bar = gui.helpBarArea();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);
        const juce::Point<float> onBar ((float) bar.getCentreX(), (float) bar.getCentreY());

        struct Case { const char* what; juce::Component* on; juce::Point<float> at; juce::ModifierKeys mods; juce::uint32 advance; bool flips; };
        // Each row first advances the clock by its gap. The click 60 ms after an accepted one is
        // refused, and the next one, 61 ms after the accepted click, flips the switch, so a
        // refused click does not restart the window. Later rows wait 100 ms, so only the place,
        // the button and the target decide them. The bar's first and last pixel rows count, the
        // row above does not, and a press on mixKnob, given in the knob's coordinates, does not
        // either.
        const Case cases[] = {
            { "a click on the bar", &gui, onBar, left, 0, true },
            { "a second click 60 ms later", &gui, onBar, left, 60, false },
            { "61 ms after the accepted one", &gui, onBar, left, 1, true },
            { "the right button", &gui, onBar, right, 100, false },
            { "above the bar", &gui, { onBar.x, (float) bar.getY() - 1.0f }, left, 100, false },
            { "the bar's top row", &gui, { 0.0f, (float) bar.getY() }, left, 100, true },
            { "a control (reaching the panel as a listener)", &gui.mixKnob, { 5.0f, 5.0f }, left, 100, false },
            { "the bar's last row", &gui, { (float) gui.getWidth() - 1.0f, (float) gui.getHeight() - 1.0f }, left, 100, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            clock.advance (c.advance);
            // Each accepted click toggles the switch, so the check is whether it changed, in
            // either direction.
            const int before = tooltipOn.load();
            gui.mouseDown (pressAt (*c.on, c.at, c.mods));
            EXPECT_EQ (tooltipOn.load() != before, c.flips);
        }
    }
}
