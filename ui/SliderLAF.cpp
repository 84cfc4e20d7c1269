/*
 * Draws each rotary knob as a layered cyan arc from the fixed minimum angle to the value, then a
 * short rounded pointer bar rotated to the same angle. sliderPos, a 0 to 1 proportion, is the only
 * framework argument it uses. The constructor gives the framework's text box no outline and no
 * fill.
 */
#include "ui/SliderLAF.h"

#include "ui/Palette.h"

namespace vorn::LAFs
{
    namespace
    {
        constexpr float minimumAngle = -2.3561945f;
    }

    SliderLAF::SliderLAF()
    {
        const auto& tones = palette();
        setColour (juce::Slider::textBoxTextColourId, tones.knobValueText);
        setColour (juce::Slider::textBoxOutlineColourId, tones.clear);
        setColour (juce::Slider::textBoxBackgroundColourId, tones.clear);
    }

    void SliderLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider&)
    {
        const float r = (float) juce::jmin (width, height) * 0.5f;
        const float cx = (float) x + (float) width * 0.5f;
        const float cy = (float) y + (float) height * 0.5f;
        // A sliderPos of 0.5 gives 2.356 - 2.356 = 0 rad, straight up. A sliderPos of 1 gives +135
        // degrees.
        const float angle = sliderPos * 4.712389f + minimumAngle;
        const auto& tones = palette();

        // Below this, the arc would have almost no length, so only the pointer is drawn.
        if (sliderPos > 0.001f)
        {
            juce::Path arc;
            arc.addCentredArc (cx, cy, 0.941f * r, 0.941f * r, 0.0f,
                               juce::jmin (angle, minimumAngle), juce::jmax (angle, minimumAngle), true);

            // Stroke widths scale with the radius but never fall under 1.5, so a small knob keeps
            // a visible arc.
            const float u = juce::jmax (0.063f * r, 1.5f);
            const auto stroke = [&] (juce::Colour colour, float strokeWidth)
            {
                g.setColour (colour);
                g.strokePath (arc, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
            };

            stroke (tones.lightCyan.withAlpha ((juce::uint8) 0x1f), 3.4f * u);
            stroke (tones.lightCyan.withAlpha ((juce::uint8) 0x47), 2.0f * u);
            stroke (tones.lightCyan, u);
            stroke (tones.lightPale.withAlpha ((juce::uint8) 0xb2), 0.35f * u);
        }

        const float v = juce::jmax (0.05f * r, 1.5f);
        juce::Path pointer;
        // The bar is built pointing up, from 0.72 r to 0.50 r above the origin, then rotated about
        // the origin and moved to the knob's centre.
        pointer.addRoundedRectangle (-v * 0.5f, -0.72f * r, v, 0.22f * r, v * 0.5f, v * 0.5f);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

        g.setColour (tones.knobPointerGlow);
        g.strokePath (pointer, juce::PathStrokeType (0.9f * v));
        g.setColour (tones.knobPointer);
        g.fillPath (pointer);
    }
}
