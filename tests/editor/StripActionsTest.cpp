// The top strip's A/B and Copy buttons: what a switch and a copy do to the parameters, the slot
// labels and baselines, the bar's name and the help bar, how the faces look, and when the bank
// bar's moved-control dot shows.

#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/GestureCounter.h"
#include "support/ManualClock.h"
#include "ui/Palette.h"
#include "ui/PixelProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;

    struct StripFixture : ::testing::Test
    {
        TestSupport::ManualClock clock { 20000 };
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor = std::make_unique<PluginEditor> (processor);
        AbCompare& ab = processor.abCompare();

        float value (const juce::String& id) { return processor.getValueTreeState().getRawParameterValue (id)->load(); }

        void set (const juce::String& id, float plain)
        {
            PluginProcessor::setWithGesture (*processor.getValueTreeState().getParameter (id), plain);
        }

        /** An instance on which no preset was ever loaded: both slots empty, as constructed. */
        void forgetSlots()
        {
            ab.slots = {};
            ab.initialised = { false, false };
            ab.live = 0;
            ab.labels = { juce::String ("INIT"), juce::String ("INIT") };
            ab.baselines = {};
        }

        juce::String toast() { return editor->gui.toastProvider(); }
        bool dot() { return editor->bankBar->isModified(); }
        juce::String barName() { return editor->bankBar->getPresetName(); }
        void tick() { editor->timerCallback (PluginEditor::mainTimer); }
    };

    TEST_F (StripFixture, AnEmptySlotStartsAsACopyThenTheTwoAlternate)
    {
        forgetSlots();
        set (ParamIDs::input, -3.0f);
        editor->presetLoaded ("Pad");   // what the browser reports after a load
        ASSERT_EQ (barName(), "Pad");
        const float padInput = value (ParamIDs::input);

        GestureCounter gestures;
        processor.addListener (&gestures);

        // B has never been used: it starts from A, and no parameter moves.
        editor->abButton.onClick();
        EXPECT_EQ (ab.live, 1);
        EXPECT_EQ (toast(), "A/B - B started from A; change something, then compare.");
        EXPECT_EQ (barName(), "Pad") << "the bar keeps its name";
        EXPECT_EQ (ab.labels[1], "Pad");
        EXPECT_EQ (ab.baselines[1], editor->baseline);
        EXPECT_EQ (gestures.total(), 0);
        EXPECT_FALSE (dot());
        EXPECT_EQ (editor->copyFaceText(), "B->A");

        // A change on B lights the dot at the next tick.
        set (ParamIDs::input, 5.0f);
        set (ParamIDs::match, 1.0f);
        tick();
        EXPECT_TRUE (dot());
        gestures.clear();

        // Back on A: A's state returns, Match included, and the dot goes out.
        editor->abButton.onClick();
        EXPECT_EQ (ab.live, 0);
        EXPECT_EQ (toast(), "A/B - now on A: Pad.");
        EXPECT_FLOAT_EQ (value (ParamIDs::input), padInput);
        EXPECT_EQ (value (ParamIDs::match), 0.0f);
        EXPECT_EQ (gestures.begins.size(), 2u) << "Input and Match, each in a gesture of its own";
        EXPECT_FALSE (dot());
        EXPECT_EQ (editor->copyFaceText(), "A->B");

        // And to B again: B's change comes back and lights the dot against B's baseline.
        editor->abButton.onClick();
        EXPECT_EQ (toast(), "A/B - now on B: Pad.");
        EXPECT_FLOAT_EQ (value (ParamIDs::input), 5.0f);
        EXPECT_EQ (value (ParamIDs::match), 1.0f);
        EXPECT_TRUE (dot());

        processor.removeListener (&gestures);
    }

    TEST_F (StripFixture, EachSlotKeepsTheNameTheBarShowedForIt)
    {
        // Both slots hold the startup Default; B then shows another preset's name.
        ASSERT_TRUE (ab.initialised[0] && ab.initialised[1]);
        ASSERT_EQ (barName(), "Default");

        editor->switchAbSlot (1);
        EXPECT_EQ (toast(), "A/B - now on B: Default.");
        editor->bankBar->setPresetName ("Lead");

        editor->switchAbSlot (0);
        EXPECT_EQ (barName(), "Default");
        EXPECT_EQ (ab.labels[1], "Lead") << "the bar's name went into the slot left";

        editor->switchAbSlot (1);
        EXPECT_EQ (barName(), "Lead");
        EXPECT_EQ (toast(), "A/B - now on B: Lead.");

        // Switching to the live slot does nothing at all.
        clock.advance (5000);
        editor->switchAbSlot (1);
        EXPECT_TRUE (toast().isEmpty());
        EXPECT_EQ (ab.live, 1);
    }

    TEST_F (StripFixture, BypassStaysAsItIsAndTheBaselineFollowsIt)
    {
        ASSERT_EQ (value (ParamIDs::bypass), 0.0f);
        editor->switchAbSlot (1);
        set (ParamIDs::bypass, 1.0f);
        set (ParamIDs::input, 7.0f);

        editor->switchAbSlot (0);
        EXPECT_EQ (value (ParamIDs::bypass), 1.0f) << "a slot never carries Bypass";
        EXPECT_NE (value (ParamIDs::input), 7.0f);
        ASSERT_EQ (editor->baseline.count (ParamIDs::bypass), 1u);
        EXPECT_EQ (editor->baseline.at (ParamIDs::bypass), 1.0f) << "the baseline carries the live Bypass";
        EXPECT_EQ (ab.baselines[0].at (ParamIDs::bypass), 0.0f) << "the slot's own copy is left as stored";
        EXPECT_FALSE (dot());
        EXPECT_EQ (processor.getBaseline(), editor->baseline) << "the baseline reached the processor";
    }

    TEST_F (StripFixture, CopyOverwritesTheOtherSlotAndFlashesFor130ms)
    {
        editor->switchAbSlot (1);
        set (ParamIDs::input, 4.0f);
        editor->bankBar->setPresetName ("Lead");
        tick();
        ASSERT_TRUE (dot());

        GestureCounter gestures;
        processor.addListener (&gestures);

        const auto clicked = clock.now();
        editor->copyButton.onClick();
        EXPECT_EQ (toast(), "A/B - copied B over A; both slots now match.");
        EXPECT_EQ (ab.live, 1) << "the live slot stays";
        EXPECT_EQ (gestures.total(), 0) << "no parameter changes";
        EXPECT_EQ (ab.labels[0], "Lead");
        EXPECT_EQ (ab.baselines[0], ab.baselines[1]);
        EXPECT_EQ (ab.slots[0].params, processor.captureAbState().params) << "the live values as a slot keeps them";
        EXPECT_FLOAT_EQ (ab.slots[0].params.at (ParamIDs::input), 4.0f);
        EXPECT_EQ (editor->copyFaceText(), "B->A");

        // The flash, on the injected clock: lit for 130 ms, ended by the next tick after that.
        EXPECT_EQ (editor->copyFlashDeadline, clicked + 130u);
        clock.advance (129);
        tick();
        EXPECT_TRUE (editor->isCopyFlashing());
        EXPECT_NE (editor->copyFlashDeadline, 0u);
        clock.advance (1);
        EXPECT_FALSE (editor->isCopyFlashing());
        tick();
        EXPECT_EQ (editor->copyFlashDeadline, 0u);

        // Both slots match now: switching to A changes nothing, and A shows the copied name.
        editor->switchAbSlot (0);
        EXPECT_EQ (gestures.total(), 0);
        EXPECT_EQ (barName(), "Lead");
        EXPECT_EQ (toast(), "A/B - now on A: Lead.");
        EXPECT_TRUE (dot()) << "the copied baseline still sees the change";

        editor->copyAbSlot();
        EXPECT_EQ (toast(), "A/B - copied A over B; both slots now match.");
        processor.removeListener (&gestures);
    }

    TEST_F (StripFixture, TheMovedDotAsATable)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();

        struct Case
        {
            const char* what;
            juce::String id;          // the parameter moved, or empty
            float to;
            juce::String baselineId;  // an entry of the baseline replaced, or empty
            float baselineValue;
            bool moved;
        };

        const Case cases[] = {
            { "nothing moved", {}, 0, {}, 0, false },
            { "Input", ParamIDs::input, 3.0f, {}, 0, true },
            { "Model", ParamIDs::model, 2.0f, {}, 0, true },
            { "Division", ParamIDs::division, 5.0f, {}, 0, true },
            { "Match", ParamIDs::match, 1.0f, {}, 0, false },
            { "Transformers", ParamIDs::transformers, 0.0f, {}, 0, false },
            { "Bypass", ParamIDs::bypass, 1.0f, {}, 0, false },
            { "Division (old)", ParamIDs::divisionOld, 3.0f, {}, 0, false },
            { "NaN in the baseline", {}, 0, ParamIDs::output, nan, true },
            { "NaN for Match", {}, 0, ParamIDs::match, nan, false },
            { "an ID the tree does not know", {}, 0, "ov_vorn_nothing_s", 1.0f, false },
        };

        for (const auto& c : cases)
        {
            editor->presetLoaded ("Pad");
            ASSERT_FALSE (dot()) << c.what;
            const auto loaded = editor->baseline;

            if (c.id.isNotEmpty())
            {
                ASSERT_NE (value (c.id), c.to) << c.what;
                set (c.id, c.to);
            }
            if (c.baselineId.isNotEmpty())
                editor->baseline[c.baselineId] = c.baselineValue;

            tick();
            EXPECT_EQ (dot(), c.moved) << c.what;

            // Back to the loaded values for the next row.
            if (c.id.isNotEmpty())
                set (c.id, loaded.at (c.id));
        }

        // A NaN in the live value against a number counts as moved too.
        editor->presetLoaded ("Pad");
        processor.getValueTreeState().getRawParameterValue (ParamIDs::mix)->store (nan);
        tick();
        EXPECT_TRUE (dot());

        // With no baseline at all the dot keeps what it shows.
        editor->baseline.clear();
        tick();
        EXPECT_TRUE (dot());
    }

    //==============================================================================
    struct FacePixels : StripFixture
    {
        FacePixels() { editor->setSize (2000, 1080); }   // 128 x 52 and 96 x 52 buttons

        const vorn::Palette& colours = vorn::palette();

        /** The button's box and the inner rectangle m = 0.12 of the box's height inside it. */
        static juce::Rectangle<float> boxOf (const juce::Component& b)
        {
            const float d = (float) b.getHeight() / 21.0f;
            return { d, d, (float) b.getWidth() - 2 * d, (float) b.getHeight() - 2 * d };
        }

        static juce::Rectangle<float> halfOf (const juce::Component& b, int i)
        {
            const auto box = boxOf (b);
            const float m = 0.12f * box.getHeight();
            return { box.getX() + (float) i * box.getWidth() / 2 + m, box.getY() + m, box.getWidth() / 2 - 2 * m,
                     box.getHeight() - 2 * m };
        }

        static juce::Colour darkestIn (const juce::Image& image, juce::Rectangle<int> area)
        {
            juce::Colour best;
            int bestSum = 1000;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (const auto c = image.getPixelAt (x, y); c.getRed() + c.getGreen() + c.getBlue() < bestSum)
                    {
                        bestSum = c.getRed() + c.getGreen() + c.getBlue();
                        best = c;
                    }
            return best;
        }
    };

    TEST_F (FacePixels, TheLiveHalfIsLitAndTheOtherLetterDim)
    {
        auto& b = editor->abButton;
        ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (1678, 14, 128, 52));
        EXPECT_EQ (b.getButtonText(), "A/B") << "the name is the text, never drawn";
        EXPECT_EQ (editor->copyButton.getButtonText(), "Copy");
        EXPECT_FALSE (editor->copyButton.getWantsKeyboardFocus());

        for (int live : { 0, 1 })
        {
            editor->switchAbSlot (live);
            const auto image = PixelProbe::paintOver (b);
            const auto lit = halfOf (b, live), dim = halfOf (b, 1 - live);
            const auto what = std::string ("live ") + (live == 0 ? "A" : "B");

            // Off the letters: the live half's fill, the other half shows the box.
            EXPECT_TRUE (PixelProbe::near (PixelProbe::at (image, lit.getX() + 3, lit.getCentreY()), colours.accentBright)) << what;
            EXPECT_TRUE (PixelProbe::near (PixelProbe::at (image, lit.getRight() - 3, lit.getY() + 4), colours.accentBright)) << what;
            EXPECT_TRUE (PixelProbe::near (PixelProbe::at (image, dim.getX() + 3, dim.getCentreY()), colours.buttonFace)) << what;
            EXPECT_TRUE (PixelProbe::near (PixelProbe::at (image, boxOf (b).getX() + 2, boxOf (b).getCentreY()), colours.buttonFace)) << what;

            // The letters: dark on the accent, dim on the box.
            const auto letterArea = [] (juce::Rectangle<float> half) { return half.reduced (half.getWidth() / 4, half.getHeight() / 5).toNearestInt(); };
            EXPECT_TRUE (PixelProbe::near (darkestIn (image, letterArea (lit)), colours.textOnAccent, 8)) << what;
            EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (image, letterArea (dim)), colours.textInactive, 8)) << what;
        }

        // Held down (or hovered), the box is the hot face; the lit half stays lit.
        b.setState (juce::Button::buttonDown);
        const auto held = PixelProbe::paintOver (b);
        const auto box = boxOf (b);
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (held, box.getX() + 2, box.getCentreY()), colours.buttonFaceHot));
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (held, box.getCentreX(), box.getY() + 0.5f), colours.buttonOutline, 12));
        b.setState (juce::Button::buttonNormal);
    }

    TEST_F (FacePixels, TheCopyFlashLightsTheFaceUntilItsDeadline)
    {
        auto& b = editor->copyButton;
        ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (1818, 14, 96, 52));
        const auto box = boxOf (b);
        const float m = 0.12f * box.getHeight();
        const juce::Rectangle<float> face (box.getX() + m, box.getY() + m, box.getWidth() - 2 * m, box.getHeight() - 2 * m);
        const juce::Point<float> offText (face.getX() + 3, face.getCentreY());
        const auto textArea = face.reduced (face.getWidth() / 5, face.getHeight() / 5).toNearestInt();

        const auto resting = PixelProbe::paintOver (b);
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (resting, offText), colours.buttonFace));
        EXPECT_TRUE (PixelProbe::near (PixelProbe::brightestIn (resting, textArea), colours.glyph, 8)) << "the text in glyph";

        editor->copyAbSlot();
        const auto flashing = PixelProbe::paintOver (b);
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (flashing, offText), colours.accentBright));
        EXPECT_TRUE (PixelProbe::near (darkestIn (flashing, textArea), colours.textOnAccent, 8)) << "the text on the accent";
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (flashing, box.getX() + 2, box.getCentreY()), colours.buttonFace))
            << "the flash stays inside the face";

        clock.advance (130);
        const auto after = PixelProbe::paintOver (b);
        EXPECT_TRUE (PixelProbe::near (PixelProbe::at (after, offText), colours.buttonFace));
    }
}
