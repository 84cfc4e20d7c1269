#include "PixelProbe.h"

#include "ui/ButtonLAF.h"
#include "ui/ComboBoxLAF.h"
#include "ui/HiResClock.h"
#include "ui/MComboBox.h"
#include "ui/MSlider.h"
#include "ui/MToggleButton.h"
#include "ui/Palette.h"
#include "ui/SliderLAF.h"
#include "ui/Typefaces.h"
#include "ui/WidgetDrawing.h"

#include <gtest/gtest.h>

namespace
{
    using namespace PixelProbe;

    const juce::Colour black (0xff000000u);
    const juce::Colour ground (0xff202830u); // an artwork-like backdrop, so that blending shows

    /** Pins the animation clock for the life of the object. */
    class FixedHiResClock
    {
    public:
        explicit FixedHiResClock (double ms)
        {
            now() = ms;
            vorn::HiResClock::setSourceForTesting ([] { return now(); });
        }

        ~FixedHiResClock() { vorn::HiResClock::setSourceForTesting (nullptr); }

        void set (double ms) { now() = ms; }

    private:
        static double& now()
        {
            static double value = 0.0;
            return value;
        }
    };

    //==============================================================================
    /** A knob of 400 x 400 pixels: r = 200, the value arc at radius 188.2 with a cyan core
        12.6 wide and a pale centre 4.4 wide; the pointer from 100 to 144 out, 10 wide. */
    struct Knob
    {
        Knob()
        {
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setRange (0.0, 1.0);
            knob.setLookAndFeel (&laf);
            knob.setBounds (0, 0, 400, 400);
        }

        ~Knob() { knob.setLookAndFeel (nullptr); }

        juce::Image paintAt (double proportion)
        {
            knob.setValue (proportion, juce::dontSendNotification);
            return paintOver (knob, black);
        }

        static float angleOf (double proportion) { return degrees ((float) proportion * 270.0f - 135.0f); }

        vorn::LAFs::SliderLAF laf;
        vorn::MSlider knob { "ov_vorn_mix_s" };
        const juce::Point<float> centre { 200.0f, 200.0f };
        const float arcRadius = 0.941f * 200.0f;
    };

    TEST (SliderLAF, ValueArcRunsFromTheMinimumToTheValue)
    {
        Knob k;
        const auto paleOverCyan = over (vorn::palette().lightCyan, vorn::palette().lightPale.withAlpha ((juce::uint8) 0xb2));

        for (double p : { 0.0, 0.0009, 0.25, 0.5, 0.8, 1.0 })
        {
            const auto image = k.paintAt (p);
            const float valueDegrees = (float) p * 270.0f - 135.0f;
            const bool anyArc = p > 0.001;

            for (float a : { -110.0f, -80.0f, -40.0f, -10.0f, 20.0f, 60.0f, 100.0f, 125.0f })
            {
                SCOPED_TRACE ("p = " + juce::String (p) + ", angle " + juce::String (a));

                if (anyArc && a < valueDegrees - 12.0f)
                {
                    EXPECT_TRUE (near (at (image, onCircle (k.centre, k.arcRadius + 4.0f, degrees (a))), vorn::palette().lightCyan));
                    EXPECT_TRUE (near (at (image, onCircle (k.centre, k.arcRadius, degrees (a))), paleOverCyan));
                }
                else if (! anyArc || a > valueDegrees + 12.0f)
                {
                    EXPECT_EQ (at (image, onCircle (k.centre, k.arcRadius, degrees (a))), black);
                    EXPECT_EQ (at (image, onCircle (k.centre, k.arcRadius + 4.0f, degrees (a))), black);
                }
            }

            if (! anyArc) // not even a dot where the arc would start
            {
                EXPECT_EQ (at (image, onCircle (k.centre, k.arcRadius, degrees (-135.0f))), black) << p;
            }
        }
    }

    TEST (SliderLAF, GlowFadesOutwardsFromTheCore)
    {
        Knob k;
        const auto image = k.paintAt (1.0);
        const float a = degrees (0.0f);

        // Core (u = 12.6) out to 6.3 px, the 0x47 layer to 12.6, the 0x1f layer to 21.4.
        const auto inner = over (over (black, vorn::palette().lightCyan.withAlpha ((juce::uint8) 0x1f)),
                                 vorn::palette().lightCyan.withAlpha ((juce::uint8) 0x47));
        const auto outer = over (black, vorn::palette().lightCyan.withAlpha ((juce::uint8) 0x1f));
        EXPECT_TRUE (near (at (image, onCircle (k.centre, k.arcRadius - 9.5f, a)), inner));
        EXPECT_TRUE (near (at (image, onCircle (k.centre, k.arcRadius - 16.0f, a)), outer));
        EXPECT_EQ (at (image, onCircle (k.centre, k.arcRadius - 24.0f, a)), black);
    }

    TEST (SliderLAF, PointerShowsTheValueAtEveryPosition)
    {
        Knob k;
        const juce::Colour pointer (0xffe6f0ffu);

        for (double p : { 0.0, 0.3, 0.5, 1.0 })
        {
            SCOPED_TRACE ("p = " + juce::String (p));
            const auto image = k.paintAt (p);
            const float a = Knob::angleOf (p);

            // The pointer is 10 wide from 100 to 144 out; nothing else lies at that distance.
            for (float d : { 104.0f, 122.0f, 140.0f })
                EXPECT_TRUE (near (at (image, onCircle (k.centre, d, a)), pointer, 1));

            EXPECT_EQ (at (image, onCircle (k.centre, 90.0f, a)), black) << "inside the pointer's start";
            EXPECT_EQ (at (image, onCircle (k.centre, 160.0f, a)), black) << "beyond its end";
            EXPECT_EQ (at (image, onCircle (k.centre, 122.0f, a + degrees (20.0f))), black) << "beside it";
        }
    }

    TEST (SliderLAF, FollowsTheKnobsOwnRangeAndSkew)
    {
        // HOLD RATE: 1 to 16 Hz with a skew of 0.6; the arc ends where the proportion says.
        Knob k;
        k.knob.setNormalisableRange ({ 1.0, 16.0, 0.1, 0.6 });
        k.knob.setValue (8.0, juce::dontSendNotification);
        const double p = k.knob.valueToProportionOfLength (8.0);
        ASSERT_GT (p, 0.6);

        const auto image = paintOver (k.knob, black);
        EXPECT_TRUE (near (at (image, onCircle (k.centre, 122.0f, Knob::angleOf (p))), juce::Colour (0xffe6f0ffu), 1));
        EXPECT_EQ (at (image, onCircle (k.centre, 122.0f, Knob::angleOf (0.5))), black);
    }

    //==============================================================================
    /** A toggle painted by a ButtonLAF. */
    struct Toggle
    {
        Toggle (int style, int w, int h) : laf (style)
        {
            button.setLookAndFeel (&laf);
            button.setBounds (0, 0, w, h);
        }

        ~Toggle() { button.setLookAndFeel (nullptr); }

        juce::Image paint (bool on, juce::Colour background)
        {
            button.setToggleState (on, juce::dontSendNotification);
            return paintOver (button, background);
        }

        vorn::LAFs::ButtonLAF laf;
        vorn::MToggleButton button;
    };

    TEST (ButtonLAF, CaptionsByStyle)
    {
        EXPECT_EQ (vorn::LAFs::ButtonLAF (1).caption, "BYPASS");
        EXPECT_EQ (vorn::LAFs::ButtonLAF (4).caption, "MATCH");
        EXPECT_EQ (vorn::LAFs::ButtonLAF (2).caption, "");
        EXPECT_FALSE (vorn::LAFs::ButtonLAF (4).idle);
    }

    TEST (ButtonLAF, BypassGlowsPinkOnlyWhileOn)
    {
        // 430 x 148: the glow rectangle is (9.76, 9.76, 410.48, 128.48) with a 17.52 corner,
        // its pink edge 5.84 thick and its soft glow 17.52 thick.
        Toggle t (1, 430, 148);
        const auto fill = over (ground, vorn::palette().lightPink.withAlpha ((juce::uint8) 0x1a));
        const auto soft = vorn::palette().lightPink.withAlpha ((juce::uint8) 64);

        struct Probe { float x, y; juce::Colour on; const char* where; };
        const Probe probes[] = {
            { 215.0f, 9.5f, vorn::palette().lightPink, "on the top edge" },
            { 9.5f, 74.0f, vorn::palette().lightPink, "on the left edge" },
            { 215.0f, 74.0f, fill, "inside" },
            { 215.0f, 15.5f, over (fill, soft), "in the glow, inside" },
            { 215.0f, 3.5f, over (ground, soft), "in the glow, outside" },
        };

        const auto lit = t.paint (true, ground);
        const auto dark = t.paint (false, ground);

        for (const auto& p : probes)
        {
            EXPECT_TRUE (near (at (lit, p.x, p.y), p.on)) << p.where;
            EXPECT_EQ (at (dark, p.x, p.y), ground) << p.where << ": nothing while off";
        }
    }

    /** MATCH at 288 x 160: the outer face (20, 20, 248, 120) cut 24, the inner (29.6, 29.6, 228.8,
        100.8) cut 19.2; the caption 43.2 high. The light's sharp pass is 6 wide, the middle 14.4
        and the soft one 28.8, over an edge 679.8 long in 64 segments of 10.6. */
    struct MatchFace : Toggle
    {
        MatchFace() : Toggle (4, 288, 160) {}

        // Segment 2 runs along the top edge from x = 65.2 to 75.9.
        static constexpr float lightX = 70.0f;

        /** The light's colour at segment 2, laid over what lies beneath, with the three passes'
            alpha bytes. */
        static juce::Colour lightOver (juce::Colour beneath, double q, int a1, int a2, int a3, int segment = 2)
        {
            const auto c = vorn::cycleColour (segment / 64.0 - q);
            return over (over (over (beneath, c.withAlpha ((juce::uint8) a1)), c.withAlpha ((juce::uint8) a2)),
                         c.withAlpha ((juce::uint8) a3));
        }

        const juce::Colour outerFill { 0xff2b434cu };
        const juce::Colour innerFill { 0xff0d2630u };
    };

    TEST (ButtonLAF, MatchFaceAndCaptionColours)
    {
        FixedHiResClock clock (0.0);
        MatchFace m;
        const auto captionArea = juce::Rectangle<int> (90, 60, 108, 40);

        const auto on = m.paint (true, ground);
        const auto off = m.paint (false, ground);

        EXPECT_EQ (at (off, 10.0f, 80.0f), ground) << "outside the face";
        EXPECT_EQ (at (off, 24.5f, 80.0f), m.outerFill);
        EXPECT_EQ (at (off, 45.0f, 80.0f), m.innerFill);
        EXPECT_EQ (at (off, m.lightX, 21.5f), m.outerFill) << "no light while off";
        EXPECT_EQ (at (off, m.lightX, 18.5f), ground) << "no light while off";
        EXPECT_TRUE (near (brightestIn (off, captionArea), juce::Colour (0xffb4c2c8u), 1));

        EXPECT_EQ (at (on, 45.0f, 80.0f), m.innerFill) << "the light keeps to the edge";
        EXPECT_TRUE (near (brightestIn (on, captionArea), juce::Colour (0xffd6ecf2u), 1));

        // The caption is centred: equal margins around "MATCH" within a pixel or two.
        const auto cols = litColumns (off, { 50, 60, 188, 40 }, m.innerFill);
        ASSERT_GE (cols.first, 0);
        EXPECT_NEAR ((cols.first + cols.second + 1) / 2.0, 144.0, 2.0);
        EXPECT_GT (cols.first, 45) << "the probes above stay clear of the caption";
    }

    TEST (ButtonLAF, MatchLightFollowsTheClockUnlessIdle)
    {
        FixedHiResClock clock (0.0);
        MatchFace m;

        // t seconds give a brightness of clamp(sin(pi t) / 2 + 0.7, 0, 1) and a colour turn of t / 4;
        // the passes take 0.1, 0.2 and 1 of the brightness as alpha bytes.
        struct Case { double ms; bool idle; double q; int a1, a2, a3; const char* what; };
        const Case cases[] = {
            { 0.0, false, 0.0, 18, 36, 178, "t = 0: brightness 0.7" },
            { 500.0, false, 0.125, 26, 51, 255, "t = 0.5: full brightness" },
            { 1500.0, false, 0.375, 5, 10, 51, "t = 1.5: brightness 0.2" },
            { 2250.0, false, 0.5625, 26, 51, 255, "t = 2.25: clamped at 1" },
            { 1500.0, true, 0.0, 18, 36, 178, "idle: still at t = 0" },
            { 2250.0, true, 0.0, 18, 36, 178, "idle: still at t = 0" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            clock.set (c.ms);
            m.laf.idle = c.idle;
            const auto image = m.paint (true, ground);

            EXPECT_TRUE (near (at (image, m.lightX, 21.5f), MatchFace::lightOver (m.outerFill, c.q, c.a1, c.a2, c.a3), 4))
                << "inside the edge";
            EXPECT_TRUE (near (at (image, m.lightX, 18.5f), MatchFace::lightOver (ground, c.q, c.a1, c.a2, c.a3), 4))
                << "outside the edge";
        }
    }

    TEST (ButtonLAF, MatchLightCyclesAroundTheEdge)
    {
        // Idle, the light stands at phase 0 and brightness 0.7: segment j shows cycleColour (j / 64),
        // pink at the start of the top edge, then cyan, green and teal a quarter of the way round
        // each. Sampled 2 px outside the edge, where all three passes lie over the backdrop.
        FixedHiResClock clock (0.0);
        MatchFace m;
        m.laf.idle = true;
        const auto image = m.paint (true, ground);

        const auto path = vorn::chamferedRect ({ 20.0f, 20.0f, 248.0f, 120.0f }, 24.0f);
        const float step = path.getLength() / 64.0f;
        int checked = 0;

        for (int j = 0; j < 64; ++j)
        {
            // Only segments on a straight run of the edge: a chord across a corner leaves it.
            const auto a = path.getPointAlongPath ((float) j * step);
            const auto b = path.getPointAlongPath ((float) (j + 1) * step);
            const auto mid = path.getPointAlongPath (((float) j + 0.5f) * step);
            juce::Point<float> onChord;
            if (juce::Line<float> (a, b).getDistanceFromPoint (mid, onChord) > 0.01f)
                continue;

            const auto tangent = (b - a) / a.getDistanceFrom (b);
            const juce::Point<float> outward (tangent.y, -tangent.x);

            SCOPED_TRACE ("segment " + juce::String (j));
            EXPECT_TRUE (near (at (image, mid + outward * 2.0f), MatchFace::lightOver (ground, 0.0, 18, 36, 178, j), 4));
            ++checked;
        }

        EXPECT_GE (checked, 50);
    }

    TEST (ButtonLAF, OtherStylesDrawAsTheFramework)
    {
        Toggle t (2, 120, 30);
        t.button.setButtonText ("Other");
        const auto image = t.paint (true, ground);
        // The framework's tick box sits at the left; the face of MATCH would fill (3.75, 3.75...).
        EXPECT_NE (at (image, 12.0f, 15.0f), ground);
    }

    //==============================================================================
    TEST (ComboBoxLAF, FontAndTextPlacementFollowTheBox)
    {
        vorn::LAFs::ComboBoxLAF laf;
        vorn::MComboBox box ("ov_vorn_model_s");
        box.setLookAndFeel (&laf);
        box.addItemList ({ "Linear", "SP-1200" }, 1);
        box.setSelectedId (1, juce::dontSendNotification);

        struct Case { int w, h; juce::Rectangle<int> label; float fontHeight; };
        const Case cases[] = {
            { 317, 60, { 17, 0, 237, 60 }, 27.6f },
            { 158, 30, { 8, 0, 118, 30 }, 13.8f },
            { 634, 120, { 34, 0, 475, 120 }, 55.2f },
        };

        for (const auto& c : cases)
        {
            box.setBounds (0, 0, c.w, c.h);
            auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getBounds(), c.label) << c.w;
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), c.fontHeight);
            EXPECT_EQ (label->getFont().getTypefacePtr().get(), vorn::boldTypeface().get());
            EXPECT_EQ (laf.getComboBoxFont (box).getTypefacePtr().get(), vorn::boldTypeface().get());
        }

        EXPECT_EQ (laf.findColour (juce::ComboBox::textColourId), juce::Colour (0xffe6f0ffu));
        box.setLookAndFeel (nullptr);
    }

    TEST (ComboBoxLAF, OnlyTheTextIsDrawn)
    {
        vorn::LAFs::ComboBoxLAF laf;
        juce::Component parent;
        vorn::MComboBox box ("ov_vorn_model_s");
        parent.setBounds (0, 0, 317, 60);
        parent.addAndMakeVisible (box);
        box.setLookAndFeel (&laf);
        box.addItemList ({ "Linear", "SP-1200" }, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 317, 60);

        const auto image = paintOver (parent, ground);

        // No box, outline or arrow: nothing left of the text or in the arrow zone at the right
        // (where the framework draws its arrow, over the panel's own chevron).
        EXPECT_EQ (litColumns (image, { 0, 0, 17, 60 }, ground).first, -1);
        EXPECT_EQ (litColumns (image, { 254, 0, 63, 60 }, ground).first, -1);
        EXPECT_EQ (at (image, 0.5f, 0.5f), ground) << "no outline";

        const auto text = litColumns (image, { 17, 0, 237, 60 }, ground);
        EXPECT_GE (text.first, 17);
        EXPECT_LT (text.first, 24) << "left-aligned text";
        EXPECT_TRUE (near (brightestIn (image, { 17, 0, 237, 60 }), juce::Colour (0xffe6f0ffu), 1));

        box.setLookAndFeel (nullptr);
    }
}
