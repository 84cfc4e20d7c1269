// The control panel without a display: layout, attachments, control states by model and HOLD
// mode, value-label entry, the selectors' inline menus, the segment arc, scope and levels, and
// pixels of the plates and the toggles' faces.

#include "core/ChoiceLists.h"
#include "plugin/HelpSwitch.h"
#include "core/ParamIDs.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "support/GestureCounter.h"
#include "support/ManualClock.h"
#include "support/TestHost.h"
#include "ui/EditorLayout.h"
#include "ui/PixelProbe.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;
    using vorn::PluginGUI;

    /** Runs the message loop until everything posted so far has run. */
    void runPostedMessages()
    {
        // Posts a marker behind everything already queued; the message loop runs its queue in
        // order, so once the marker has run, every earlier message has run too.
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        // At most 200 passes of up to 5 ms each, so a stuck queue fails the test after about one
        // second instead of hanging it.
        for (int i = 0; i < 200 && ! done; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // An ASSERT in a void helper only returns from the helper, so the calling test carries on,
        // with the failure recorded.
        ASSERT_TRUE (done);
    }

    /** A prepared processor with its editor, as a host has it when the window opens. */
    struct PanelRig
    {
        // The default of two channels gives a stereo bus; tests that need a mono bus pass 1,
        // because the width is fixed by this prepare.
        explicit PanelRig (int channels = 2)
        {
            // Runs at 48 kHz with 512-sample blocks. Other tests rely on these numbers, such as an
            // 11 ms block and 24000 samples a beat at 120 bpm.
            host.prepare (48000.0, 512, channels);
            // The editor is built on a processor that has already been prepared, so it sees the
            // bus layout chosen above.
            editor = std::make_unique<PluginEditor> (host.processor());
        }

        // The panel is a member of the editor that the rig owns, so this reference is valid only
        // while the rig lives.
        PluginGUI& gui() { return editor->gui; }

        /** One block of a sine at amplitude a, as an audio callback would bring it. */
        void renderSine (float a, int blocks = 1)
        {
            // Sized to the processor's input channel count, so the same buffer suits both the mono
            // and the stereo rigs.
            juce::AudioBuffer<float> b (host.processor().getTotalNumInputChannels(), 512);
            for (int n = 0; n < blocks; ++n)
            {
                // Every channel gets the same 441 Hz sine. At 48 kHz that is about 108.8 samples a
                // period, or about 4.7 periods in each 512-sample block.
                for (int c = 0; c < b.getNumChannels(); ++c)
                    for (int i = 0; i < 512; ++i)
                        b.setSample (c, i, a * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (double) (phase + i) / 48000.0));
                // The running sample count keeps the sine continuous across blocks and across
                // calls. The second block starts at sample 512, with no jump in phase.
                phase += 512;
                host.processBlock (b);
            }
        }

        TestHost host;
        std::unique_ptr<PluginEditor> editor;
        // Counts samples rendered so far. It is never reset, so repeated renderSine calls continue
        // one unbroken wave.
        long phase = 0;
    };

    // Renders at scale 1 and includes child components, so each pixel of the image maps to one
    // unit of the component's local coordinates.
    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    //==============================================================================
    TEST (ControlPanelLayout, ControlsLabelsAndScopeAtFourSizes)
    {
        // One rig is resized through every case, so each case also checks that the layout follows
        // a resize, not only the first size.
        PanelRig rig;
        auto& gui = rig.gui();

        using R = juce::Rectangle<int>;
        // Each case gives the expected bounds of every control at one editor width, in the panel's
        // coordinates. The panel's own bounds are in the editor's coordinates.
        struct Case
        {
            int editorWidth;
            R panel, bypass, match, scope, hold, division, model, bits, rate, holdRate, segment, input, mix, output,
                firstLabel, lastLabel;
        };

        // x: u * W / 2000, y: u * H / 1000 of the panel's own size, truncated.
        const Case cases[] = {
            { 1000, { 0, 40, 1000, 500 }, { 826, 59, 107, 37 }, { 873, 154, 72, 40 }, { 332, 50, 334, 56 },
              { 63, 175, 125, 30 }, { 63, 259, 125, 30 }, { 60, 371, 158, 30 }, { 240, 371, 158, 30 },
              { 420, 371, 158, 30 }, { 205, 163, 125, 125 }, { 343, 163, 125, 125 }, { 481, 163, 125, 125 },
              { 619, 163, 125, 125 }, { 757, 163, 125, 125 }, { 217, 301, 101, 20 }, { 769, 301, 101, 20 } },
            { 2000, { 0, 80, 2000, 1000 }, { 1653, 119, 215, 74 }, { 1746, 309, 144, 80 }, { 665, 100, 669, 112 },
              { 127, 351, 250, 60 }, { 127, 518, 250, 60 }, { 120, 742, 317, 60 }, { 481, 742, 317, 60 },
              { 841, 742, 317, 60 }, { 411, 326, 250, 250 }, { 687, 326, 250, 250 }, { 963, 326, 250, 250 },
              { 1239, 326, 250, 250 }, { 1515, 326, 250, 250 }, { 435, 602, 202, 41 }, { 1539, 602, 202, 41 } },
            { 1234, { 0, 49, 1234, 617 }, { 1019, 73, 132, 45 }, { 1077, 190, 88, 49 }, { 410, 61, 412, 69 },
              { 78, 216, 154, 37 }, { 78, 319, 154, 37 }, { 74, 457, 195, 37 }, { 296, 457, 195, 37 },
              { 518, 457, 195, 37 }, { 253, 201, 154, 154 }, { 423, 201, 154, 154 }, { 594, 201, 154, 154 },
              { 764, 201, 154, 154 }, { 934, 201, 154, 154 }, { 268, 371, 124, 25 }, { 949, 371, 124, 25 } },
            // A size where multiplying by the scale instead of by the width first is one pixel off.
            { 1050, { 0, 42, 1050, 525 }, { 867, 62, 112, 38 }, { 916, 162, 75, 42 }, { 349, 52, 351, 58 },
              { 66, 184, 131, 31 }, { 66, 271, 131, 31 }, { 63, 389, 166, 31 }, { 252, 389, 166, 31 },
              { 441, 389, 166, 31 }, { 215, 171, 131, 131 }, { 360, 171, 131, 131 }, { 505, 171, 131, 131 },
              { 650, 171, 131, 131 }, { 795, 171, 131, 131 }, { 228, 316, 106, 21 }, { 807, 316, 106, 21 } },
        };

        // The editor is 540 high per 1000 wide. At 1234 wide that is 666.36, rounded to 666; the
        // panel then starts at y 49 and is 617 high, so it ends at the editor's bottom edge.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.editorWidth);
            rig.editor->setSize (c.editorWidth, juce::roundToInt (540.0 * c.editorWidth / 1000.0));

            // The help bar's top is 460 of 500 units, truncated. For a 617-high panel that is
            // 567.64, so 567; for a 500-high panel it is exactly 460.
            EXPECT_EQ (gui.getBounds(), c.panel);
            EXPECT_EQ (gui.bypassButton.getBounds(), c.bypass);
            EXPECT_EQ (gui.matchButton.getBounds(), c.match);
            EXPECT_EQ (gui.scope.getBounds(), c.scope);
            EXPECT_EQ (gui.holdBox.getBounds(), c.hold);
            EXPECT_EQ (gui.divisionBox.getBounds(), c.division);
            EXPECT_EQ (gui.modelBox.getBounds(), c.model);
            EXPECT_EQ (gui.bitsBox.getBounds(), c.bits);
            // The three boxes share one rectangle; which of them shows is chosen by model and bus
            // width, as the states test below checks.
            EXPECT_EQ (gui.multiplyBox.getBounds(), c.bits) << "MULTIPLY shares the BITS place";
            EXPECT_EQ (gui.zxChannelsBox.getBounds(), c.bits) << "ZX Channels shares the BITS place";
            EXPECT_EQ (gui.rateBox.getBounds(), c.rate);
            EXPECT_EQ (gui.holdRateKnob.getBounds(), c.holdRate);
            EXPECT_EQ (gui.segmentKnob.getBounds(), c.segment);
            EXPECT_EQ (gui.segmentArc.getBounds(), c.segment) << "the arc lies on its knob";
            EXPECT_EQ (gui.inputKnob.getBounds(), c.input);
            EXPECT_EQ (gui.mixKnob.getBounds(), c.mix);
            EXPECT_EQ (gui.outputKnob.getBounds(), c.output);
            // Stops this case before valueLabels[4] is indexed, if there are not exactly five
            // labels.
            ASSERT_EQ (gui.valueLabels.size(), 5);
            EXPECT_EQ (gui.valueLabels[0]->getBounds(), c.firstLabel);
            EXPECT_EQ (gui.valueLabels[4]->getBounds(), c.lastLabel);

            // The help bar is the bottom 40 of the panel's 500 units.
            EXPECT_EQ (gui.helpBarArea().getY(), (int) (460.0 * c.panel.getHeight() / 500.0));
        }
    }

    // Checks every control in the panel's list: its name, that it takes no keyboard focus, and
    // that the editor maps it to a host parameter index of zero or more.
    TEST (ControlPanelLayout, EveryControlNamedAttachedAndWithoutKeyboardFocus)
    {
        PanelRig rig;
        auto& gui = rig.gui();
        auto& host = rig.host;

        juce::StringArray names;
        for (auto* c : gui.controls)
        {
            names.add (c->getName());
            EXPECT_FALSE (c->getWantsKeyboardFocus()) << c->getName();
            EXPECT_GE (rig.editor->getControlParameterIndex (*c), 0) << "the host maps " << c->getName() << " to its parameter";
        }
        // StringArray equality compares element by element, so the names must match controlNames
        // in the same order, not only as a set.
        EXPECT_EQ (names, PluginGUI::controlNames());

        // Selectors: the parameter's items, following the parameter both ways.
        struct Box { vorn::MComboBox& box; const juce::StringArray& items; int pick; };
        // Each pick is a choice index set from the host side. After that the box is set back to
        // index 1, which then has to reach the host.
        const Box boxes[] = {
            { gui.holdBox, ChoiceLists::holdModes, 2 }, { gui.divisionBox, ChoiceLists::divisions, 3 },
            { gui.modelBox, ChoiceLists::models, 3 }, { gui.bitsBox, ChoiceLists::bitDepths, 7 },
            { gui.rateBox, ChoiceLists::rates, 6 }, { gui.multiplyBox, ChoiceLists::multiply, 2 },
            { gui.zxChannelsBox, ChoiceLists::zxChannels, 1 },
        };

        for (const auto& b : boxes)
        {
            SCOPED_TRACE (b.box.getName());
            // Combo-box ids are one-based, since id 0 means nothing is selected. Item index i
            // therefore carries id i + 1.
            ASSERT_EQ (b.box.getNumItems(), b.items.size());
            for (int i = 0; i < b.items.size(); ++i)
            {
                EXPECT_EQ (b.box.getItemText (i), b.items[i]);
                EXPECT_EQ (b.box.getItemId (i), i + 1);
            }
            // The host reports a choice parameter in plain units, so truncating to int gives the
            // selected index. The box must show that index before any change.
            EXPECT_EQ (b.box.getSelectedItemIndex(), (int) host.getParameter (b.box.getName()));

            host.setParameter (b.box.getName(), (float) b.pick);
            EXPECT_EQ (b.box.getSelectedItemIndex(), b.pick) << "host to box";

            // A synchronous notification makes the attachment write the parameter before the next
            // line reads it back.
            b.box.setSelectedItemIndex (1, juce::sendNotificationSync);
            EXPECT_EQ ((int) host.getParameter (b.box.getName()), 1) << "box to host";
        }

        // Knobs: the parameter's range and value texts.
        struct Knob { vorn::MSlider& knob; double min, max, value; const char* text; };
        // Values are set in the parameter's own units. The text shows each knob's format: one
        // decimal and Hz for HOLD RATE, a whole percent for SEGMENT, two decimals and dB for the
        // gains, and a D suffix on MIX.
        const Knob knobs[] = {
            { gui.holdRateKnob, 1.0, 16.0, 3.0, "3.0 Hz" }, { gui.segmentKnob, 10.0, 90.0, 75.0, "75 %" },
            { gui.inputKnob, -24.0, 24.0, -6.0, "-6.00 dB" }, { gui.mixKnob, 0.0, 100.0, 33.3, "33.3% D" },
            { gui.outputKnob, -24.0, 24.0, 2.5, "2.50 dB" },
        };

        // Every knob is a rotary drag with no text box of its own. The value is shown by a
        // separate value label instead.
        for (const auto& k : knobs)
        {
            SCOPED_TRACE (k.knob.getName());
            EXPECT_EQ (k.knob.getMinimum(), k.min);
            EXPECT_EQ (k.knob.getMaximum(), k.max);
            EXPECT_EQ (k.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (k.knob.getTextBoxPosition(), juce::Slider::NoTextBox);

            host.setParameter (k.knob.getName(), (float) k.value);
            // The parameter stores a normalised float, so its value can come back slightly off
            // after the round trip; 1e-4 allows for that.
            EXPECT_NEAR (k.knob.getValue(), k.value, 1.0e-4);
            // The knob's value-to-text conversion must give the host's string, such as 33.3
            // becoming "33.3% D".
            EXPECT_EQ (k.knob.getTextFromValue (k.knob.getValue()), k.text);
        }

        // Toggles, both ways.
        host.setParameter (ParamIDs::bypass, 1.0f);
        // The host's bypass write reaches the button's toggle state.
        EXPECT_TRUE (gui.bypassButton.getToggleState());
        // A toggle changed with a synchronous notification must reach the host before the next
        // line reads the parameter.
        gui.matchButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (host.getParameter (ParamIDs::match), 1.0f);
    }

    //==============================================================================
    TEST (ControlPanelStates, VisibilityEnabledAndAlphaByModelHoldAndBus)
    {
        // B: BITS and RATE, M: MULTIPLY, Z: ZX Channels shown; R: HOLD RATE, D: DIVISION,
        // S: SEGMENT enabled (alpha 1, else 0.35, with their value labels).
        struct Case { int model, hold, channels; const char* shown; const char* enabled; };
        // The shown letters pick which plate boxes are visible, and the enabled letters pick which
        // hold controls are usable. For example, model 3 with hold 2 on two channels shows ZX
        // Channels and enables DIVISION and SEGMENT.
        const Case cases[] = {
            { 0, 0, 2, "B", "" },   { 0, 1, 2, "B", "RS" },  { 0, 2, 2, "B", "DS" },
            { 1, 0, 2, "", "" },    { 1, 1, 2, "", "RS" },   { 1, 2, 2, "", "DS" },
            { 2, 0, 2, "M", "" },   { 2, 1, 2, "M", "RS" },  { 2, 2, 2, "M", "DS" },
            { 3, 0, 2, "Z", "" },   { 3, 1, 2, "Z", "RS" },  { 3, 2, 2, "Z", "DS" },
            { 3, 2, 1, "", "DS" },  // the ZX on a mono bus has nothing to choose
            { 0, 1, 1, "B", "RS" }, { 2, 0, 1, "M", "" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("model " + juce::String (c.model) + ", hold " + juce::String (c.hold) + ", "
                          + juce::String (c.channels) + " channels");
            // A fresh rig for each case, because the bus width is fixed when the rig's processor
            // is prepared.
            PanelRig rig (c.channels);
            auto& gui = rig.gui();
            rig.host.setParameter (ParamIDs::model, (float) c.model);
            rig.host.setParameter (ParamIDs::hold, (float) c.hold);
            // The test runs the 100 ms control-state tick directly, so the visibility, enablement
            // and alpha that follow from the parameters are applied before the checks.
            gui.timerCallback (PluginGUI::controlStateTimer);

            const juce::String shown (c.shown), enabled (c.enabled);
            EXPECT_EQ (gui.bitsBox.isVisible(), shown.contains ("B"));
            EXPECT_EQ (gui.rateBox.isVisible(), shown.contains ("B"));
            EXPECT_EQ (gui.multiplyBox.isVisible(), shown.contains ("M"));
            EXPECT_EQ (gui.zxChannelsBox.isVisible(), shown.contains ("Z"));

            // HOLD RATE, DIVISION and SEGMENT are the only controls whose enablement depends on
            // HOLD. Each is checked against its letter in the case.
            const struct { juce::Component& c; char key; } usable[] = {
                { gui.holdRateKnob, 'R' }, { gui.divisionBox, 'D' }, { gui.segmentKnob, 'S' } };
            for (const auto& u : usable)
            {
                const bool on = enabled.containsChar (u.key);
                EXPECT_EQ (u.c.isEnabled(), on) << u.c.getName();
                // Allows half of one 8-bit step, since a component's alpha may be kept as a byte:
                // 0.35 and 1.0 each have to be met to within that rounding.
                EXPECT_NEAR (u.c.getAlpha(), on ? 1.0f : 0.35f, 0.5f / 255.0f) << u.c.getName();
            }

            // The labels follow their knobs; the others are always usable.
            EXPECT_EQ (gui.valueLabels[0]->isEnabled(), enabled.contains ("R"));
            // Label 0 belongs to HOLD RATE and label 1 to SEGMENT, so each follows its own letter.
            // Labels 2 to 4, for INPUT, MIX and OUTPUT, stay enabled in every case.
            EXPECT_EQ (gui.valueLabels[1]->isEnabled(), enabled.contains ("S"));
            for (int i : { 2, 3, 4 })
                EXPECT_TRUE (gui.valueLabels[i]->isEnabled());

            // Whatever the model, HOLD mode or bus width, these seven controls stay visible,
            // enabled and at full alpha.
            for (auto* always : std::initializer_list<juce::Component*> { &gui.bypassButton, &gui.matchButton, &gui.holdBox,
                                                                           &gui.modelBox, &gui.inputKnob, &gui.mixKnob,
                                                                           &gui.outputKnob })
            {
                EXPECT_TRUE (always->isVisible() && always->isEnabled()) << always->getName();
                EXPECT_EQ (always->getAlpha(), 1.0f) << always->getName();
            }
        }
    }

    //==============================================================================
    TEST (ControlPanelValueLabels, TypedTextsAndTheGesturesTheHostSees)
    {
        PanelRig rig;
        auto& gui = rig.gui();
        auto& host = rig.host;
        // HOLD index 1 is Free; the states test shows that HOLD RATE and SEGMENT are usable there,
        // so labels 0 and 1 accept text.
        rig.host.setParameter (ParamIDs::hold, 1.0f);   // HOLD RATE and SEGMENT usable

        // Counts begin, end and change callbacks for each parameter index, so a single typed entry
        // can be matched to exactly one gesture.
        GestureCounter gestures;
        host.processor().addListener (&gestures);

        // label: 0 HOLD RATE, 1 SEGMENT, 2 INPUT, 3 MIX, 4 OUTPUT. A rejected or unchanged text
        // makes no gesture; an accepted one exactly one.
        struct Case { int label; const char* start; const char* typed; const char* shown; bool gesture; };
        // start is set from the host before typing; shown is the text expected afterwards on the
        // label, the knob and the host. For example, "-3.456" is snapped to the 0.01 dB step as
        // "-3.46 dB", and "75.6" on SEGMENT becomes "76 %".
        const Case cases[] = {
            { 2, "0", "-6", "-6.00 dB", true },
            { 2, "0", "  -6  ", "-6.00 dB", true },
            { 2, "0", "+3.5", "3.50 dB", true },
            { 2, "0", ".5", "0.50 dB", true },
            { 2, "0", "-6 dB", "-6.00 dB", true },
            { 2, "0", "5abc", "5.00 dB", true },
            { 2, "0", "100", "24.00 dB", true },        // kept in range
            { 2, "0", "-3.456", "-3.46 dB", true },     // to the knob's step
            { 2, "0", "abc", "0.00 dB", false },
            { 2, "0", "+", "0.00 dB", false },
            { 2, "0", "-", "0.00 dB", false },
            { 2, "0", "", "0.00 dB", false },
            { 2, "0", "dB 6", "0.00 dB", false },       // not led by a sign, point or digit
            { 2, "0", "\xe2\x88\x92" "6", "0.00 dB", false },   // a typographic minus
            { 2, "0", "1e999", "0.00 dB", false },      // reads as infinity: the value stays
            { 2, "-6", "-6", "-6.00 dB", false },       // nothing to change
            { 3, "0", "12.5%", "12.5% D", true },
            { 0, "8", "3.14", "3.1 Hz", true },
            { 1, "50", "75.6", "76 %", true },
            { 4, "0", "-24", "-24.00 dB", true },
        };

        for (const auto& c : cases)
        {
            // labelKnobs runs in parallel with valueLabels, so the same index gives a label and
            // the knob it edits.
            auto* label = gui.valueLabels[c.label];
            auto* knob = gui.labelKnobs[c.label];
            SCOPED_TRACE (knob->getName() + " typed \"" + juce::String (juce::CharPointer_UTF8 (c.typed)) + "\"");

            // The start text is parsed with getFloatValue, so "-6" sets the parameter to -6 in its
            // own units.
            host.setParameter (knob->getName(), juce::String (c.start).getFloatValue());
            // The tick copies the start value into the label, so the editor opens on the current
            // text and not on an older one.
            gui.timerCallback (PluginGUI::controlStateTimer);
            // Cleared after the host's own write above, so only gestures made by the typed entry
            // are counted.
            gestures.clear();

            label->showEditor();
            ASSERT_NE (label->getCurrentTextEditor(), nullptr);
            // Sets the text without a change message, as if it had been typed. Only the
            // hideEditor(false) that follows commits it.
            label->getCurrentTextEditor()->setText (juce::CharPointer_UTF8 (c.typed), false);
            label->hideEditor (false);   // Return

            EXPECT_EQ (label->getText(), c.shown);
            EXPECT_EQ (knob->getTextFromValue (knob->getValue()), c.shown);
            // The label, the knob's formatter and the host's text for the parameter must all
            // agree, so the entry went through the parameter and was not only drawn.
            EXPECT_EQ (host.parameter (knob->getName()).getCurrentValueAsText(), c.shown) << "the host has it";

            // Gestures are keyed by parameter index, not by ID, so the index is looked up from the
            // host.
            const int index = host.parameter (knob->getName()).getParameterIndex();
            EXPECT_EQ (gestures.count (gestures.begins, index), c.gesture ? 1 : 0);
            EXPECT_EQ (gestures.count (gestures.ends, index), c.gesture ? 1 : 0);
            EXPECT_EQ (gestures.count (gestures.changes, index), c.gesture ? 1 : 0);
            // Begin, change and end make three, so any total other than 3 or 0 means some other
            // parameter moved or a gesture was repeated.
            EXPECT_EQ (gestures.total(), c.gesture ? 3 : 0) << "nothing else moved";
        }

        host.processor().removeListener (&gestures);
    }

    TEST (ControlPanelValueLabels, InvisibleUntilEditedAndCentredWhileEdited)
    {
        PanelRig rig;
        // Label 2 is INPUT, whose default of 0 dB is shown as "0.00 dB".
        auto& label = *rig.gui().valueLabels[2];

        // A single click opens the editor. The transparent text and background colours below mean
        // the label paints nothing of its own until that happens.
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0x00000000u);
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0x00000000u);
        EXPECT_EQ (label.findColour (juce::Label::textWhenEditingColourId).getARGB(), 0xffe6f0ffu);
        EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId).getARGB(), 0xff070a10u);
        EXPECT_EQ (label.getText(), "0.00 dB");

        // Opens the editor directly, as a single click would, so its justification and indents can
        // be read.
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Centred text with no left or top indent puts the edited text at the same place as the
        // value shown in the box.
        EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
        EXPECT_EQ (editor->getLeftIndent(), 0);
        EXPECT_EQ (editor->getTopIndent(), 0);

        // The 100 ms tick leaves a label being edited alone.
        rig.host.setParameter (ParamIDs::input, 4.0f);
        // A tick while the editor is open must not overwrite the text being typed.
        rig.gui().timerCallback (PluginGUI::controlStateTimer);
        EXPECT_EQ (label.getText(), "0.00 dB");
        // Discards the edit, so the parameter stays at 4 dB as set by the host. The next tick then
        // shows that value.
        label.hideEditor (true);
        rig.gui().timerCallback (PluginGUI::controlStateTimer);
        EXPECT_EQ (label.getText(), "4.00 dB");
    }

    //==============================================================================
    TEST (ControlPanelSelectors, ABoxOpensTheInlineMenuAndTheRowChosenReachesTheHostAsOneGesture)
    {
        PanelRig rig;
        auto& gui = rig.gui();
        auto& editor = *rig.editor;
        // Model index 2 also makes the MULTIPLY box visible, so it can open its menu here.
        rig.host.setParameter (ParamIDs::model, 2.0f);   // M.93: the multiply rows quote its edges

        GestureCounter gestures;
        rig.host.processor().addListener (&gestures);

        struct Case { vorn::MComboBox& box; int pick; };
        // pick is a one-based item id, so the host must end up at pick - 1. HOLD's pick of 3 is
        // index 2, Sync, which makes DIVISION usable for the case after it.
        const Case cases[] = { { gui.modelBox, 4 }, { gui.multiplyBox, 3 }, { gui.holdBox, 3 }, { gui.divisionBox, 10 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.box.getName());
            gui.timerCallback (PluginGUI::controlStateTimer);   // DIVISION is usable once HOLD is Sync
            c.box.showPopup();
            // showPopup opens the editor's own inline menu, not a separate popup window, so its
            // state can be read straight from the editor.
            ASSERT_TRUE (editor.inlineMenu.isVisible());

            const auto& pages = editor.inlineMenu.getPages();
            // All items sit on one page with no separators or headers, so row i is item i.
            ASSERT_EQ (pages.size(), 1u);
            ASSERT_EQ ((int) pages[0].size(), c.box.getNumItems());
            for (int i = 0; i < c.box.getNumItems(); ++i)
            {
                const auto& row = pages[0][(size_t) i];
                EXPECT_EQ (row.id, i + 1);
                EXPECT_EQ (row.text, c.box.getItemText (i));
                EXPECT_TRUE (row.enabled);
                // Only the row whose id equals the box's selected id carries a tick.
                EXPECT_EQ (row.ticked, row.id == c.box.getSelectedId());
                EXPECT_FALSE (row.separator || row.header);
                // Each row's help comes from the same call the help bar uses, with the box's name
                // as the key, the row index and the processor's current passband edges.
                EXPECT_EQ (row.helpText, vorn::choiceHelpText (c.box.getName(), i, rig.host.processor().getM93PassbandEdges(), false));
                EXPECT_TRUE (row.helpText.isNotEmpty());
            }

            // Anchored under the box, in the menu's units (HOLD's menu fits below it).
            if (&c.box == &gui.holdBox)
            {
                // The box's bottom-left corner, in editor coordinates. HOLD's three rows fit below
                // the box, so the menu's corner sits exactly there.
                const auto anchor = editor.getLocalPoint (&c.box, juce::Point<int> (0, c.box.getHeight()));
                EXPECT_EQ (editor.inlineMenu.getPosition(), anchor);
            }

            gestures.clear();
            // Choosing closes the menu at once. The queue is drained before the checks, so a
            // selection that is delivered through posted messages has landed by then.
            editor.inlineMenu.choose (c.pick);
            EXPECT_FALSE (editor.inlineMenu.isVisible());
            runPostedMessages();

            EXPECT_EQ (c.box.getSelectedId(), c.pick);
            EXPECT_EQ ((int) rig.host.getParameter (c.box.getName()), c.pick - 1);
            const int index = rig.host.parameter (c.box.getName()).getParameterIndex();
            // One begin and one end for the box's parameter, so a menu choice is one gesture, not
            // a drag of several steps.
            EXPECT_EQ (gestures.count (gestures.begins, index), 1);
            EXPECT_EQ (gestures.count (gestures.ends, index), 1);
        }

        // Dismissed: nothing changes.
        gui.modelBox.showPopup();
        gestures.clear();
        // Hiding without a choice, then draining the queue, must leave every parameter untouched,
        // with no gesture even begun.
        editor.inlineMenu.hide();
        runPostedMessages();
        EXPECT_EQ (gestures.total(), 0);

        // The multiply rows quote the engine's own filter edges.
        gui.multiplyBox.showPopup();
        // Row 1's text must carry edges[1] in kHz with one decimal. A value of 3450 Hz, for
        // instance, would have to appear as "3.5 kHz".
        const auto edges = rig.host.processor().getM93PassbandEdges();
        EXPECT_TRUE (editor.inlineMenu.getPages()[0][1].helpText.contains (juce::String (edges[1] / 1000.0, 1) + " kHz"));
        editor.inlineMenu.hide();

        // A panel without an editor around it opens nothing.
        PluginGUI alone (rig.host.processor());
        // This panel is built straight on the processor and has no editor around it. Its showPopup
        // must not open the rig editor's menu.
        alone.modelBox.showPopup();
        EXPECT_FALSE (editor.inlineMenu.isVisible());

        rig.host.processor().removeListener (&gestures);
    }

    TEST (ControlPanelSelectors, EveryMenuOpensClearOfItsBoxAndInsideTheEditorAtEverySize)
    {
        // Below its box where it fits; else above it; else beside it. Never over the box, never
        // past the editor or over the help bar. At 1000 x 540 the places are known exactly.
        PanelRig rig;
        // The menu is tested at three editor widths, and its bounds must hold the same rules at
        // each.
        auto& gui = rig.gui();
        auto& editor = *rig.editor;
        // HOLD at Sync makes DIVISION usable; the model is set per case further down.
        rig.host.setParameter (ParamIDs::hold, 2.0f);   // Sync: DIVISION is usable

        using R = juce::Rectangle<int>;
        struct Case { vorn::MComboBox& box; int model; R atDefaultSize; };
        // Exact menu bounds at 1000 x 540, in editor coordinates, where the panel starts at y 40.
        // The MODEL box runs from y 411 to 441, so a menu ending at 411 sits just above it; ZX
        // starting at 441 sits just below its box. The help bar starts at y 500, and the lowest
        // menus end at 496 and 493.
        const Case cases[] = {
            { gui.modelBox, 0, { 60, 315, 150, 96 } },          // 4 rows: above
            { gui.bitsBox, 0, { 240, 139, 150, 272 } },         // 12 rows: above
            { gui.rateBox, 0, { 420, 161, 150, 250 } },         // 11 rows: above
            { gui.multiplyBox, 2, { 240, 315, 150, 96 } },      // 4 rows: above
            { gui.zxChannelsBox, 3, { 240, 441, 150, 52 } },    // 2 rows: below
            { gui.holdBox, 0, { 63, 245, 150, 74 } },           // 3 rows: below
            { gui.divisionBox, 0, { 192, 158, 150, 338 } },     // 15 rows: beside, on its right
        };

        for (const int width : { 1000, 500, 2000 })
        {
            // Same 540-per-1000 aspect as the layout test. At 500 wide the editor is 270 high,
            // where more menus have to move above or beside their boxes.
            editor.setSize (width, juce::roundToInt (540.0 * width / 1000.0));

            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.box.getName() + " at " + juce::String (width) + " wide");
                // Some boxes show only under one model: MULTIPLY under index 2 and ZX Channels
                // under index 3 on a stereo bus. The model is set before the tick makes the box
                // visible.
                rig.host.setParameter (ParamIDs::model, (float) c.model);
                gui.timerCallback (PluginGUI::controlStateTimer);
                ASSERT_TRUE (c.box.isVisible());

                c.box.showPopup();
                ASSERT_TRUE (editor.inlineMenu.isVisible());

                const auto menu = editor.inlineMenu.getBoundsInParent();
                // Both rectangles are turned into editor coordinates so the overlap and
                // containment checks compare like with like.
                const auto box = editor.getLocalArea (&c.box, c.box.getLocalBounds());
                EXPECT_FALSE (menu.intersects (box)) << "menu " << menu.toString() << ", box " << box.toString();
                EXPECT_TRUE (editor.getLocalBounds().contains (menu)) << menu.toString();
                // The menu must end at or above the top of the help bar, so the bar's text stays
                // readable while a menu is open.
                EXPECT_LE (menu.getBottom(), editor.helpBarArea().getY()) << menu.toString();
                if (width == 1000)
                {
                    EXPECT_EQ (menu, c.atDefaultSize);
                }

                // Closed before the next case, so every case starts with no menu open.
                editor.inlineMenu.hide();
            }
        }
    }

    TEST (ControlPanelSelectors, ValueHelpTextsForMenuRows)
    {
        PanelRig rig;
        auto& gui = rig.gui();
        const auto edges = rig.host.processor().getM93PassbandEdges();

        // For a known choice, the panel's value help is exactly choiceHelpText with the current
        // passband edges.
        EXPECT_EQ (gui.valueHelpText (ParamIDs::model, 1), vorn::choiceHelpText (ParamIDs::model, 1, edges, false));
        EXPECT_TRUE (gui.valueHelpText (ParamIDs::model, 1).startsWith ("E-mu's SP-1200"));
        EXPECT_EQ (gui.valueHelpText (ParamIDs::rate, 6), vorn::choiceHelpText (ParamIDs::rate, 6, edges, false));
        // No text for the value: the control's own help.
        EXPECT_EQ (gui.valueHelpText (ParamIDs::bits, 99), gui.helpTextFor (ParamIDs::bits));
        // BYPASS has no choice list, so index 0 falls back to its key help with empty arguments.
        EXPECT_EQ (gui.valueHelpText (ParamIDs::bypass, 0), vorn::helpTextForKey (ParamIDs::bypass, {}));
    }

    //==============================================================================
    TEST (ControlPanelHelp, TheChainFollowsHoldMatchAndTheSelectedValue)
    {
        PanelRig rig;
        auto& gui = rig.gui();
        auto& host = rig.host;
        const auto edges = host.processor().getM93PassbandEdges();

        // HOLD at index 0: SEGMENT and HOLD RATE are not in use, and each gets its not-in-use text
        // for HOLD index 0.
        host.setParameter (ParamIDs::hold, 0.0f);
        EXPECT_EQ (gui.helpTextFor (ParamIDs::holdSegment), vorn::holdNotInUseText (ParamIDs::holdSegment, 0, false));
        EXPECT_EQ (gui.helpTextFor (ParamIDs::holdRate), vorn::holdNotInUseText (ParamIDs::holdRate, 0, false));
        host.setParameter (ParamIDs::hold, 1.0f);
        EXPECT_EQ (gui.helpTextFor (ParamIDs::holdRate), vorn::helpTextForKey (ParamIDs::holdRate, {})) << "in Free it is in use";
        // HOLD's own help describes the value now selected, so it changes with the selection.
        EXPECT_EQ (gui.helpTextFor (ParamIDs::hold), vorn::choiceHelpText (ParamIDs::hold, 1, edges, false));

        host.setParameter (ParamIDs::model, 3.0f);
        EXPECT_EQ (gui.helpTextFor (ParamIDs::model), vorn::choiceHelpText (ParamIDs::model, 3, edges, false));
        // MIX depends on neither HOLD nor the model, so its text is the plain key help.
        EXPECT_EQ (gui.helpTextFor (ParamIDs::mix), vorn::helpTextForKey (ParamIDs::mix, {}));

        // MATCH on with silence coming in: it waits for audio, and says so.
        host.setParameter (ParamIDs::match, 1.0f);
        // 60 blocks of 512 samples make 30720 samples, which is 0.64 s at 48 kHz.
        rig.renderSine (0.0f, 60);   // half a second of silence
        // State 2 is the state whose help text, checked next, begins "Waiting for audio.".
        ASSERT_EQ (host.processor().getMatchState(), 2);
        EXPECT_EQ (gui.helpTextFor (ParamIDs::match), vorn::levelHelpText (ParamIDs::match, 2, 0.0f, 0.0f));
        EXPECT_TRUE (gui.helpTextFor (ParamIDs::match).startsWith ("Waiting for audio."));
        // INPUT's help is also chosen by the match state, with the same zero levels.
        EXPECT_EQ (gui.helpTextFor (ParamIDs::input), vorn::levelHelpText (ParamIDs::input, 2, 0.0f, 0.0f));
    }

    //==============================================================================
    TEST (ControlPanelMatch, SwitchedOffWithoutAClickItHandsNothingToOutput)
    {
        // MATCH measures a correction; the host (or the button programmatically, with no mouse
        // over it) switches it off: the engine fades the correction and OUTPUT stays.
        PanelRig rig;
        auto& host = rig.host;
        // Transformers and bits at 0 and mix at 100 are set before the measurement runs; the
        // correction is asserted further down.
        host.setParameter (ParamIDs::transformers, 0.0f);
        host.setParameter (ParamIDs::bits, 0.0f);
        host.setParameter (ParamIDs::mix, 100.0f);
        host.setParameter (ParamIDs::match, 1.0f);
        // 30 blocks, about 0.32 s, with MATCH on, so the engine can measure a correction on a
        // 0.25-amplitude sine.
        rig.renderSine (0.25f, 30);
        host.setParameter (ParamIDs::mix, 0.0f);
        // A -3.2 dB INPUT trim with mix at 0 must produce a correction of +3.2 dB, within 0.001,
        // as the next assertion requires.
        host.setParameter (ParamIDs::input, -3.2f);
        rig.renderSine (0.25f, 2);
        ASSERT_NEAR (host.processor().getMatchCorrection(), 3.2f, 1.0e-3f);
        ASSERT_TRUE (rig.gui().matchButton.getToggleState());

        // Switched off from code with no mouse over the button. The host sees the parameter drop
        // to 0 before the engine runs again.
        rig.gui().matchButton.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (host.getParameter (ParamIDs::match), 0.0f);

        rig.renderSine (0.25f, 20);
        // The processor's timer with id 1 is run directly; after it OUTPUT has to still read 0 dB.
        host.processor().timerCallback (1);
        EXPECT_EQ (host.getParameter (ParamIDs::output), 0.0f) << "no click, no hand-over";
    }

    //==============================================================================
    TEST (ControlPanelSegmentArc, TheLatestSafeHitOfTheLast64)
    {
        // The function is given a hit count and an accessor from index to hit. The cases show its
        // rules: floor at 0.1, hits above 0.9 ignored, 0.9 itself kept, and the largest hit wins.
        struct Case { std::vector<float> hits; float expected; const char* what; };
        const Case cases[] = {
            { {}, 0.1f, "no hits: the floor" },
            { { 0.05f, 0.08f }, 0.1f, "never below 10 %" },
            { { 0.3f, 0.5f, 0.95f }, 0.5f, "above 90 % is not safe" },
            { { 0.3f, 0.9f, 1.2f }, 0.9f, "90 % itself is" },
            { { 0.7f, 0.4f, 0.45f }, 0.7f, "the largest, not the latest" },
        };

        // An empty vector gives a count of 0, so the accessor is never called and the result is
        // the 0.1 floor.
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (PluginGUI::safeSegmentFromHits ((int) c.hits.size(), [&] (int i) { return c.hits[(size_t) i]; }),
                             c.expected) << c.what;

        // Only the last 64 count: 0.8 at hit 0 has left the ring once 65 have come.
        std::vector<float> many (65, 0.2f);
        // With 65 hits only indexes 1 to 64 count, so the 0.8 at index 0 drops out and the largest
        // is 0.2. With a count of 64, index 0 is inside and gives 0.8.
        many[0] = 0.8f;
        EXPECT_FLOAT_EQ (PluginGUI::safeSegmentFromHits (65, [&] (int i) { return many[(size_t) i]; }), 0.2f);
        EXPECT_FLOAT_EQ (PluginGUI::safeSegmentFromHits (64, [&] (int i) { return many[(size_t) i]; }), 0.8f);
    }

    TEST (ControlPanelSegmentArc, ShowsInSyncWhileAudioRunsWithSixHits)
    {
        // The clock starts at 1000 ms, and the heartbeat check in renderClicks requires every
        // block to carry its time.
        TestSupport::ManualClock clock (1000);
        PanelRig rig (1);
        auto& gui = rig.gui();
        auto& host = rig.host;
        host.setParameter (ParamIDs::hold, 2.0f);        // Sync
        host.setParameter (ParamIDs::division, 4.0f);    // 1/4: one period a beat
        // The host's playhead reports playing, so Sync mode has a transport to follow.
        host.playHead().playing = true;

        // A click at the same place of every beat (120 bpm: 24000 samples a beat).
        const auto renderClicks = [&] (int beats)
        {
            // At 120 bpm and 48 kHz a beat is 24000 samples. A single 0.8 sample at 7200 of each
            // beat places the click at 0.3 of a beat.
            juce::AudioBuffer<float> b (1, 24000 * beats);
            b.clear();
            for (int k = 0; k < beats; ++k)
                b.setSample (0, k * 24000 + 7200, 0.8f);
            // Passes the whole buffer to the host with a block size of 512; each block stamps the
            // heartbeat with the manual clock, which is what the check below relies on.
            host.render (b, 512);
            EXPECT_EQ (host.processor().getHeartbeat().lastBlockTimeMs(), clock.now()) << "audio is running";
        };

        renderClicks (3);
        // Three beats must give fewer than six hits, so the case below the six-hit threshold is
        // really exercised.
        const int few = host.processor().getHoldHitCount();
        ASSERT_LT (few, 6);
        gui.timerCallback (PluginGUI::controlStateTimer);
        // -1 means no arc is drawn.
        EXPECT_EQ (gui.segmentArc.getValue(), -1.0f) << "fewer than six hits";

        renderClicks (8);
        const int n = host.processor().getHoldHitCount();
        ASSERT_GE (n, 6);
        gui.timerCallback (PluginGUI::controlStateTimer);
        // The expected value is worked out from the processor's own hits with the same function,
        // so this checks that the panel passes them through; the maths is checked in the test
        // above.
        const float expected = PluginGUI::safeSegmentFromHits (n, [&] (int i) { return host.processor().getHoldHit (i); });
        EXPECT_GT (expected, 0.1f);
        EXPECT_FLOAT_EQ (gui.segmentArc.getValue(), expected);
        EXPECT_EQ (gui.segmentArc.lastHitCount, n);
        // The HOLD help in Sync mentions the green arc, which the panel now shows.
        EXPECT_TRUE (gui.helpTextFor (ParamIDs::hold).contains ("green arc")) << "the Sync text names the arc it shows";

        // Audio stops: the arc goes at the next tick.
        clock.advance (250);
        gui.timerCallback (PluginGUI::controlStateTimer);
        EXPECT_EQ (gui.segmentArc.getValue(), -1.0f);
        EXPECT_EQ (gui.segmentArc.lastHitCount, -1);

        // Running again, but HOLD is Free: no arc.
        renderClicks (1);
        // One beat of clicks marks the audio as running again; the arc then stays hidden only
        // because HOLD is Free.
        host.setParameter (ParamIDs::hold, 1.0f);
        gui.timerCallback (PluginGUI::controlStateTimer);
        EXPECT_EQ (gui.segmentArc.getValue(), -1.0f);
    }

    //==============================================================================
    TEST (ControlPanelScope, TracesAndLevelsWhileAudioRunsThenFlatWhenItStops)
    {
        TestSupport::ManualClock clock (5000);
        PanelRig rig;
        auto& gui = rig.gui();
        auto& p = rig.host.processor();

        // 20 blocks is 10240 samples, more than the 4096 the input trace keeps, so the trace is
        // all sine.
        rig.renderSine (0.5f, 20);
        ASSERT_EQ (p.getHeartbeat().lastBlockTimeMs(), 5000u) << "blocks are stamped with the panel's clock";
        clock.advance (10);
        // Run directly, 10 ms after the last block, so the panel still counts the audio as
        // running.
        gui.timerCallback (PluginGUI::helpAndScopeTimer);

        EXPECT_FALSE (gui.audioIdle);
        EXPECT_TRUE (gui.scope.hasData);
        // The in level reads the sine's peak: 20 log10 0.5 is about -6.02 dB.
        EXPECT_NEAR (gui.scope.inDb, -6.02f, 0.1f);
        // Output only has to be above -20 dB, not a set value.
        EXPECT_GT (gui.scope.outDb, -20.0f);
        float largest = 0.0f;
        for (auto v : gui.scope.inTrace)
            largest = juce::jmax (largest, std::abs (v));
        EXPECT_NEAR (largest, 0.5f, 0.01f) << "the last 4096 input samples";

        // The window: max (250 ms, three blocks) after the last block.
        const int blockMs = p.getHeartbeat().blockDurationMs();
        // 512 / 48000 s is 10.67 ms, which rounds up to 11.
        ASSERT_EQ (blockMs, 11);   // 512 samples at 48 kHz, rounded up
        // Three blocks are 33 ms, less than 250 ms, so the window is 250 ms. At 249 ms after the
        // last block the audio still runs; at exactly 250 it is idle.
        clock.set (5000 + 249);
        EXPECT_FALSE (gui.isAudioIdle());
        clock.set (5000 + 250);
        EXPECT_TRUE (gui.isAudioIdle());

        // Stopped: flat traces at once, the levels held by their holders.
        gui.timerCallback (PluginGUI::helpAndScopeTimer);
        // Once idle, the traces are zeroed on this tick while the dB readings keep their last
        // value.
        EXPECT_TRUE (gui.audioIdle);
        EXPECT_TRUE (gui.matchLAF.idle) << "the MATCH light stands still";
        for (auto v : gui.scope.inTrace)
            ASSERT_EQ (v, 0.0f);
        for (auto v : gui.scope.outTrace)
            ASSERT_EQ (v, 0.0f);
        EXPECT_NEAR (gui.scope.inDb, -6.02f, 0.1f) << "held";
        // The input level holder still holds a positive value after the audio stopped.
        EXPECT_TRUE (gui.inputHolder.getValue() > 0.0);

        // Bypass on counts as stopped even while blocks come.
        rig.renderSine (0.5f);
        // A new block restamps the heartbeat with the current time, so the panel counts the audio
        // as running again.
        EXPECT_EQ (p.getHeartbeat().lastBlockTimeMs(), clock.now());
        EXPECT_FALSE (gui.isAudioIdle());
        rig.host.setParameter (ParamIDs::bypass, 1.0f);
        // Bypass alone makes the panel idle; no time has to pass on the clock.
        EXPECT_TRUE (gui.isAudioIdle());
    }

    TEST (ControlPanelRest, The33MsTimerSleepsWhileNothingMovesAndWakesForAudioOrAWake)
    {
        TestSupport::ManualClock clock (5000);
        PanelRig rig;
        auto& gui = rig.gui();
        // The 33 ms timer runs when the panel is created.
        ASSERT_TRUE (gui.isTimerRunning (PluginGUI::helpAndScopeTimer));

        // After the audio: no blocks at all, or blocks of silence (a host that keeps playing).
        bool silentBlocks = false;
        // At most 200 ticks of 33 ms, 6.6 s on the manual clock, for the levels to fall and
        // settle.
        const auto tickUntilResting = [&]
        {
            for (int i = 0; i < 200 && ! gui.isResting(); ++i)
            {
                if (silentBlocks)
                    rig.renderSine (0.0f, 3);
                clock.advance (33);
                gui.timerCallback (PluginGUI::helpAndScopeTimer);
            }
        };

        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            // Rounds 0 and 1 send no blocks once the sine ends. Rounds 2 and 3 keep sending silent
            // blocks, as a host that keeps its transport running would.
            silentBlocks = round >= 2;

            // Audio, then none: the levels hold, fall, and come to rest; then the timer sleeps.
            rig.renderSine (0.5f, 4);
            // A tick right after real audio must leave the panel awake.
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            EXPECT_FALSE (gui.isResting());
            // 300 ms passes the 250 ms window, so the falling starts on the next tick.
            clock.advance (300);
            tickUntilResting();
            ASSERT_TRUE (gui.isResting());
            EXPECT_FALSE (gui.isTimerRunning (PluginGUI::helpAndScopeTimer));
            // Resting leaves the in level at -120 dB.
            EXPECT_EQ (gui.scope.inDb, -120.0f);

            // Resting, the 100 ms timer does the work: nothing moves, it goes on resting.
            if (silentBlocks)
                rig.renderSine (0.0f, 9);
            // Silent blocks and 100 ms of time, then a control-state tick, must not wake the
            // panel.
            clock.advance (100);
            gui.timerCallback (PluginGUI::controlStateTimer);
            EXPECT_TRUE (gui.isResting());

            // Blocks come: the 100 ms tick shows them and wakes the 33 ms timer.
            rig.renderSine (0.5f, 2);
            // Only the 100 ms timer runs here, since the 33 ms one is asleep. It is the one that
            // notices new blocks, restarts the 33 ms timer and shows the new level of about -6 dB.
            gui.timerCallback (PluginGUI::controlStateTimer);
            EXPECT_FALSE (gui.isResting());
            EXPECT_TRUE (gui.isTimerRunning (PluginGUI::helpAndScopeTimer));
            EXPECT_NEAR (gui.scope.inDb, -6.02f, 0.1f);
            // Moves past the idle window, so the next round starts from audio that has just
            // stopped.
            clock.advance (300);
        }

        // The pointer's wake-up.
        tickUntilResting();
        ASSERT_TRUE (gui.isResting());
        // wake restarts the 33 ms timer from rest with no audio at all.
        gui.wake();
        EXPECT_FALSE (gui.isResting());
        EXPECT_TRUE (gui.isTimerRunning (PluginGUI::helpAndScopeTimer));
    }

    TEST (ControlPanelRest, WithMatchOnBlocksOfSilenceKeepTheLightRunningAndThePanelAwake)
    {
        TestSupport::ManualClock clock (5000);
        PanelRig rig;
        auto& gui = rig.gui();
        rig.host.setParameter (ParamIDs::match, 1.0f);
        ASSERT_TRUE (gui.matchButton.getToggleState());

        // 200 ticks of 33 ms each, with three silent blocks before each one. With MATCH on, the
        // blocks keep the light running even though they carry only silence.
        for (int i = 0; i < 200; ++i)
        {
            rig.renderSine (0.0f, 3);
            clock.advance (33);
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
        }

        EXPECT_FALSE (gui.matchLAF.idle) << "the light runs while blocks come";
        // The audio counts as quiet but not idle; the running light alone keeps the panel awake.
        EXPECT_TRUE (gui.isAudioQuiet());
        EXPECT_FALSE (gui.isResting()) << "a running light is something that moves";

        // Blocks stop: the light stands still, and the panel rests.
        for (int i = 0; i < 200 && ! gui.isResting(); ++i)
        {
            // With no blocks the light stops and the panel can rest; 200 ticks is the upper bound.
            clock.advance (33);
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
        }
        EXPECT_TRUE (gui.matchLAF.idle);
        EXPECT_TRUE (gui.isResting());
    }

    TEST (ControlPanelScope, AtRestTheTracesAreClearedOnceThenLeftAloneUntilBlocksCome)
    {
        TestSupport::ManualClock clock (5000);
        PanelRig rig;
        auto& gui = rig.gui();
        // The largest absolute sample in a trace; 0 means the whole trace is flat.
        const auto largest = [] (const juce::Array<float>& trace)
        {
            float m = 0.0f;
            for (auto v : trace)
                m = juce::jmax (m, std::abs (v));
            return m;
        };

        for (int round = 0; round < 2; ++round)
        {
            // Each round brings the traces back from rest, so the second round checks that
            // clearing at rest happens again after blocks have returned.
            rig.renderSine (0.5f, 20);
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            ASSERT_FALSE (gui.audioIdle) << "round " << round;
            EXPECT_NEAR (largest (gui.scope.inTrace), 0.5f, 0.01f) << "round " << round;

            // Exactly the 250 ms window, so this tick is the one that turns idle and clears the
            // traces.
            clock.advance (250);
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            ASSERT_TRUE (gui.audioIdle) << "round " << round;
            EXPECT_EQ (largest (gui.scope.inTrace), 0.0f) << "round " << round;
            EXPECT_EQ (largest (gui.scope.outTrace), 0.0f) << "round " << round;

            // Resting: the ticks neither copy the rings nor clear the traces again (a mark put
            // in them stays where it is).
            gui.scope.inTrace.set (7, 0.25f);
            // The sample indexes are arbitrary; any value written there would show a clear or a
            // copy by changing.
            gui.scope.outTrace.set (9, -0.25f);
            for (int i = 0; i < 3; ++i)
            {
                clock.advance (33);
                gui.timerCallback (PluginGUI::helpAndScopeTimer);
            }
            EXPECT_EQ (gui.scope.inTrace[7], 0.25f) << "round " << round;
            EXPECT_EQ (gui.scope.outTrace[9], -0.25f) << "round " << round;
        }
    }

    //==============================================================================
    /** Paints the editor at 2000 x 1080, where the panel has one pixel per design unit. */
    struct OneToOne
    {
        // At 2000 x 1080 the panel is 2000 x 1000 at y 80, the same size as the 2000 x 1000 design
        // units the layout is scaled from, so one pixel is one unit.
        explicit OneToOne (int channels = 2) : rig (channels) { rig.editor->setSize (2000, 1080); }

        juce::Image paintPanel()
        {
            // The control-state tick runs before the snapshot so the visibility and alpha for the
            // current parameters are painted.
            rig.gui().timerCallback (PluginGUI::controlStateTimer);
            return snapshot (rig.gui());
        }

        PanelRig rig;
    };

    namespace layout = vorn::EditorLayout;

    /** A place of the editor's layout in the panel's pixels at 2000 x 1080. */
    juce::Rectangle<int> onPanel (juce::Rectangle<int> editorArea) { return editorArea - layout::panel.getPosition(); }

    juce::Image resourceImage (const void* data, int size)
    {
        // Converted to ARGB so getPixelAt always returns a colour with alpha, whatever format the
        // file was decoded to.
        return juce::ImageFileFormat::loadFrom (data, (size_t) size).convertedToFormat (juce::Image::ARGB);
    }

    TEST (ControlPanelPixels, PlatesByModel)
    {
        // The background must have the panel's size at one pixel per unit, since pixels are read
        // from it at the same panel coordinates as from the snapshot.
        const auto background = resourceImage (BinaryData::vorn_background_png, BinaryData::vorn_background_pngSize);
        const auto bits = resourceImage (BinaryData::vorn_bits_png, BinaryData::vorn_bits_pngSize);
        const auto rate = resourceImage (BinaryData::vorn_rate_png, BinaryData::vorn_rate_pngSize);
        const auto multiply = resourceImage (BinaryData::vorn_multiply_png, BinaryData::vorn_multiply_pngSize);
        const auto channels = resourceImage (BinaryData::vorn_channels_png, BinaryData::vorn_channels_pngSize);
        ASSERT_TRUE (background.isValid() && bits.isValid() && rate.isValid() && multiply.isValid() && channels.isValid());

        // In each plate's empty selector box, right of the divider and the chevron, where no
        // control draws: 327 in and 60 down from the plate's corner.
        const auto firstSlot = onPanel (layout::firstPlate).getPosition();
        // The second plate slot holds RATE. Its probe point is the same 327, 60 offset inside that
        // plate.
        const auto secondSlot = onPanel (layout::secondPlate).getPosition();
        const juce::Point<int> inPlate (327, 60);
        const auto first = firstSlot + inPlate, second = secondSlot + inPlate;

        const auto plateAt = [&] (const juce::Image& plate, juce::Point<int> slot, juce::Point<int> p)
        {
            // The plate is placed at its slot and blended over the background at point p; this is
            // the expected colour wherever that plate is drawn.
            return PixelProbe::over (background.getPixelAt (p.x, p.y), plate.getPixelAt (p.x - slot.x, p.y - slot.y));
        };

        for (const auto* plate : { &bits, &multiply, &channels })
        {
            // The probe point is fully opaque in each plate, so what is drawn there is the plate's
            // own colour. It must also differ from the bare background by more than 8, so plate
            // and no plate can be told apart.
            ASSERT_EQ (plate->getPixelAt (inPlate.x, inPlate.y).getAlpha(), 255);
            ASSERT_FALSE (PixelProbe::near (plateAt (*plate, firstSlot, first), background.getPixelAt (first.x, first.y), 8))
                << "the point tells a plate from the panel";
        }
        ASSERT_EQ (rate.getPixelAt (inPlate.x, inPlate.y).getAlpha(), 255);
        ASSERT_FALSE (PixelProbe::near (plateAt (rate, secondSlot, second), background.getPixelAt (second.x, second.y), 8));

        struct Case { int model, channels; const juce::Image* firstPlate; const juce::Image* secondPlate; };
        // Model 1 draws no plate; model 0 draws both; models 2 and 3 draw only the first plate;
        // model 3 on a mono bus draws none, matching the shown letters in the states test.
        const Case cases[] = {
            { 0, 2, &bits, &rate }, { 1, 2, nullptr, nullptr }, { 2, 2, &multiply, nullptr },
            { 3, 2, &channels, nullptr }, { 3, 1, nullptr, nullptr },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("model " + juce::String (c.model) + ", " + juce::String (c.channels) + " channels");
            OneToOne panel (c.channels);
            panel.rig.host.setParameter (ParamIDs::model, (float) c.model);
            const auto image = panel.paintPanel();

            // Where no plate is drawn the artwork shows through.
            const auto expectedFirst = c.firstPlate != nullptr ? plateAt (*c.firstPlate, firstSlot, first)
                                                               : background.getPixelAt (first.x, first.y);
            // Allows 2 per channel for the blending of the snapshot.
            EXPECT_TRUE (PixelProbe::near (image.getPixelAt (first.x, first.y), expectedFirst, 2));
            const auto expectedSecond = c.secondPlate != nullptr ? plateAt (*c.secondPlate, secondSlot, second)
                                                                 : background.getPixelAt (second.x, second.y);
            EXPECT_TRUE (PixelProbe::near (image.getPixelAt (second.x, second.y), expectedSecond, 2));

            // The plate's box gets a cyan chevron; without a plate there is none.
            const auto firstBox = onPanel (layout::firstPlateBox);
            // Probes the chevron's left stroke in the first plate's box: near cyan within 4 when a
            // plate is drawn, and more than 40 away from cyan when none is.
            const auto chevron = image.getPixelAt (firstBox.getRight() - 38, firstBox.getY() + 30);
            if (c.firstPlate != nullptr)
                EXPECT_TRUE (PixelProbe::near (chevron, juce::Colour (0xff27e6ff), 4));
            else
                EXPECT_FALSE (PixelProbe::near (chevron, juce::Colour (0xff27e6ff), 40));
        }
    }

    TEST (ControlPanelPixels, ChevronsValueTextsAndTheMixBox)
    {
        OneToOne panel;
        auto& host = panel.rig.host;
        // Colours the painted panel is checked against: the accent, the unlit chevron, the
        // value-box fill and the value text.
        const juce::Colour cyan (0xff27e6ff), quiet (0xff4a5664), boxFill (0xff070a10), text (0xffe6f0ff);

        // On the V's left stroke, halfway down: (x + w - 38, y + 30.5) of the box.
        const auto chevronOf = [] (const juce::Image& image, juce::Rectangle<int> editorBox)
        {
            const auto box = onPanel (editorBox);
            return image.getPixelAt (box.getRight() - 38, box.getY() + 30);
        };
        // HOLD RATE's and MIX's value boxes, moved into panel pixels.
        const auto holdRateBox = onPanel (layout::valueBox (layout::knobs[(size_t) layout::holdRateKnob]));
        const auto mixBox = onPanel (layout::valueBox (layout::knobs[(size_t) layout::mixKnob]));

        struct Case { int hold; bool divisionAccent; float holdRateTextAlpha; };
        // DIVISION's chevron is lit only under Sync, index 2. HOLD RATE's text is at full alpha
        // only under Free, index 1, and at 0.35 otherwise, the same alpha its knob gets.
        const Case cases[] = { { 0, false, 0.35f }, { 1, false, 1.0f }, { 2, true, 0.35f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("hold " + juce::String (c.hold));
            host.setParameter (ParamIDs::hold, (float) c.hold);
            const auto image = panel.paintPanel();

            EXPECT_TRUE (PixelProbe::near (chevronOf (image, layout::holdBox), cyan, 4)) << "HOLD: always lit";
            EXPECT_TRUE (PixelProbe::near (chevronOf (image, layout::modelBox), cyan, 4)) << "MODEL: always lit";
            EXPECT_TRUE (PixelProbe::near (chevronOf (image, layout::divisionBox), c.divisionAccent ? cyan : quiet, 4)) << "DIVISION";

            // HOLD RATE's value, dimmed with its knob.
            const auto brightest = PixelProbe::brightestIn (image, holdRateBox.reduced (30, 8));
            // The brightest pixel within the box, minus 30 pixels at the sides and 8 at top and
            // bottom, is taken as the text. It must equal the text colour at the case's alpha
            // blended over the box fill.
            EXPECT_TRUE (PixelProbe::near (brightest, PixelProbe::over (boxFill, text.withAlpha (c.holdRateTextAlpha)), 8));
        }

        // The MIX box is drawn by the panel: its fill, outline and the W and D captions.
        const auto image = panel.paintPanel();
        // A point 8 pixels in from the left edge and 26 down lies on the fill, left of the value
        // text.
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (mixBox.getX() + 8, mixBox.getY() + 26), boxFill, 2)) << "MIX box fill, left of its text";
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, onPanel (layout::mixWetCaption)), text, 6)) << "W";
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, onPanel (layout::mixDryCaption)), text, 6)) << "D";
        // MIX is always usable, so its value is drawn at full alpha.
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, mixBox.reduced (40, 8)), text, 6))
            << "MIX value at full alpha";
    }

    TEST (ControlPanelPixels, BypassGlowAndMatchFace)
    {
        OneToOne panel;
        auto& gui = panel.rig.gui();
        const auto background = resourceImage (BinaryData::vorn_background_png, BinaryData::vorn_background_pngSize);

        // BYPASS: on its face's outline at mid height, x = 1 + 0.06 (74 - 2).
        const auto bypass = onPanel (layout::bypassButton);
        // With a 74-high face at 2000 wide, 1 + 0.06 × 72 is 5.32, so x + 5; y + 37 is half of 74.
        const juce::Point<int> glow (bypass.getX() + 5, bypass.getY() + 37);
        auto image = panel.paintPanel();
        // With BYPASS off, the point shows the button printed in the background art, within 2.
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (glow.x, glow.y), background.getPixelAt (glow.x, glow.y), 2))
            << "off: the printed button";
        panel.rig.host.setParameter (ParamIDs::bypass, 1.0f);
        image = panel.paintPanel();
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (glow.x, glow.y), juce::Colour (0xffff2a6d), 3)) << "on: the pink light";

        // MATCH: the inner face left of the caption, the caption, the edge.
        const auto origin = onPanel (layout::matchButton).getPosition();
        // face and edge are offsets inside the MATCH button; caption is a 64 x 30 area whose
        // brightest pixel is taken as the caption colour.
        const auto face = origin + juce::Point<int> (22, 40);
        const juce::Rectangle<int> caption (origin.x + 40, origin.y + 25, 64, 30);
        const auto edge = origin + juce::Point<int> (10, 40);

        image = panel.paintPanel();
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (face.x, face.y), juce::Colour (0xff0d2630), 2));
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, caption), juce::Colour (0xffb4c2c8), 6)) << "off caption";
        // Brightness of the edge while off; the on state must beat it by more than 0.25.
        const float edgeOff = image.getPixelAt (edge.x, edge.y).getBrightness();
        EXPECT_LT (edgeOff, 0.35f) << "off: no light on the edge";

        panel.rig.host.setParameter (ParamIDs::match, 1.0f);
        gui.timerCallback (PluginGUI::helpAndScopeTimer);   // no audio: the light stands still
        // Checks that the light is standing still before painting, so the edge being lit does not
        // depend on how far a running light has moved.
        ASSERT_TRUE (gui.matchLAF.idle);
        image = panel.paintPanel();
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (face.x, face.y), juce::Colour (0xff0d2630), 2));
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, caption), juce::Colour (0xffd6ecf2), 6)) << "on caption";
        // With MATCH on the face keeps its colour, the caption turns brighter and the edge lights
        // up.
        EXPECT_GT (image.getPixelAt (edge.x, edge.y).getBrightness(), edgeOff + 0.25f) << "on: the running light on the edge";
    }
}

#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <atomic>
#include <thread>

namespace
{
    TEST (ControlPanelAudioThreadCost, BlocksTakeOnlyTheCallbackLockAndAllocateNothingWhileThePanelReads)
    {
        // The panel copies the scope, takes the peaks and reads the hold hits and the heartbeat
        // as fast as it can while the audio thread runs blocks: everything between them is
        // atomics, so the audio thread takes no lock but the processor's callback lock (one per
        // block, as a prepare does) and allocates nothing.
        PanelRig rig;
        auto& gui = rig.gui();
        // Sync mode with a playing transport, so blocks also produce hold hits and the panel reads
        // them.
        rig.host.setParameter (ParamIDs::hold, 2.0f);
        rig.host.playHead().playing = true;
        // 40 blocks are run before counting, so work done by the first blocks is not counted.
        rig.renderSine (0.5f, 40);   // warmed up

        constexpr int blocks = 400;
        std::atomic<bool> done { false };
        std::size_t locks = 0, allocations = 0;

        // The audio thread builds and fills its buffer before the counters exist; the counting
        // covers only the 400 processBlock calls.
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> b (2, 512);
            for (int i = 0; i < 512; ++i)
                b.setSample (0, i, 0.5f * (float) std::sin (0.06 * i));
            // Channel 1 is a copy of channel 0, so both channels carry the same signal.
            b.copyFrom (1, 0, b, 0, 0, 512);

            LockCounter lockCounter;
            AllocationCounter allocationCounter;
            for (int k = 0; k < blocks; ++k)
                rig.host.processBlock (b);
            // Results are stored before done is set. The main thread reads them only after join,
            // which orders the read after these writes.
            locks = lockCounter.locks();
            allocations = allocationCounter.allocations();
            done = true;
        });

        int ticks = 0;
        // The main thread runs both panel ticks in a loop, without pause, for as long as the audio
        // thread is running blocks, so the reads overlap the blocks.
        while (! done.load())
        {
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            gui.timerCallback (PluginGUI::controlStateTimer);
            ++ticks;
        }
        audio.join();

        // More than 10 ticks shows the panel really read while the blocks ran.
        EXPECT_GT (ticks, 10);
        // Exactly one lock per block: 400 blocks, 400 locks.
        EXPECT_EQ (locks, (std::size_t) blocks) << "one callback lock a block, nothing else";
        EXPECT_EQ (allocations, 0u);
    }
}

#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "ui/TextFitting.h"
#include "ui/Typefaces.h"

namespace
{
    TEST (ControlPanelHelp, TheBarsFontIsFittedOnceToEveryTextThePanelCanShow)
    {
        // ctest runs this in a process of its own: this panel is the process's first.
        PanelRig rig;
        // Collects every help text the panel can show for all of its controls, with the
        // processor's current state.
        const auto texts = vorn::everyHelpTextFor (PluginGUI::controlNames(), rig.host.processor());
        // The font height is fitted once against a reference box over all these texts, with the
        // bold typeface; the panel must hold exactly that height.
        const float fitted = vorn::fitHelpFontHeight (vorn::helpBarReferenceBox(), texts, juce::Font (vorn::boldTypeface()));
        EXPECT_FLOAT_EQ (rig.gui().helpFontHeight, fitted);

        // The longest texts take both lines of the bar at the panel's own scale.
        const auto box = rig.gui().helpTextArea();
        // The fitted height is scaled by the panel's help-bar scale, so the texts are laid out at
        // the size actually painted.
        const auto font = vorn::uiFont (rig.gui().helpBarScale() * rig.gui().helpFontHeight, true);
        int twoLines = 0;
        for (const auto& t : texts)
        {
            const auto layout = vorn::layoutTextInBox (t, font, box.getWidth(), juce::Colours::white, juce::Justification::topLeft);
            // Allows 0.5 px for the fractional height of the text layout; no text may spill below
            // the box.
            EXPECT_LE (layout.getHeight(), box.getHeight() + 0.5f) << t;
            // Counting the two-line texts shows the fit does not shrink everything to one line
            // when a larger font fills both lines.
            twoLines += layout.getNumLines() == 2 ? 1 : 0;
        }
        EXPECT_GT (twoLines, 0);

        PanelRig second;
        // A second rig in the same process reuses the height; no second fit is done.
        EXPECT_EQ (second.gui().helpFontHeight, rig.gui().helpFontHeight) << "one fit per process";
    }
}
