/*
 * Draws toggle buttons in a style chosen by the int given at construction. The bypass style paints
 * a pink glow only while on. The match style paints a chamfered bezel with a caption and, while
 * on, an animated coloured light around its edge. Any other style falls back to LookAndFeel_V4.
 * The caption is fixed from the style at construction. The match light reads the clock on each
 * paint, so it moves only as often as the button is repainted.
 */
#include "ui/ButtonLAF.h"

#include "ui/HiResClock.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"
#include "ui/WidgetDrawing.h"

#include <array>
#include <cmath>

namespace vorn::LAFs
{
    namespace
    {
        juce::String captionFor (int style)
        {
            switch (style)
            {
                case ButtonLAF::bypassStyle: return "BYPASS";
                case ButtonLAF::matchStyle:  return "MATCH";
                default:                     return {};
            }
        }

        // Clamps a 0..1 opacity to a byte with rounding: 0.2 gives 51.
        juce::uint8 alphaByte (double a)
        {
            if (a <= 0.0)
                return 0;
            if (a >= 1.0)
                return 255;
            return (juce::uint8) juce::roundToInt (255.0 * a);
        }
    }

    ButtonLAF::ButtonLAF (int s)
        : style (s),
          caption (captionFor (s))
    {
    }

    void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        switch (style)
        {
            case bypassStyle: drawBypassGlow (g, button); break;
            case matchStyle:  drawMatchButton (g, button); break;
            default:
                juce::LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
                break;
        }
    }

    void ButtonLAF::drawBypassGlow (juce::Graphics& g, juce::Button& button)
    {
        // Off: the artwork already shows the caption and the box.
        if (! button.getToggleState())
            return;

        // Example for a button 26 pixels high: O = 24, corner k = 2.88, and the box is inset 2.44
        // from the top and left and is 21.12 high.
        const float O = juce::jmax ((float) button.getHeight() - 2.0f, 0.0f);
        const float P = juce::jmax ((float) button.getWidth() - 2.0f, 0.0f);
        const float k = 0.12f * O;
        const juce::Rectangle<float> r (1.0f + 0.06f * O, 1.0f + 0.06f * O,
                                        juce::jmax (P - 0.12f * O, 0.0f), juce::jmax (0.88f * O, 0.0f));

        const auto pink = palette().lightPink;
        // Three layers: a faint fill, a soft halo stroked k wide, and a crisp edge at least a
        // pixel wide.
        g.setColour (pink.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (r, k);
        g.setColour (pink.withAlpha (0.25f));
        g.drawRoundedRectangle (r, k, k);
        g.setColour (pink);
        g.drawRoundedRectangle (r, k, juce::jmax (0.04f * O, 1.0f));
    }

    void ButtonLAF::drawMatchButton (juce::Graphics& g, juce::Button& button)
    {
        const float w = (float) button.getWidth();
        const float h = (float) button.getHeight();
        const bool on = button.getToggleState();

        // The box leaves h / 8 above, at the left and at the right and spans 0.75 h, so at h = 32
        // it runs from 4 to 28 with the face inset by 1.92.
        const float e = 0.125f * h;
        const float d = juce::jmax (0.75f * h, 0.0f);
        const juce::Rectangle<float> outerBox (e, e, juce::jmax (w - 0.25f * h, 0.0f), d);
        const auto inset = 0.08f * d;
        const juce::Rectangle<float> innerBox (outerBox.getX() + inset, outerBox.getY() + inset,
                                               juce::jmax (outerBox.getWidth() - 2.0f * inset, 0.0f),
                                               juce::jmax (outerBox.getHeight() - 2.0f * inset, 0.0f));

        const auto outer = chamferedRect (outerBox, 0.2f * d);
        const auto inner = chamferedRect (innerBox, 0.16f * d);

        const auto& tones = palette();
        g.setColour (tones.matchBezel);
        g.fillPath (outer);
        g.setColour (tones.matchFace);
        g.fillPath (inner);
        g.setColour (tones.matchEdge);
        g.strokePath (outer, juce::PathStrokeType (1.0f));

        g.setColour (on ? tones.matchCaptionOn : tones.matchCaption);
        g.setFont (uiFont (0.36f * d, true));
        g.drawText (caption, outerBox, juce::Justification::centred, true);

        if (! on)
            return;

        // The light: a two-second swell of brightness between 0.2 and 1, and the colour cycle
        // turning once around the edge every four seconds. Standing still while idle.
        const double t = idle ? 0.0 : HiResClock::nowMs() / 1000.0;
        // sin swings 0.7 by ±0.5 over two seconds; the clamp cuts off the top, so brightness rests
        // at 1 for about 30% of each period. Idle gives t = 0 and a steady 0.7.
        const double brightness = juce::jlimit (0.0, 1.0, std::sin (juce::MathConstants<double>::twoPi * 0.5 * t) * 0.5 + 0.7);
        const double q = 0.25 * t;

        constexpr int segments = 64;
        // 65 points at equal distances along the outline, from its start to its end, give 64
        // segments.
        const float length = outer.getLength();
        std::array<juce::Point<float>, segments + 1> points;
        for (int j = 0; j <= segments; ++j)
            points[(size_t) j] = outer.getPointAlongPath ((float) j * length / (float) segments);

        struct Pass { float width; double alphaFactor; };
        // From wide and faint to thin and full: at brightness 1 the alphas are 26, 51 and 255.
        const Pass passes[] = { { 0.24f * d, 0.1 }, { 0.12f * d, 0.2 }, { juce::jmax (0.05f * d, 1.0f), 1.0 } };

        for (const auto& pass : passes)
        {
            const auto alpha = alphaByte (brightness * pass.alphaFactor);

            for (int j = 0; j < segments; ++j)
            {
                // Subtracting q shifts each segment's colour phase as time passes, so the colours
                // travel along the outline.
                g.setColour (cycleColour ((double) j / segments - q).withAlpha (alpha));
                g.drawLine ({ points[(size_t) j], points[(size_t) j + 1] }, pass.width);
            }
        }
    }
}
