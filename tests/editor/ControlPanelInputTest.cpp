// The control panel in a real window on the test's own X server, driven by real mouse and key
// events: knob drags, the SHIFT gang, a selector's inline menu, MATCH handing its correction
// over, value entry, hover help, and the help switch on the bar with its settings file.

#include "plugin/HelpSwitch.h"
#include "core/ParamIDs.h"
#include "presets/SettingsFile.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "support/GestureCounter.h"
#include "support/ManualClock.h"
#include "support/TestHost.h"
#include "support/XvfbSession.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;

namespace
{
    using TestSupport::pumpUntil;
    using vorn::PluginEditor;
    using vorn::PluginGUI;

    /** The editor of a prepared processor in a window at (50, 50), its gestures counted. */
    struct WindowRig
    {
        // Sets the process-wide help switch before the editor is built, so the panel starts with
        // help on or off as the test asks. It then prepares the host at 48 kHz with 512-sample
        // blocks and shows the editor as a temporary window at (50, 50) on the shared X session.
        // The gesture listener is attached last.
        explicit WindowRig (int helpOn = 0)
            : x (TestSupport::XvfbSession::shared())
        {
            // Written before the editor exists, so anything the editor reads of the switch while
            // it is constructed already sees the test's value.
            tooltipOn.store (helpOn);
            host.prepare (48000.0, 512, 2);
            editor = std::make_unique<PluginEditor> (host.processor());
            editor->setTopLeftPosition (50, 50);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            // Gestures are counted only from here on. Tests that make earlier changes call
            // gestures.clear() before the step whose count they check.
            host.processor().addListener (&gestures);
        }

        // The listener is removed in the destructor body, before any member is destroyed, so the
        // processor never calls into a destroyed counter. Members then go in reverse order: the
        // editor before the host whose processor it refers to.
        ~WindowRig()
        {
            host.processor().removeListener (&gestures);
            // The switch is process-wide, so it is put back to off for whatever test runs next.
            tooltipOn.store (0);
        }

        // False if the X session is not running or the window never appears. Callers ASSERT on it
        // and print the session's error.
        bool shown() { return x.isRunning() && x.waitForWindow (*editor); }

        PluginGUI& gui() { return editor->gui; }

        // Screen coordinates of the component's centre, which is what the session's click, drag
        // and moveMouse take.
        juce::Point<int> centreOf (juce::Component& c) { return c.localPointToGlobal (c.getLocalBounds().getCentre()); }

        // Gestures are counted by parameter index, so each helper turns an ID into its index and
        // asks the counter for one kind of event.
        int indexOf (const juce::String& id) { return host.parameter (id).getParameterIndex(); }
        int begins (const juce::String& id) { return gestures.count (gestures.begins, indexOf (id)); }
        int ends (const juce::String& id) { return gestures.count (gestures.ends, indexOf (id)); }
        int changes (const juce::String& id) { return gestures.count (gestures.changes, indexOf (id)); }

        // Renders `blocks` blocks of a 1 kHz sine of peak `a` on both channels through the host.
        // `phase` carries on across calls, so the tone has no jump between calls: after renderSine
        // (0.25f, 30) the next sample index is 15360.
        void renderSine (float a, int blocks)
        {
            juce::AudioBuffer<float> b (2, 512);
            for (int n = 0; n < blocks; ++n)
            {
                for (int i = 0; i < 512; ++i)
                {
                    // The sample index is phase + i, so each block continues the one before it.
                    const auto v = a * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (phase + i) / 48000.0);
                    b.setSample (0, i, v);
                    b.setSample (1, i, v);
                }
                phase += 512;
                host.processBlock (b);
            }
        }

        /** The point in screen pixels of the inline menu's row with this id. */
        juce::Point<int> menuRow (int id)
        {
            auto& menu = editor->inlineMenu;
            // Only the rows of the page the menu shows now are searched.
            const auto& rows = menu.getPages()[(size_t) menu.getPage()];
            // Scans down the menu one pixel at a time at its horizontal centre and takes the first
            // y whose hit row has this id. It then moves 4 pixels down, off the row's top edge,
            // and converts the point to screen coordinates.
            for (int y = 0; y < menu.getHeight(); ++y)
            {
                const int row = menu.rowAt ({ menu.getWidth() / 2, y });
                if (row >= 0 && rows[(size_t) row].id == id)
                    return menu.localPointToGlobal (juce::Point<int> (menu.getWidth() / 2, y + 4));
            }
            // A non-fatal failure, so the caller still gets a point (the origin) and the test goes
            // on to report further.
            ADD_FAILURE() << "no row " << id;
            return {};
        }

        // A reference to the shared session, which outlives each rig.
        TestSupport::XvfbSession& x;
        TestHost host;
        std::unique_ptr<PluginEditor> editor;
        GestureCounter gestures;
        // Sample count of the sine so far, at 48 kHz.
        long phase = 0;
    };

    //==============================================================================
    TEST (ControlPanelInput, AKnobDragIsOneGestureOfItsParameter)
    {
        // Help starts off (helpOn defaults to 0).
        WindowRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& knob = rig.gui().mixKnob;

        const auto from = rig.centreOf (knob);
        // An upward drag of 60 pixels raises the knob.
        ASSERT_TRUE (rig.x.drag (from, from + juce::Point<int> (0, -60)));

        EXPECT_GT (knob.getValue(), 5.0);
        EXPECT_EQ (rig.host.getParameter (ParamIDs::mix), (float) knob.getValue());
        EXPECT_EQ (rig.begins (ParamIDs::mix), 1);
        EXPECT_EQ (rig.ends (ParamIDs::mix), 1);
        EXPECT_GE (rig.changes (ParamIDs::mix), 1);
        // One begin and one end plus MIX's changes account for every event counted, so no other
        // parameter received anything.
        EXPECT_EQ (rig.gestures.total(), 2 + rig.changes (ParamIDs::mix)) << "no other parameter moved";

        // Its value is drawn under it at the panel's next paint: the label follows too.
        rig.gui().timerCallback (PluginGUI::controlStateTimer);
        // valueLabels[3] is the label this test pairs with the MIX knob. It must show the knob's
        // own text for its value once the control-state tick has run.
        EXPECT_EQ (rig.gui().valueLabels[3]->getText(), knob.getTextFromValue (knob.getValue()));
    }

    TEST (ControlPanelInput, ShiftDraggingInputMovesOutputTheOtherWayInOneGestureEach)
    {
        WindowRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& gui = rig.gui();
        const auto from = rig.centreOf (gui.inputKnob);

        // SHIFT is held through real key events. It is released before the ASSERT, so a failed
        // drag cannot leave it held for the tests that follow.
        rig.x.setKeyDown ("Shift_L", true);
        const bool dragged = rig.x.drag (from, from + juce::Point<int> (0, -50));
        rig.x.setKeyDown ("Shift_L", false);
        ASSERT_TRUE (dragged);

        const float input = rig.host.getParameter (ParamIDs::input);
        const float output = rig.host.getParameter (ParamIDs::output);
        EXPECT_GT (input, 1.0f);
        // OUTPUT moves by the negative of INPUT, to within 0.011 dB.
        EXPECT_NEAR (output, -input, 0.011f) << "the level stays";

        EXPECT_EQ (rig.begins (ParamIDs::input), 1);
        EXPECT_EQ (rig.ends (ParamIDs::input), 1);
        EXPECT_EQ (rig.begins (ParamIDs::output), 1) << "the gang is one gesture of OUTPUT, not one per step";
        EXPECT_EQ (rig.ends (ParamIDs::output), 1);
        EXPECT_GE (rig.changes (ParamIDs::output), 2);
        // The gang flag is cleared once the drag ends.
        EXPECT_FALSE (gui.ganging);

        // Without SHIFT, and with MATCH on, OUTPUT stays where it is.
        for (const bool matchOn : { false, true })
        {
            SCOPED_TRACE (matchOn ? "MATCH on, SHIFT held" : "no SHIFT");
            rig.host.setParameter (ParamIDs::match, matchOn ? 1.0f : 0.0f);
            ASSERT_EQ (rig.host.processor().isMatchOn(), matchOn);
            // Clears the counter, so each pass counts only its own drag.
            rig.gestures.clear();

            // SHIFT is held only in the MATCH-on pass. That pass checks that MATCH stops the gang
            // even with SHIFT down; the other checks a plain drag.
            rig.x.setKeyDown ("Shift_L", matchOn);
            ASSERT_TRUE (rig.x.drag (from, from + juce::Point<int> (0, -30)));
            rig.x.setKeyDown ("Shift_L", false);

            EXPECT_GT (rig.changes (ParamIDs::input), 0);
            // Compared exactly with the value the first drag left.
            EXPECT_EQ (rig.host.getParameter (ParamIDs::output), output);
            EXPECT_EQ (rig.begins (ParamIDs::output), 0);
        }
    }

    TEST (ControlPanelInput, ASelectorOpensItsInlineMenuWithRowHelpAndTakesTheRowClicked)
    {
        // Help on, so hovering a menu row updates the help bar.
        WindowRig rig (1);
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& gui = rig.gui();
        auto& menu = rig.editor->inlineMenu;

        ASSERT_TRUE (rig.x.click (rig.centreOf (gui.modelBox)));
        ASSERT_TRUE (pumpUntil ([&] { return menu.isVisible(); }));
        // The click must open the panel's own inline menu, not the combo box's popup.
        EXPECT_FALSE (gui.modelBox.isPopupActive()) << "no framework menu";

        // The row under the mouse explains its value in the help bar.
        ASSERT_TRUE (rig.x.moveMouse (rig.menuRow (3)));
        const auto rowHelp = gui.valueHelpText (ParamIDs::model, 2);
        // The help text changes through the message loop, so it is polled rather than read at
        // once.
        EXPECT_TRUE (pumpUntil ([&] { return gui.computedHelpText == rowHelp; })) << gui.computedHelpText;

        rig.gestures.clear();
        ASSERT_TRUE (rig.x.click (rig.menuRow (3)));
        ASSERT_TRUE (pumpUntil ([&] { return (int) rig.host.getParameter (ParamIDs::model) == 2; }));
        EXPECT_FALSE (menu.isVisible());
        EXPECT_EQ (gui.modelBox.getText(), "M.93");
        EXPECT_EQ (rig.begins (ParamIDs::model), 1);
        EXPECT_EQ (rig.ends (ParamIDs::model), 1);

        // The panel follows the model: MULTIPLY takes the place of BITS and RATE.
        EXPECT_TRUE (pumpUntil ([&] { return gui.multiplyBox.isShowing() && ! gui.bitsBox.isShowing(); }));

        // Opened again and dismissed by a click outside: nothing changes.
        ASSERT_TRUE (rig.x.click (rig.centreOf (gui.modelBox)));
        ASSERT_TRUE (pumpUntil ([&] { return menu.isVisible(); }));
        rig.gestures.clear();
        // The mix knob lies outside the open menu. This click only dismisses it: no gesture of any
        // parameter follows.
        ASSERT_TRUE (rig.x.click (rig.centreOf (gui.mixKnob)));
        EXPECT_TRUE (pumpUntil ([&] { return ! menu.isVisible(); }));
        EXPECT_EQ (rig.gestures.total(), 0);
    }

    TEST (ControlPanelInput, TheModelMenuOpensAboveItsBoxAndASecondClickOnTheBoxChoosesNothing)
    {
        // At the default size the Model box sits too low for its menu to fit below it.
        WindowRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        // The test relies on the default 1000-pixel width, where the box sits too low for the menu
        // to fit below.
        ASSERT_EQ (rig.editor->getWidth(), 1000);
        auto& gui = rig.gui();
        auto& menu = rig.editor->inlineMenu;

        // Counts pixels that differ between two grabs of the same area, comparing pixel by pixel
        // over a's size.
        const auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
        {
            int n = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            return n;
        };

        // What the server shows there once it is painted (more than one colour: the box's text
        // at least) and painting has settled (two grabs in a row alike).
        const auto settled = [&] (juce::Rectangle<int> area)
        {
            // Grabs the area until two grabs in a row match and the grab is not one flat colour.
            // It returns the latest grab either way.
            auto last = rig.x.grabScreen (area);
            pumpUntil ([&]
            {
                auto now = rig.x.grabScreen (area);
                const bool same = differingPixels (now, last) == 0;
                // An image filled with the grab's top-left colour: any difference from it means
                // the grab holds more than one colour.
                juce::Image plain (now.getFormat(), now.getWidth(), now.getHeight(), false);
                plain.clear (plain.getBounds(), now.getPixelAt (0, 0));
                const bool painted = differingPixels (now, plain) > 0;
                last = now;
                return same && painted;
            });
            return last;
        };

        const auto box = gui.modelBox.getScreenBounds();
        // The mouse is put over the box before the reference grab, so any drawing the box does
        // under the mouse is already in boxBefore.
        ASSERT_TRUE (rig.x.moveMouse (box.getCentre()));
        const auto boxBefore = settled (box);

        ASSERT_TRUE (rig.x.click (box.getCentre()));
        ASSERT_TRUE (pumpUntil ([&] { return menu.isVisible(); }));

        // Every row lies above the box, and the server shows the menu there: its fill beside
        // each row's text.
        const auto onScreen = menu.getScreenBounds();
        // The whole menu ends at or above the box's top edge.
        EXPECT_LE (onScreen.getBottom(), box.getY()) << onScreen.toString() << " over the box " << box.toString();
        const auto fill = vorn::palette().menuFill;
        // Rows 1 to 4 are the model menu's rows here.
        for (int id = 1; id <= 4; ++id)
        {
            SCOPED_TRACE ("row " + juce::String (id));
            const auto row = rig.menuRow (id);
            EXPECT_LT (row.y, box.getY());
            // A point 3 pixels in from the menu's left edge, level with the row, where only the
            // menu's fill should show.
            const juce::Point<int> margin (onScreen.getX() + 3, row.y);
            // Polled, because the server may not yet show what JUCE has painted.
            EXPECT_TRUE (pumpUntil ([&] { return rig.x.grabScreen ({ margin.x, margin.y, 1, 1 }).getPixelAt (0, 0) == fill; }))
                << "the server shows " << rig.x.grabScreen ({ margin.x, margin.y, 1, 1 }).getPixelAt (0, 0).toDisplayString (true);
        }

        // The box is still drawn as it was: nothing of the menu covers it.
        EXPECT_EQ (differingPixels (settled (box), boxBefore), 0) << "pixels of the box that changed when its menu opened";

        // A second click on the box lands outside the menu: it closes it and chooses nothing.
        rig.gestures.clear();
        // The box lies below the menu, so this click is outside it.
        ASSERT_TRUE (rig.x.click (box.getCentre()));
        EXPECT_TRUE (pumpUntil ([&] { return ! menu.isVisible(); }));
        // Model stays at value 0, whose text is "Linear".
        EXPECT_EQ ((int) rig.host.getParameter (ParamIDs::model), 0);
        EXPECT_EQ (gui.modelBox.getText(), "Linear");
        EXPECT_EQ (rig.gestures.total(), 0);
    }

    TEST (ControlPanelInput, AClickSwitchingMatchOffCommitsTheCorrectionToOutput)
    {
        WindowRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& host = rig.host;

        // MATCH measures dry and processed alike, then INPUT drops 3.2 dB: a correction of +3.2.
        host.setParameter (ParamIDs::transformers, 0.0f);
        host.setParameter (ParamIDs::bits, 0.0f);
        host.setParameter (ParamIDs::mix, 100.0f);
        host.setParameter (ParamIDs::match, 1.0f);
        // 30 blocks of 512 samples, 15360 samples or 0.32 s at 48 kHz, of a 0.25-peak tone for
        // MATCH to measure.
        rig.renderSine (0.25f, 30);
        host.setParameter (ParamIDs::mix, 0.0f);
        host.setParameter (ParamIDs::input, -3.2f);
        rig.renderSine (0.25f, 1);
        // The correction must already equal the 3.2 dB drop, to within 0.001 dB, before MATCH is
        // switched off.
        ASSERT_NEAR (host.processor().getMatchCorrection(), 3.2f, 1.0e-3f);
        ASSERT_TRUE (rig.gui().matchButton.getToggleState());

        rig.gestures.clear();
        // The toggle and the MATCH parameter change as soon as the click returns. OUTPUT changes
        // only later.
        ASSERT_TRUE (rig.x.click (rig.centreOf (rig.gui().matchButton)));
        EXPECT_FALSE (rig.gui().matchButton.getToggleState());
        EXPECT_EQ (host.getParameter (ParamIDs::match), 0.0f);

        // The audio thread commits; the processor's timer writes OUTPUT.
        EXPECT_TRUE (pumpUntil ([&]
        {
            // Each poll renders a block, so the processing side keeps running while the event loop
            // turns. The loop ends once OUTPUT is within 0.001 of 3.2.
            rig.renderSine (0.25f, 1);
            return std::abs (host.getParameter (ParamIDs::output) - 3.2f) < 1.0e-3f;
        })) << host.getParameter (ParamIDs::output);
        // The commit is one gesture on OUTPUT: one begin and one end.
        EXPECT_EQ (rig.begins (ParamIDs::output), 1);
        EXPECT_EQ (rig.ends (ParamIDs::output), 1);
    }

    TEST (ControlPanelInput, ATypedValueLabelIsOneGesture)
    {
        WindowRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        // Index 2 is the INPUT label.
        auto& label = *rig.gui().valueLabels[2];   // INPUT

        ASSERT_TRUE (rig.x.click (rig.centreOf (label)));
        // Key events go to whatever holds keyboard focus, so the test waits for editing and focus
        // before typing.
        ASSERT_TRUE (pumpUntil ([&] { return label.isBeingEdited(); }));
        ASSERT_TRUE (pumpUntil ([&] { return label.getCurrentTextEditor()->hasKeyboardFocus (false); }));
        // Selecting all makes the typed text replace the old value.
        label.getCurrentTextEditor()->selectAll();

        rig.gestures.clear();
        // X key names: the minus sign, the digit 6, then Enter to commit.
        rig.x.pressKey ("minus");
        rig.x.pressKey ("6");
        rig.x.pressKey ("Return");
        ASSERT_TRUE (pumpUntil ([&] { return ! label.isBeingEdited(); }));

        EXPECT_EQ (rig.host.getParameter (ParamIDs::input), -6.0f);
        EXPECT_EQ (label.getText(), "-6.00 dB");
        EXPECT_EQ (rig.begins (ParamIDs::input), 1);
        EXPECT_EQ (rig.ends (ParamIDs::input), 1);
        // Typing commits exactly one change, inside one begin and end.
        EXPECT_EQ (rig.changes (ParamIDs::input), 1);
    }

    //==============================================================================
    TEST (ControlPanelInput, HoveringControlsChangesTheHelpBar)
    {
        // Help on, so hovering shows texts in the bar.
        WindowRig rig (1);
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& gui = rig.gui();

        const auto showsSteadily = [&] (const juce::String& text)
        {
            // Passes only when the text is shown, its slide is complete at 1.0 and it is not
            // sliding out, so a transition still under way does not count.
            return pumpUntil ([&] { return gui.displayedHelpText == text && gui.helpSlide == 1.0f && ! gui.slidingOut; });
        };

        struct Case { juce::Component* over; juce::String text; };
        const Case cases[] = {
            { &gui.inputKnob, gui.helpTextFor (ParamIDs::input) },
            { &gui.bypassButton, vorn::helpTextForKey (ParamIDs::bypass, {}) },
            { &gui.modelBox, gui.helpTextFor (ParamIDs::model) },
            { &rig.editor->menuButton, vorn::helpTextForKey (vorn::HelpKeys::menu, {}) },   // a strip control
            { &gui.scope, "Vorn - hover any control to see how it works." },                // nothing
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);
            ASSERT_TRUE (rig.x.moveMouse (rig.centreOf (*c.over)));
            EXPECT_TRUE (showsSteadily (c.text)) << gui.displayedHelpText;
        }

        // A text that changes under the same knob is replaced at once, without a fade.
        rig.host.setParameter (ParamIDs::hold, 0.0f);
        ASSERT_TRUE (rig.x.moveMouse (rig.centreOf (gui.segmentKnob)));
        // With hold at 0 the segment knob shows its not-in-use text for that state.
        const auto offText = vorn::holdNotInUseText (ParamIDs::holdSegment, 0, false);
        ASSERT_TRUE (showsSteadily (offText));

        rig.host.setParameter (ParamIDs::hold, 1.0f);
        const auto freeText = vorn::holdNotInUseText (ParamIDs::holdSegment, 1, false);
        // Records any sign of a fade on every poll until the new text appears.
        bool faded = false;
        EXPECT_TRUE (pumpUntil ([&]
        {
            faded = faded || gui.slidingOut || gui.helpSlide < 1.0f;
            return gui.displayedHelpText == freeText;
        }));
        EXPECT_FALSE (faded);
    }

    TEST (ControlPanelInput, AClickOnTheBarTogglesHelpAndASecondWithin60msDoesNothing)
    {
        // The help switch reads this clock, so clicks count as simultaneous until the test
        // advances it.
        TestSupport::ManualClock clock (500000);   // stands still unless the test moves it
        WindowRig rig (1);
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& gui = rig.gui();
        // The file is deleted, so any stored value can only come from the clicks below. A missing
        // key reads as -1.
        const auto settings = PresetStore::globalSettingsFile();
        settings.deleteFile();

        const auto bar = gui.localPointToGlobal (gui.helpBarArea().getCentre());
        const auto storedSwitch = [&]
        {
            // A settings object of its own, opened afresh, as another process would.
            juce::PropertiesFile fresh (settings, getGlobalSettingsOptions());
            return fresh.getIntValue (tooltipSettingKey, -1);
        };

        // Help starts on (rig (1)), so the first click turns it off and writes 0 to the file.
        ASSERT_TRUE (rig.x.click (bar));
        EXPECT_EQ (tooltipOn.load(), 0);
        EXPECT_EQ (storedSwitch(), 0);
        EXPECT_TRUE (pumpUntil ([&] { return gui.computedHelpText.isEmpty() && ! gui.helpShowing; })) << "HELP OFF";

        ASSERT_TRUE (rig.x.click (bar));   // the clock has not moved: within 60 ms
        EXPECT_EQ (tooltipOn.load(), 0);

        // 61 ms is past the 60 ms window, so this click counts and turns help back on.
        clock.advance (61);
        ASSERT_TRUE (rig.x.click (bar));
        EXPECT_EQ (tooltipOn.load(), 1);
        EXPECT_EQ (storedSwitch(), 1);

        // A click elsewhere on the panel, on a control, or with the right button: nothing.
        for (const auto& [where, button] : { std::pair<juce::Point<int>, int> { gui.localPointToGlobal (juce::Point<int> (30, 30)), 1 },
                                             std::pair<juce::Point<int>, int> { rig.centreOf (gui.scope), 1 },
                                             std::pair<juce::Point<int>, int> { bar, 3 } })
        {
            // 100 ms between clicks, so the 60 ms window cannot be what stops them. Button 1 is
            // the left button and 3 the right in X numbering.
            clock.advance (100);
            ASSERT_TRUE (rig.x.click (where, button));
            EXPECT_EQ (tooltipOn.load(), 1);
        }
        clock.advance (100);
        // A left click on a control, also outside the window, leaves the switch and the file as
        // they were.
        ASSERT_TRUE (rig.x.click (rig.centreOf (gui.mixKnob)));
        EXPECT_EQ (tooltipOn.load(), 1);
        EXPECT_EQ (storedSwitch(), 1);
    }

    TEST (ControlPanelInput, AnUnreadableSettingsFileIsLeftByteForByteAndTheSwitchHoldsForThisProcess)
    {
        TestSupport::ManualClock clock (800000);
        // Help starts off, so the clicks expect on, off, on.
        WindowRig rig (0);
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        const auto settings = PresetStore::globalSettingsFile();
        // Makes sure the folder exists before the damaged file is written into it.
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());

        // Favourites in a file that no longer parses: writing the switch would lose them.
        const juce::String damaged ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"favourites\" val=\"Drums/Kick.VORNPreset\n");
        // An unterminated attribute, so the file cannot be parsed as XML.
        ASSERT_TRUE (settings.replaceWithText (damaged));
        juce::MemoryBlock before;
        // The exact bytes, for a byte-for-byte comparison after each click.
        ASSERT_TRUE (settings.loadFileAsData (before));

        const auto bar = rig.gui().localPointToGlobal (rig.gui().helpBarArea().getCentre());
        for (const int expected : { 1, 0, 1 })
        {
            // Each click comes 100 ms after the last, outside the 60 ms window.
            clock.advance (100);
            ASSERT_TRUE (rig.x.click (bar));
            EXPECT_EQ (tooltipOn.load(), expected) << "switched for this process";

            juce::MemoryBlock after;
            ASSERT_TRUE (settings.loadFileAsData (after));
            // MemoryBlock equality compares size and content, so even one changed byte fails.
            EXPECT_EQ (after, before) << "the file is as it was";
        }

        // Only the settings file may remain in its folder after three switches.
        EXPECT_EQ (settings.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1)
            << "no temporary file left beside it";
    }
}
