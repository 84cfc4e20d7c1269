/*
 * Google Test cases for the drawing helpers and custom widgets. They cover colour cycling,
 * chamfered paths, alpha bytes, the help-text box, MSlider wheel handling, MComboBox popup
 * handover, the MSegmentArc and MBitScope paintings, and PeakHolder's hold-and-fall timing.
 * Painting tests draw each component offscreen over black with PixelProbe::paintOver and probe
 * single pixels at points computed from known geometry. The fixtures Arc, Scope and PanelHolder
 * fix that geometry, or the timing, so expected positions and values follow in closed form.
 * PeakHolder tests drive time through a ManualClock rather than the real clock.
 */
#include "PixelProbe.h"

#include "support/ManualClock.h"
#include "ui/MBitScope.h"
#include "ui/MComboBox.h"
#include "ui/MSegmentArc.h"
#include "ui/MSlider.h"
#include "ui/Palette.h"
#include "ui/PeakHolder.h"
#include "ui/Typefaces.h"
#include "ui/WidgetDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace PixelProbe;

    // Serves both as the background painted under each component and as the "nothing drawn here"
    // value: a probe equal to black means untouched.
    const juce::Colour black (0xff000000u);

    //==============================================================================
    TEST (WidgetDrawing, CycleColourRunsThroughTheFourLights)
    {
        // phase is in turns: each quarter turn lands on the next light, in between the colour
        // blends, and only the fractional part counts. For example, 3.5 becomes 0.5, green, and
        // -0.25 becomes 0.75, teal.
        struct Case { double phase; juce::uint32 argb; };
        const Case cases[] = {
            { 0.0, 0xffff2a6d },       // pink
            { 0.25, 0xff27e6ff },      // cyan
            { 0.5, 0xff3dff8a },       // green
            { 0.75, 0xff19e6c8 },      // teal
            { 1.0, 0xffff2a6d },       // whole turns land on pink again
            { 3.5, 0xff3dff8a },
            { -0.25, 0xff19e6c8 },     // negative phases count back from pink
            { -1.0e-17, 0xffff2a6d },  // rounds to a whole turn: pink, not past teal
            { 0.125, 0xff9388b6 },     // half way pink to cyan
            { 0.0625, 0xffc95991 },    // a quarter of the way
            { 0.375, 0xff32f2c4 },     // half way cyan to green
            { 0.625, 0xff2bf2a9 },     // half way green to teal
            { 0.875, 0xff8c889a },     // half way teal back to pink
        };

        // A tolerance of 1 per channel allows for rounding in the blend.
        for (const auto& c : cases)
            EXPECT_TRUE (near (vorn::cycleColour (c.phase), juce::Colour (c.argb), 1)) << c.phase;
    }

    // Checks the vertices chamferedRect emits in order from the top edge clockwise, and the
    // resulting perimeter.
    TEST (WidgetDrawing, ChamferedRectCutsEachCornerAt45Degrees)
    {
        struct Case { juce::Rectangle<float> r; float cut; std::vector<juce::Point<float>> corners; };
        // With a cut of 0 the path still has eight vertices, each corner appearing twice at the
        // same point.
        const Case cases[] = {
            { { 10, 20, 100, 50 }, 10,
              { { 20, 20 }, { 100, 20 }, { 110, 30 }, { 110, 60 }, { 100, 70 }, { 20, 70 }, { 10, 60 }, { 10, 30 } } },
            { { 20, 20, 248, 120 }, 24,
              { { 44, 20 }, { 244, 20 }, { 268, 44 }, { 268, 116 }, { 244, 140 }, { 44, 140 }, { 20, 116 }, { 20, 44 } } },
            { { 0, 0, 8, 4 }, 0,
              { { 0, 0 }, { 8, 0 }, { 8, 0 }, { 8, 4 }, { 8, 4 }, { 0, 4 }, { 0, 4 }, { 0, 0 } } },
        };

        for (const auto& c : cases)
        {
            const auto path = vorn::chamferedRect (c.r, c.cut);
            std::vector<juce::Point<float>> seen;
            int subPaths = 0, closes = 0;

            // closePath carries no point. For the other element kinds here (the first point and
            // the lines), x1 and y1 hold the vertex, so only those are recorded.
            for (juce::Path::Iterator it (path); it.next();)
            {
                if (it.elementType == juce::Path::Iterator::startNewSubPath)
                    ++subPaths;
                if (it.elementType == juce::Path::Iterator::closePath)
                    ++closes;
                else
                    seen.push_back ({ it.x1, it.y1 });
            }

            // Exactly one subpath, closed once: an outline drawn as one closed shape.
            EXPECT_EQ (subPaths, 1);
            EXPECT_EQ (closes, 1);
            EXPECT_EQ (seen, c.corners) << c.r.toString();
        }

        // The perimeter: two long and two short sides less the cuts, and four cut diagonals.
        EXPECT_NEAR (vorn::chamferedRect ({ 20, 20, 248, 120 }, 24).getLength(),
                     2 * 200 + 2 * 72 + 4 * 24 * std::sqrt (2.0), 0.05);
    }

    //==============================================================================
    /** Counts the wheel events that reach a knob's parent. */
    struct WheelWatcher : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    // Cases cover rounding to the nearest byte and clamping. 0.35 × 255 = 89.25 gives 89, 0.5
    // gives 127.5 and so 128, 0.999 gives 254.7 and so 255; negatives and NaN give 0, and anything
    // above 1 gives 255.
    TEST (WidgetDrawing, ClampedAlphaByteIsTheByteThatReachesThePixels)
    {
        struct Case { float alpha; int byte; };
        const Case cases[] = {
            { 0.0f, 0 }, { -0.5f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 }, { 0.35f, 89 },
            { 0.5f, 128 }, { 0.999f, 255 }, { 1.0f, 255 }, { 7.0f, 255 },
        };

        for (const auto& c : cases)
            EXPECT_EQ ((int) vorn::clampedAlphaByte (c.alpha), c.byte) << c.alpha;
    }

    // The expected box scales with k: x = 30k, width = panel width − 60k, top = bar top + 3.2k,
    // height = 33.6k. Doubling the panel and k doubles every margin.
    TEST (WidgetDrawing, TheHelpTextBoxKeepsTheLayoutsMarginsAtEverySize)
    {
        // A panel of 1000 x 500 pixels (one per menu unit) and one of 2000 x 1000.
        struct Case { juce::Rectangle<int> bar; int width; float k; juce::Rectangle<float> box; };
        const Case cases[] = {
            { { 0, 460, 1000, 40 }, 1000, 1.0f, { 30.0f, 463.2f, 940.0f, 33.6f } },
            { { 0, 920, 2000, 80 }, 2000, 2.0f, { 60.0f, 926.4f, 1880.0f, 67.2f } },
        };

        for (const auto& c : cases)
        {
            const auto box = vorn::helpTextBox (c.bar, c.width, c.k);
            EXPECT_NEAR (box.getX(), c.box.getX(), 1.0e-3f) << c.width;
            EXPECT_NEAR (box.getY(), c.box.getY(), 1.0e-3f) << c.width;
            EXPECT_NEAR (box.getWidth(), c.box.getWidth(), 1.0e-3f) << c.width;
            EXPECT_NEAR (box.getHeight(), c.box.getHeight(), 1.0e-3f) << c.width;
        }
    }

    // Calls mouseWheelMove directly with a built event, so no display is needed. A knob is said to
    // move when its value leaves 0.
    TEST (MSlider, WheelIsDroppedWhenSwitchedOff)
    {
        struct Case { bool wheel, knobEnabled, parentEnabled, moves, parentSees; const char* what; };
        const Case cases[] = {
            { true, true, true, true, false, "the knob takes the wheel" },
            { false, true, true, false, false, "wheel off: dropped, the parent never sees it" },
            { false, false, true, false, false, "wheel off and disabled: still dropped" },
            { true, false, true, false, true, "a disabled knob passes the wheel to its parent" },
            { true, true, false, false, false, "in a disabled parent: nobody takes it" },
        };

        int64_t eventMs = 1000;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // A fresh parent and knob for each case, so no enabled state or value carries over.
            WheelWatcher parent;
            vorn::MSlider knob ("ov_vorn_input_s");
            parent.setBounds (0, 0, 200, 200);
            parent.addAndMakeVisible (knob);
            knob.setBounds (0, 0, 100, 100);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setRange (-24.0, 24.0, 0.01);
            knob.setValue (0.0);
            knob.wheelEnabled = c.wheel;
            knob.setEnabled (c.knobEnabled);
            // JUCE reports a component as disabled when an ancestor is, so the last case disables
            // the knob through its parent.
            parent.setEnabled (c.parentEnabled);

            // The slider ignores a second event with the same time stamp, as duplicates.
            eventMs += 100;
            // Position (50, 50) in the knob's middle. Both the event and originating component are
            // the knob, and the time comes from eventMs so each case's event is later than the
            // last.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 50.0f }, {},
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time (eventMs),
                                      { 50.0f, 50.0f }, juce::Time (eventMs), 0, false);
            juce::MouseWheelDetails wheel {};
            // A positive deltaY of a quarter notch.
            wheel.deltaY = 0.25f;
            knob.mouseWheelMove (e, wheel);

            EXPECT_EQ (knob.getValue() != 0.0, c.moves) << knob.getValue();
            EXPECT_EQ (parent.wheels, c.parentSees ? 1 : 0);
        }
    }

    // The constructor's string becomes the component name, and the wheel starts enabled.
    TEST (MSlider, NamedWithItsParameterAndWheelOnByDefault)
    {
        vorn::MSlider knob ("ov_vorn_holdrate_s");
        EXPECT_EQ (knob.getName(), "ov_vorn_holdrate_s");
        EXPECT_TRUE (knob.wheelEnabled);
    }

    //==============================================================================
    /** Runs the message loop until pred holds (asynchronous calls land), at most a second. */
    template <typename Pred>
    bool pumpUntil (Pred pred)
    {
        // Up to 200 runs of 5 ms each, about a second. The final pred() call reports whether the
        // condition was met even on the last pass.
        for (int i = 0; i < 200 && ! pred(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return pred();
    }

    // The box hands itself to onPopup from a posted call instead of opening a framework menu, and
    // it must be clickable again afterwards.
    TEST (MComboBox, AClickHandsTheBoxToOnPopup)
    {
        juce::Component parent;
        vorn::MComboBox box ("ov_vorn_hold_s");
        parent.setBounds (0, 0, 300, 100);
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 250, 60);
        box.addItemList ({ "Off", "Free", "Sync" }, 1);

        EXPECT_EQ (box.getName(), "ov_vorn_hold_s");
        // Items were added but none selected, so the shown text is empty.
        EXPECT_EQ (box.getText(), "");

        int calls = 0;
        vorn::MComboBox* handed = nullptr;
        box.onPopup = [&] (vorn::MComboBox& b) { ++calls; handed = &b; };

        // A press marks the popup active and asks for it asynchronously, as the framework does.
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f }, {},
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, juce::Time::getCurrentTime(),
                                      { 20.0f, 20.0f }, juce::Time::getCurrentTime(), 1, false);
        // Calls mouseDown directly, so no display is involved; the popup request is only posted
        // here.
        box.mouseDown (press);
        EXPECT_TRUE (box.isPopupActive());
        EXPECT_EQ (calls, 0) << "not before the posted call runs";

        ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (handed, &box);
        // The active flag is cleared once onPopup has run; a flag left set would keep the next
        // press from asking again.
        EXPECT_FALSE (box.isPopupActive()) << "no framework menu stays marked open";

        // So the next click opens the menu again.
        box.mouseDown (press);
        ASSERT_TRUE (pumpUntil ([&] { return calls > 1; }));
        EXPECT_EQ (calls, 2);
        EXPECT_FALSE (box.isPopupActive());
    }

    // showPopup must reach onPopup only when the box and all its ancestors are enabled and a
    // handler is set. Disabling the grandparent disables the box through its parent.
    TEST (MComboBox, ShowPopupCallsOnPopupOnlyWhenEnabled)
    {
        struct Case { bool boxEnabled, parentEnabled, handlerSet; int calls; };
        const Case cases[] = {
            { true, true, true, 1 },
            { false, true, true, 0 },
            { true, false, true, 0 },
            { false, false, true, 0 },
            { true, true, false, 0 },
        };

        for (const auto& c : cases)
        {
            juce::Component grandparent, parent;
            vorn::MComboBox box ("ov_vorn_model_s");
            grandparent.addAndMakeVisible (parent);
            parent.addAndMakeVisible (box);
            box.addItemList ({ "Linear", "SP-1200" }, 1);

            int calls = 0;
            if (c.handlerSet)
                box.onPopup = [&] (vorn::MComboBox&) { ++calls; };

            box.setEnabled (c.boxEnabled);
            grandparent.setEnabled (c.parentEnabled);
            box.showPopup();

            EXPECT_EQ (calls, c.calls) << c.boxEnabled << c.parentEnabled << c.handlerSet;
            // No case leaves the popup marked active, including those where nothing was called.
            EXPECT_FALSE (box.isPopupActive());
        }
    }

    //==============================================================================
    /** The segment arc over a 200 x 200 knob: radius 86, a green core 3.5 wide. */
    struct Arc
    {
        // Defaults to a 10 to 90 knob with step 1. The knob is never added to a parent; the arc
        // only takes its bounds and the range it was built from.
        explicit Arc (juce::NormalisableRange<double> range = { 10.0, 90.0, 1.0 })
        {
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setNormalisableRange (range);
            knob.setBounds (0, 0, 200, 200);
            arc.setBounds (knob.getBounds());
        }

        juce::Image paintAt (float value)
        {
            arc.setValue (value);
            return paintOver (arc, black);
        }

        // Anything not black counts as lit, so glow as well as core makes a point lit.
        bool litAt (const juce::Image& image, float angleDegrees) const
        {
            return at (image, onCircle (centre, 86.0f, degrees (angleDegrees))) != black;
        }

        // knob is declared before arc, so it is built first and the arc is constructed from a
        // finished slider.
        vorn::MSlider knob { "ov_vorn_holdsegment_s" };
        vorn::MSegmentArc arc { knob };
        const juce::Point<float> centre { 100.0f, 100.0f };
    };

    // A 10..90 knob turns 270 degrees, and fractions map through its range. 0.1, the minimum,
    // gives −135°; 0.3 is a quarter of the way, −135 + 67.5 = −67.5°; values outside the range
    // clamp to the ends.
    TEST (MSegmentArc, AngleFollowsTheKnobsTravel)
    {
        Arc a; // SEGMENT: 10 to 90 %
        struct Case { float fraction; float degrees; };
        const Case cases[] = {
            { 0.1f, -135.0f }, { 0.5f, 0.0f }, { 0.9f, 135.0f }, { 0.3f, -67.5f },
            { 0.0f, -135.0f }, { 1.5f, 135.0f }, // clamped to the knob's range
        };

        for (const auto& c : cases)
            EXPECT_NEAR (a.arc.angleFor (c.fraction), degrees (c.degrees), 1.0e-5) << c.fraction;
    }

    // Worked case: 0.2 is (20 − 10) / 80 = 0.125 of the travel, −135 + 33.75 ≈ −101°. So −85, 0
    // and 120 are lit and −125 is dark.
    TEST (MSegmentArc, DrawsFromTheValueTo90Percent)
    {
        struct Case { float value; std::vector<float> lit, dark; bool wideKnob; };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Case cases[] = {
            // Nothing at all for 0, below 0 or NaN.
            { -1.0f, {}, { -120, -60, 0, 60, 120 }, false },
            { 0.0f, {}, { -120, -60, 0, 60, 120 }, false },
            { nan, {}, { -120, -60, 0, 60, 120 }, false },
            // 50 % on a 10..90 knob: from straight up to the end of the travel.
            { 0.5f, { 20, 60, 100, 125 }, { -120, -60, -15 }, false },
            { 0.2f, { -85, 0, 120 }, { -125 }, false },
            // Below the knob's minimum: the whole travel.
            { 0.05f, { -125, 0, 125 }, {}, false },
            // On a 0..100 knob a value above 0.9 runs the other way, from 90 % (108 deg) up to it.
            { 0.97f, { 113, 121 }, { 0, 60, 95, 140 }, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("value " + juce::String (c.value));
            // The last case uses 0..100. There 90 % lies at −135 + 243 = 108° and 0.97 at about
            // 127°, so 113 and 121 are lit, while 95 and 140 are outside the arc.
            Arc a (c.wideKnob ? juce::NormalisableRange<double> (0.0, 100.0, 1.0) : juce::NormalisableRange<double> (10.0, 90.0, 1.0));
            const auto image = a.paintAt (c.value);

            // Lit points must be the core's green within the default tolerance of 3. Dark points
            // must be exact black, with not even glow.
            for (float d : c.lit)
                EXPECT_TRUE (near (at (image, onCircle (a.centre, 86.0f, degrees (d))), vorn::palette().lightGreen)) << d;
            for (float d : c.dark)
                EXPECT_FALSE (a.litAt (image, d)) << d;
        }
    }

    // At 60°, +2.6 px is outside the core's half width of 1.75 but inside both glow layers. There
    // the 0x4c layer lies over the 0x24 one. At +4.6 only the outer layer remains, and at +7.5
    // nothing is drawn.
    TEST (MSegmentArc, GlowLayersAroundTheCore)
    {
        Arc a;
        const auto image = a.paintAt (0.5f);
        // Core 3.5 wide, the 0x4c layer 6.65, the 0x24 layer 11.2, at 60 degrees.
        const auto soft = over (black, juce::Colour (0x243dff8au));
        EXPECT_TRUE (near (at (image, onCircle (a.centre, 86.0f + 2.6f, degrees (60))), over (soft, juce::Colour (0x4c3dff8au)), 4));
        EXPECT_TRUE (near (at (image, onCircle (a.centre, 86.0f + 4.6f, degrees (60))), soft, 3));
        EXPECT_EQ (at (image, onCircle (a.centre, 86.0f + 7.5f, degrees (60))), black);
    }

    // A new arc holds −1, meaning nothing drawn. It intercepts clicks neither for itself nor for
    // children, so clicks pass to what lies beneath.
    TEST (MSegmentArc, StartsHiddenAndTakesNoClicks)
    {
        Arc a;
        EXPECT_EQ (a.arc.getValue(), -1.0f);
        EXPECT_EQ (a.arc.lastHitCount, -1);

        bool self = true, children = true;
        a.arc.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);

        a.arc.setValue (0.4f);
        EXPECT_EQ (a.arc.getValue(), 0.4f);
        // NaN is stored as given rather than replaced.
        a.arc.setValue (std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (std::isnan (a.arc.getValue()));
        a.arc.setValue (-1.0f);
        EXPECT_EQ (a.arc.getValue(), -1.0f);
    }

    //==============================================================================
    /** A scope of 2000 x 400 pixels: 256 samples from x = 60 at 7.34 px apart; a value v lies at
        y = 200 - v * 130.56 / peak. */
    struct Scope
    {
        // hasData is set so painting draws the traces; a fresh MBitScope leaves it false.
        Scope()
        {
            scope.setBounds (0, 0, 2000, 400);
            scope.hasData = true;
        }

        // The 1880 px between x = 60 and x = 1940 are split into 256 equal steps.
        static float xOf (int k) { return 60.0f + (float) k * 1880.0f / 256.0f; }
        // The middle of sample k's step, away from the vertical edges at either end.
        static float midX (int k) { return (xOf (k) + xOf (k + 1)) * 0.5f; }
        // 0.68 × 400 × 0.48 = 130.56 px for a value equal to the peak, measured from the centre
        // line at y = 200. For example, 0.5 with peak 0.5 gives y = 69.44.
        static float yOf (float v, float peak) { return 200.0f - v * 0.68f * 400.0f * 0.48f / peak; }

        void fillIn (float v) { scope.inTrace.fill (v); }
        void fillOut (float v) { scope.outTrace.fill (v); }

        vorn::MBitScope scope;
        // n is the length of each trace and c the number of samples shown.
        static constexpr int n = 4096, c = 256;
    };

    // Both traces are sized to 4096 at construction and both levels start at −120 dB. Before
    // hasData is set the painting leaves the trace area and both readout corners black.
    TEST (MBitScope, TracesAreAllocatedOnceAndNothingIsDrawnBeforeData)
    {
        vorn::MBitScope scope;
        EXPECT_EQ (scope.inTrace.size(), 4096);
        EXPECT_EQ (scope.outTrace.size(), 4096);
        EXPECT_FALSE (scope.hasData);
        EXPECT_EQ (scope.inDb, -120.0f);
        EXPECT_EQ (scope.outDb, -120.0f);

        bool self = true, children = true;
        scope.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);

        scope.setBounds (0, 0, 400, 100);
        const auto image = paintOver (scope, black);
        for (auto p : { juce::Point<float> (200, 50), juce::Point<float> (380, 20), juce::Point<float> (380, 85) })
            EXPECT_EQ (at (image, p), black);
    }

    // The output alternates ±0.5 across the shown 256 samples. With input held at −0.4 there is no
    // crossing, so the view is the last 256 samples.
    TEST (MBitScope, OutputIsAStaircaseAndInputALine)
    {
        Scope s;
        s.fillIn (-0.4f); // never crosses zero: the last 256 samples show
        for (int k = 0; k < Scope::c; ++k)
            s.scope.outTrace.set (Scope::n - Scope::c + k, (k % 2) == 0 ? 0.5f : -0.5f);

        const auto image = paintOver (s.scope, black);
        // With peak 0.5, top is y = 69.44 and bottom is y = 330.56.
        const float top = Scope::yOf (0.5f, 0.5f), bottom = Scope::yOf (-0.5f, 0.5f);

        for (int k : { 10, 40, 100 })
        {
            SCOPED_TRACE (k);
            // Each sample holds its level until the next one: flat at the top after an even
            // sample, flat at the bottom after an odd one, and nothing half way between.
            EXPECT_EQ (at (image, Scope::midX (k), top), vorn::palette().lightTeal);
            EXPECT_EQ (at (image, Scope::midX (k + 1), bottom), vorn::palette().lightTeal);
            EXPECT_EQ (at (image, Scope::midX (k), 200.0f), black) << "a line would cross the middle here";
            // At the boundary x between k and k + 1 the level changes; a lit pixel on the centre
            // line there shows a vertical riser.
            EXPECT_GT (at (image, Scope::xOf (k + 1), 200.0f).getGreen(), 150) << "the step down is vertical";
        }

        // The input: a thin line at its level in 0x47e6f0ff.
        EXPECT_TRUE (near (at (image, Scope::midX (20), Scope::yOf (-0.4f, 0.5f)), over (black, juce::Colour (0x47e6f0ffu)), 6));
        // Three pixels above the input's level is already black, so the input is a thin line.
        EXPECT_EQ (at (image, Scope::midX (20), Scope::yOf (-0.4f, 0.5f) - 3.0f), black);
    }

    // The searched range runs from n − 2c + 1 = 3585 to n − c = 3840, so the view can start there
    // and still show 256 samples. Sample k shown is start + k.
    TEST (MBitScope, StartsAtTheLatestRisingZeroCrossing)
    {
        // The input is -0.5 but for runs of +0.5 [from, to); the search covers indexes 3585 to 3840.
        struct Run { int from, to; };
        struct Case { const char* what; std::vector<Run> runs; std::vector<int> highAt, lowAt; };
        // Worked case: a run from 3585 makes it the start, so k 0..49 are high and 60 is low. A
        // run from 3900 lies past 3840, so the view starts at 3840 and k 60..109 are high.
        const Case cases[] = {
            { "one crossing at 3700", { { 3700, 3750 } }, { 5, 25, 45 }, { 55, 125, 200 } },
            { "the later of two crossings", { { 3600, 3650 }, { 3700, 3750 } }, { 25 }, { 125, 140 } },
            { "the earliest index searched", { { 3585, 3635 } }, { 25 }, { 60, 200 } },
            { "just before the search: the last 256", { { 3584, 3634 } }, {}, { 5, 25, 200 } },
            { "a crossing inside the last 256 is not a start", { { 3900, 3950 } }, { 70, 100 }, { 10, 50, 120 } },
            { "none at all: the last 256", {}, {}, { 10, 128, 250 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            Scope s;
            s.fillIn (-0.5f);
            s.fillOut (0.0f);
            for (const auto& r : c.runs)
                for (int i = r.from; i < r.to; ++i)
                    s.scope.inTrace.set (i, 0.5f);

            const auto image = paintOver (s.scope, black);
            // A pixel counts as lit when its red channel exceeds 30 at sample k's midpoint and at
            // the height of value v.
            const auto lit = [&] (int k, float v) { return at (image, Scope::midX (k), Scope::yOf (v, 0.5f)).getRed() > 30; };

            for (int k : c.highAt)
                EXPECT_TRUE (lit (k, 0.5f) && ! lit (k, -0.5f)) << "sample " << k << " high";
            for (int k : c.lowAt)
                EXPECT_TRUE (lit (k, -0.5f) && ! lit (k, 0.5f)) << "sample " << k << " low";
        }
    }

    // The scale is the larger absolute value of both traces, but never below 0.02. For example,
    // input 0.01 with peak 0.02 lies at 200 − 0.01 × 130.56 / 0.02 ≈ 134.7.
    TEST (MBitScope, ScalesToThePeakWithAFloorOf002)
    {
        struct Case { float in, out; float peak; };
        const Case cases[] = {
            { 0.01f, 0.0f, 0.02f },   // below the floor: drawn at half the floor's height
            { 0.25f, -0.5f, 0.5f },   // the larger of both traces sets the scale
            { 0.9f, 0.3f, 0.9f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.in);
            Scope s;
            s.fillIn (c.in);
            s.fillOut (c.out);
            const auto image = paintOver (s.scope, black);

            // Each trace lights the pixel that holds its line and none 4 px above or below.
            const float yIn = Scope::yOf (c.in, c.peak), yOut = Scope::yOf (c.out, c.peak);
            // The input is checked through its red channel and the output through its green.
            EXPECT_GT (at (image, Scope::midX (30), yIn).getRed(), 20) << yIn;
            EXPECT_GT (at (image, Scope::midX (30), yOut).getGreen(), 120) << yOut;

            for (float y : { yIn - 4.0f, yIn + 4.0f, yOut - 4.0f, yOut + 4.0f })
            {
                // Rows within 3 px of either line are skipped, since the two traces can lie close
                // together.
                if (std::abs (y - yIn) > 3.0f && std::abs (y - yOut) > 3.0f)
                {
                    EXPECT_EQ (at (image, Scope::midX (30), y), black) << y;
                }
            }
        }
    }

    TEST (MBitScope, SilenceIsFlatWithDimInfiniteReadouts)
    {
        Scope s;
        s.fillIn (0.0f);
        s.fillOut (0.0f);
        s.scope.inDb = -120.0f;
        // −6.04 dB shows as "OUT -6.0" at full brightness, and −120 dB shows as "IN -inf" dimmed.
        s.scope.outDb = -6.04f;
        const auto image = paintOver (s.scope, black);

        // Flat traces on the centre line.
        EXPECT_GT (at (image, Scope::midX (50), 199.5f).getGreen(), 100);
        EXPECT_EQ (at (image, Scope::midX (50), 190.0f), black);
        EXPECT_EQ (at (image, Scope::midX (50), 210.0f), black);

        // Readouts in bold Inter 104 px high, inside (80, 24, 1840, 352): OUT at the top right,
        // IN at the bottom right, teal at full alpha, or at 102 for "-inf".
        const juce::Rectangle<int> outArea (900, 24, 1030, 104), inArea (900, 272, 1030, 104);
        // brightestIn picks the solid strokes of the text, so antialiased edges do not affect the
        // colour check.
        EXPECT_TRUE (near (brightestIn (image, outArea), vorn::palette().lightTeal, 1));
        EXPECT_TRUE (near (brightestIn (image, inArea), over (black, vorn::palette().lightTeal.withAlpha ((juce::uint8) 102)), 1));

        // The texts end at the right edge of the box, each as wide as its words.
        const auto font = vorn::uiFont (104.0f, true);
        const auto outCols = litColumns (image, outArea, black);
        const auto inCols = litColumns (image, inArea, black);
        // Both texts are right-aligned to 1920, the box's right edge at 80 + 1840.
        EXPECT_NEAR (outCols.second, 1920.0f, 8.0f);
        EXPECT_NEAR (inCols.second, 1920.0f, 8.0f);
        // Each text's left edge is its right edge minus its measured width in the same bold 104 px
        // font.
        EXPECT_NEAR (outCols.first, 1920.0f - font.getStringWidthFloat ("OUT -6.0"), 10.0f);
        EXPECT_NEAR (inCols.first, 1920.0f - font.getStringWidthFloat ("IN -inf"), 10.0f);
    }

    // The cut lies between −99.5 and −99.0: −99.0 and −98.9 are bright, −99.5 and −100 are dim.
    TEST (MBitScope, ReadoutBrightnessFollowsEachLevel)
    {
        struct Case { float inDb, outDb; bool inBright, outBright; };
        const Case cases[] = {
            { -120.0f, -120.0f, false, false },
            { -99.5f, -98.9f, false, true },
            { -99.0f, -100.0f, true, false },
            { -3.2f, 0.0f, true, true },
        };

        for (const auto& c : cases)
        {
            Scope s;
            s.scope.inDb = c.inDb;
            s.scope.outDb = c.outDb;
            const auto image = paintOver (s.scope, black);
            const auto dim = over (black, vorn::palette().lightTeal.withAlpha ((juce::uint8) 102));

            // The input readout is the lower area and the output readout the upper one.
            EXPECT_TRUE (near (brightestIn (image, { 900, 272, 1030, 104 }), c.inBright ? vorn::palette().lightTeal : dim, 1)) << c.inDb;
            EXPECT_TRUE (near (brightestIn (image, { 900, 24, 1030, 104 }), c.outBright ? vorn::palette().lightTeal : dim, 1)) << c.outDb;
        }
    }

    // Levels below −99, and any non-finite level, read "-inf". Others are rounded to one decimal:
    // 3.26 reads "3.3" and −6.04 reads "-6.0".
    TEST (MBitScope, LevelTextShowsOneDecimalOrInf)
    {
        struct Case { float dB; const char* text; };
        const Case cases[] = {
            { -120.0f, "-inf" }, { -99.01f, "-inf" }, { -99.0f, "-99.0" }, { -6.04f, "-6.0" },
            { 0.0f, "0.0" }, { 3.26f, "3.3" }, { 12.0f, "12.0" },
            { -std::numeric_limits<float>::infinity(), "-inf" }, { std::numeric_limits<float>::quiet_NaN(), "-inf" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (vorn::MBitScope::levelText (c.dB), c.text) << c.dB;
    }

    // The input is all zeros, so there is no rising crossing and the view is the last 256 samples.
    // Sample 4000 therefore shows at k = 4000 − 3840 = 160.
    TEST (MBitScope, NonFiniteSamplesDrawAsZero)
    {
        Scope s;
        s.fillIn (0.0f);
        s.fillOut (0.5f);
        s.scope.inTrace.set (4000, std::numeric_limits<float>::quiet_NaN());
        s.scope.outTrace.set (4000, std::numeric_limits<float>::infinity());
        const auto image = paintOver (s.scope, black);

        // The scale still comes from the finite samples, and the bad one sits on the centre line.
        EXPECT_EQ (at (image, Scope::midX (30), Scope::yOf (0.5f, 0.5f) + 0.4f), vorn::palette().lightTeal);
        // The infinite output sample is drawn on the centre line, and the constant 0.5 still sets
        // the scale.
        EXPECT_GT (at (image, Scope::midX (4000 - 3840), Scope::yOf (0.0f, 0.5f)).getGreen(), 120);
        EXPECT_EQ (at (image, Scope::midX (4000 - 3840), Scope::yOf (0.5f, 0.5f) + 0.4f), black);
    }

    //==============================================================================
    /** A holder set up as the panel sets it: 1000/33 pushes a second, one step each, falling
        to 0 over 800 ms (24 pushes) after a 1000 ms hold; time comes from a hand-driven clock. */
    struct PanelHolder
    {
        // setUpdateRate takes pushes per second and steps per push. 800 ms at 1000/33 pushes a
        // second is about 24.2 pushes, which comes to 24 steps.
        PanelHolder()
        {
            holder.setUpdateRate (1000.0 / 33.0, 1);
            holder.setFallTarget (0.0f);
            holder.setHoldMs (1000.0f);
            holder.setFallMs (800.0f);
        }

        // Starts at 1000 ms. Declared first, so it is built before the holder and destroyed after
        // it.
        TestSupport::ManualClock clock { 1000 };
        vorn::PeakHolder holder;
    };

    // Each push during the fall lowers the value by 0.5 / 24, linearly from the held peak to the
    // target.
    TEST (PeakHolder, HoldsAPeakThenFallsLinearlyOver24Pushes)
    {
        PanelHolder p;
        auto& h = p.holder;
        EXPECT_EQ (h.getValue(), 0.0);

        h.push (0.5);
        EXPECT_EQ (h.getValue(), 0.5);
        EXPECT_FALSE (h.isFalling());

        // Holding: smaller values and zeros leave the peak alone, up to the last millisecond.
        for (double x : { 0.0, 0.3, 0.0, 0.49 })
        {
            p.clock.advance (33);
            h.push (x);
            EXPECT_EQ (h.getValue(), 0.5);
        }

        // With the four 33 ms steps this brings the total to 999 ms since the peak.
        p.clock.advance (999 - 4 * 33);
        h.push (0.0);
        EXPECT_EQ (h.getValue(), 0.5);
        EXPECT_FALSE (h.isFalling()) << "999 ms after the peak";

        // isFalling turns true as soon as the hold time has run out, without any push.
        p.clock.advance (1);
        EXPECT_TRUE (h.isFalling()) << "the hold time has run out";

        // This first push after the hold starts the fall without moving the value; the 24 steps
        // follow.
        h.push (0.0); // sets the fall going
        EXPECT_EQ (h.getValue(), 0.5);

        for (int i = 1; i <= 24; ++i)
        {
            p.clock.advance (33);
            h.push (0.0);
            EXPECT_NEAR (h.getValue(), 0.5 * (24 - i) / 24.0, 1.0e-12) << "push " << i;
        }

        // The last step lands exactly on the target.
        EXPECT_EQ (h.getValue(), 0.0) << "exactly at the target";
        h.push (0.0);
        EXPECT_EQ (h.getValue(), 0.0);
        EXPECT_TRUE (h.isFalling());
    }

    // Of the 13 pushes, the first starts the fall and 12 step it, giving 0.8 × 12 / 24 = 0.4. Then
    // 0.6 exceeds it, becomes the new peak and restarts the hold.
    TEST (PeakHolder, ALargerPeakInterruptsTheFall)
    {
        PanelHolder p;
        auto& h = p.holder;
        h.push (0.8);
        p.clock.advance (1000);
        for (int i = 0; i < 13; ++i)
            h.push (0.1); // smaller than the falling value: the fall goes on
        EXPECT_NEAR (h.getValue(), 0.8 * 12 / 24.0, 1.0e-12);

        h.push (0.6);
        EXPECT_EQ (h.getValue(), 0.6);
        EXPECT_FALSE (h.isFalling());

        // Held again for a whole hold time from the new peak.
        p.clock.advance (999);
        h.push (0.0);
        h.push (0.0);
        EXPECT_EQ (h.getValue(), 0.6) << "held again";
        p.clock.advance (1);
        h.push (0.0);
        h.push (0.0);
        EXPECT_LT (h.getValue(), 0.6) << "falling again";
    }

    // A negative value replaces the peak only when its magnitude is larger: −0.2 leaves −0.4, and
    // −0.7 replaces it.
    TEST (PeakHolder, NegativePeaksHoldTowardsTheirOwnSign)
    {
        PanelHolder p;
        auto& h = p.holder;
        h.push (-0.4);
        EXPECT_EQ (h.getValue(), -0.4);
        h.push (-0.2);
        EXPECT_EQ (h.getValue(), -0.4);
        h.push (-0.7);
        EXPECT_EQ (h.getValue(), -0.7);
    }

    // Counts the pushes from the first step to the target, about fallMs × rate / 1000 / steps. For
    // example, 1000 ms at 1000/33 is about 30.3, giving 30, and 250 ms at 100 gives 25.
    TEST (PeakHolder, FallLengthFollowsRateAndStepsPerPush)
    {
        struct Case { double rate; int steps; float fallMs; int pushes; };
        const Case cases[] = {
            { 1000.0 / 33.0, 1, 800.0f, 24 },
            { 1000.0 / 33.0, 2, 800.0f, 12 },
            { 1000.0 / 33.0, 1, 1000.0f, 30 },
            { 100.0, 1, 250.0f, 25 },
        };

        for (const auto& c : cases)
        {
            TestSupport::ManualClock clock (1000);
            vorn::PeakHolder h;
            h.setUpdateRate (c.rate, c.steps);
            h.setFallTarget (0.0f);
            h.setFallMs (c.fallMs);

            // The push that follows the 1000 ms wait starts the fall, and counting begins after
            // it.
            h.push (1.0);
            clock.advance (1000);
            h.push (0.0);
            int pushes = 0;
            // The limit of 1000 ends the loop if the value never reaches 0.
            while (h.getValue() > 0.0 && pushes < 1000)
            {
                h.push (0.0);
                ++pushes;
            }

            EXPECT_EQ (pushes, c.pushes) << c.rate << " " << c.steps << " " << c.fallMs;
        }
    }

    // Retargeting mid-fall to a level above the current value leaves the value at the new target.
    TEST (PeakHolder, SettingTheFallStopsItAtTheTarget)
    {
        PanelHolder p;
        auto& h = p.holder;
        h.push (0.9);
        p.clock.advance (1000);
        h.push (0.0);
        h.push (0.0);
        ASSERT_LT (h.getValue(), 0.9);

        h.setFallTarget (0.25f);
        h.setFallMs (800.0f);
        EXPECT_EQ (h.getValue(), 0.25);
    }
}
