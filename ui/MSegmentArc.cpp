/*
 * Strokes a green arc over the SEGMENT knob between the angle of the current value and the angle
 * of 90 %. The fraction goes through the knob's own range and proportion mapping, so the arc lines
 * up with the knob's scale. It is drawn three times, from wide and faint to narrow and solid.
 */
#include "ui/MSegmentArc.h"

#include "ui/Palette.h"

#include <cmath>

namespace vorn
{
    MSegmentArc::MSegmentArc (MSlider& k)
        : knob (k)
    {
        setInterceptsMouseClicks (false, false);
    }

    void MSegmentArc::setValue (float v)
    {
        // NaN never equals itself, so a NaN on either side forces a store and a repaint instead of
        // counting as unchanged.
        if (v != value || std::isnan (v) || std::isnan (value))
        {
            value = v;
            repaint();
        }
    }

    float MSegmentArc::angleFor (float fraction) const
    {
        // The fraction becomes a knob value in percent (0.9 gives 90), clamped to the knob's range
        // before it is mapped to a proportion of the travel.
        const double v = juce::jlimit (knob.getMinimum(), knob.getMaximum(), (double) fraction * 100.0);
        const double p = knob.valueToProportionOfLength (v);
        return (float) (p * 4.712389 - 2.3561945);
    }

    void MSegmentArc::paint (juce::Graphics& g)
    {
        if (! (value > 0.0f))
            return;

        const float w = (float) getWidth();
        const float h = (float) getHeight();
        const float m = juce::jmin (w, h) * 0.5f;
        const float t = juce::jmax (m * 0.035f, 1.2f);
        const float r = m * 0.86f;

        const float a1 = angleFor (value);
        const float a2 = angleFor (0.9f);

        juce::Path arc;
        // min and max order the two angles, because the value may lie on either side of 90 %.
        arc.addCentredArc (w * 0.5f, h * 0.5f, r, r, 0.0f, juce::jmin (a1, a2), juce::jmax (a1, a2), true);

        const auto green = palette().lightGreen;
        const auto stroke = [&] (juce::Colour colour, float width)
        {
            g.setColour (colour);
            g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };

        stroke (green.withAlpha ((juce::uint8) 0x24), 3.2f * t);
        stroke (green.withAlpha ((juce::uint8) 0x4c), 1.9f * t);
        stroke (green, t);
    }
}
