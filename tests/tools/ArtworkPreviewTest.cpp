// The artwork tool's previews (tools/artwork/PreviewComposer) draw the panel's own widgets: each
// knob, with the segment arc over SEGMENT, looks in a preview as the live knob does at the same
// size, value and alpha. Pixels are sampled on the arcs and pointers, never compared whole.

#include "tools/artwork/PreviewComposer.h"

#include "core/ParameterRows.h"
#include "ui/EditorLayout.h"
#include "ui/MSegmentArc.h"
#include "ui/MSlider.h"
#include "ui/SliderLAF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
    using vorn::Param;
    using vorn::artwork::PreviewComposer;
    namespace layout = vorn::EditorLayout;

    const juce::Colour black (0xff000000u);

    /** What each scene shows on the knobs, left to right: its alpha (a knob out of use is
        dimmed). */
    struct SceneCase
    {
        const char* name;
        float alphas[5];
        bool arcShown;
    };

    const SceneCase sceneCases[] {
        { "linear-sync", { 0.35f, 1.0f, 1.0f, 1.0f, 1.0f }, true },  // HOLD RATE is out of use in Sync
        { "m93-hold-off", { 0.35f, 0.35f, 1.0f, 1.0f, 1.0f }, false },
        { "sp1200-free", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, false },
    };

    const Param knobParams[] { Param::holdRate, Param::holdSegment, Param::input, Param::mix, Param::output };

    /** Where the editor puts a child at a rectangle of its layout, on a panel of the given
        pixels: multiplied first, then truncated. */
    juce::Rectangle<int> placed (juce::Rectangle<int> editorArea, int width, int height)
    {
        const auto r = editorArea - layout::panel.getPosition();
        const auto w = (float) width, h = (float) height, units = (float) layout::panel.getHeight();
        return { (int) ((float) r.getX() * w / (float) layout::width), (int) ((float) r.getY() * h / units),
                 (int) ((float) r.getWidth() * w / (float) layout::width), (int) ((float) r.getHeight() * h / units) };
    }

    /** The live knobs, and the segment arc over SEGMENT, as the editor draws them, over black. */
    juce::Image liveKnobs (const PreviewComposer::Scene& scene, const SceneCase& c, int width, int height, float arc)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (black);

        vorn::LAFs::SliderLAF look;
        juce::OwnedArray<vorn::MSlider> knobs;
        for (size_t i = 0; i < 5; ++i)
        {
            const auto& row = vorn::ParameterRows::of (knobParams[i]);
            auto* knob = knobs.add (new vorn::MSlider (row.id));
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setLookAndFeel (&look);
            knob->setNormalisableRange ({ row.min, row.max, row.interval, row.skew });
            knob->setValue (scene.valueOf (knobParams[i]), juce::dontSendNotification);
            knob->setAlpha (c.alphas[i]);
            knob->setBounds (placed (layout::knobs[i], width, height));

            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (knob->getPosition());
            knob->paintEntireComponent (g, false);
        }

        vorn::MSegmentArc segmentArc (*knobs[layout::segmentKnob]);
        segmentArc.setBounds (knobs[layout::segmentKnob]->getBounds());
        segmentArc.setValue (arc);
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (segmentArc.getPosition());
            segmentArc.paintEntireComponent (g, false);
        }

        for (auto* knob : knobs)
            knob->setLookAndFeel (nullptr);
        return image;
    }

    /** A point at radius and angle (radians, 0 straight up, clockwise) around a centre. */
    juce::Point<int> at (juce::Point<float> centre, float radius, float angle)
    {
        return { juce::roundToInt (centre.x + radius * std::sin (angle)), juce::roundToInt (centre.y - radius * std::cos (angle)) };
    }

    int difference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }

    bool lit (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue() > 150; }
}

TEST (ArtworkPreview, KnobsAndTheSegmentArcLookAsTheLiveWidgetsAtTheSameSizeValueAndAlpha)
{
    const auto scenes = PreviewComposer::scenes();
    const juce::Image flat (juce::Image::RGB, layout::artwork.getWidth(), layout::artwork.getHeight(), true);
    const std::map<juce::String, juce::Image> noPlates;

    for (const auto& c : sceneCases)
        for (const float scale : { 1.0f, 0.5f })
        {
            const PreviewComposer::Scene* scene = nullptr;
            for (const auto& s : scenes)
                if (s.name == c.name)
                    scene = &s;
            ASSERT_NE (scene, nullptr) << c.name;

            const auto preview = PreviewComposer::compose (*scene, flat, noPlates, scale);
            const auto live = liveKnobs (*scene, c, preview.getWidth(), preview.getHeight(), c.arcShown ? scene->segmentArc : -1.0f);

            int litPoints = 0;
            // MIX is left out: its W and D sit inside its bounds, where its arc's glow reaches.
            for (const int k : { layout::holdRateKnob, layout::segmentKnob, layout::inputKnob, layout::outputKnob })
            {
                const auto bounds = placed (layout::knobs[(size_t) k], preview.getWidth(), preview.getHeight()).toFloat();
                const auto centre = bounds.getCentre();
                const auto m = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());

                // Around the value arc's track, the segment arc's, and across the pointer's reach.
                std::vector<juce::Point<int>> points;
                for (int degrees = -135; degrees <= 135; degrees += 9)
                {
                    const auto a = juce::degreesToRadians ((float) degrees);
                    for (const float radius : { 0.941f, 0.86f, 0.72f, 0.6f, 0.52f })
                        points.push_back (at (centre, radius * m, a));
                }

                for (const auto& p : points)
                {
                    const auto expected = live.getPixelAt (p.x, p.y);
                    const auto seen = preview.getPixelAt (p.x, p.y);
                    litPoints += lit (expected) ? 1 : 0;
                    EXPECT_LE (difference (expected, seen), 2)
                        << c.name << " at " << scale << ", knob " << k << ", (" << p.x << ", " << p.y << "): live "
                        << expected.toDisplayString (true) << ", preview " << seen.toDisplayString (true);
                }
            }

            // The samples reach the lit parts of every scene's knobs.
            EXPECT_GT (litPoints, 40) << c.name << " at " << scale;
        }
}
