/*
 * Draws the panel's shared widget parts: light colours cycling with a phase, chamfered outlines,
 * selector chevrons, value text and boxes, scale letters and the help bar. Sizes scale either with
 * the box given or with the pixels-per-unit factors the caller passes in (sx and sy per design
 * unit, k per menu unit). Every colour comes from palette().
 */
#include "ui/WidgetDrawing.h"

#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/TextFitting.h"
#include "ui/Typefaces.h"

#include <cmath>

namespace vorn
{
    juce::Colour cycleColour (double phase)
    {
        const auto& p = palette();
        const juce::Colour cycle[] = { p.lightPink, p.lightCyan, p.lightGreen, p.lightTeal };

        // NaN or infinity would break the floor arithmetic below, so such a phase is drawn as
        // pink.
        if (! std::isfinite (phase))
            phase = 0.0;

        // u runs from 0 to 4 across one cycle. For example, phase 1.3 gives fraction 0.3, u 1.2
        // and whole 1, which is cyan blended 0.2 of the way to green; phase -0.25 gives fraction
        // 0.75, which is teal.
        const double u = (phase - std::floor (phase)) * 4.0;
        const double whole = std::floor (u);
        // Rounding can leave u at exactly 4 for a phase just below a whole number.
        const int i = ((int) whole) & 3;

        // The blend amount u - whole stays in [0, 1), and at i = 3 the next colour wraps back to
        // pink.
        return cycle[i].interpolatedWith (cycle[(i + 1) & 3], (float) (u - whole));
    }

    juce::Path chamferedRect (juce::Rectangle<float> r, float cut)
    {
        juce::Path p;
        // Eight points, two per corner, each set cut units from its corner along the edge.
        p.startNewSubPath (r.getX() + cut, r.getY());
        p.lineTo (r.getRight() - cut, r.getY());
        p.lineTo (r.getRight(), r.getY() + cut);
        p.lineTo (r.getRight(), r.getBottom() - cut);
        p.lineTo (r.getRight() - cut, r.getBottom());
        p.lineTo (r.getX() + cut, r.getBottom());
        p.lineTo (r.getX(), r.getBottom() - cut);
        p.lineTo (r.getX(), r.getY() + cut);
        p.closeSubPath();
        return p;
    }

    juce::uint8 clampedAlphaByte (float alpha)
    {
        // Written as "not greater than zero" so that NaN also gives 0.
        if (! (alpha > 0.0f))
            return 0;
        if (alpha >= 1.0f)
            return 255;
        // For example, dimmedAlpha 0.35 gives 255 × 0.35 = 89.25, which rounds to 89.
        return (juce::uint8) juce::roundToInt (255.0f * alpha);
    }

    void drawBoxChevron (juce::Graphics& g, juce::Rectangle<int> panelBox, float sx, float sy, bool accent)
    {
        const auto points = EditorLayout::chevron (panelBox);
        const auto toPixels = [sx, sy] (juce::Point<float> p) { return juce::Point<float> (p.x * sx, p.y * sy); };

        juce::Path chevron;
        chevron.startNewSubPath (toPixels (points[0]));
        chevron.lineTo (toPixels (points[1]));
        chevron.lineTo (toPixels (points[2]));

        // sx times the design width is the panel's width in pixels. An 800-pixel-wide panel gives
        // c = 1.76, and below about 455 pixels the one-pixel floor takes over.
        const float c = juce::jmax (2.2f * sx * (float) EditorLayout::width / 1000.0f, 1.0f);
        const auto stroke = [&] (juce::Colour colour, float width)
        {
            g.setColour (colour);
            g.strokePath (chevron, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };

        const auto& colours = palette();
        if (accent)
        {
            // The halo is drawn first, twice as wide and at low alpha, so the full-colour stroke
            // lies on top of it.
            stroke (colours.lightCyan.withAlpha ((juce::uint8) 0x33), 2.0f * c);
            stroke (colours.lightCyan, c);
        }
        else
        {
            stroke (colours.chevronQuiet, c);
        }
    }

    void drawValueText (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text, juce::uint8 alpha)
    {
        g.setFont (uiFont (0.48f * box.getHeight(), true));
        g.setColour (palette().valueText.withAlpha (alpha));
        g.drawText (text, box, juce::Justification::centred, true);
    }

    void drawValueBox (juce::Graphics& g, juce::Rectangle<float> box)
    {
        // The corner radius scales with the box: a 20-pixel-tall box gets 3.6-pixel corners.
        const float corner = 0.18f * box.getHeight();
        g.setColour (palette().valueBoxFill);
        g.fillRoundedRectangle (box, corner);
        g.setColour (palette().valueBoxOutline);
        g.drawRoundedRectangle (box, corner, 1.0f);
    }

    void drawScaleLetter (juce::Graphics& g, const juce::String& letter, juce::Rectangle<float> box)
    {
        g.setFont (uiFont (0.86f * box.getHeight(), false));
        g.setColour (palette().caption);
        g.drawText (letter, box, juce::Justification::centred, true);
    }

    juce::Rectangle<float> helpTextBox (juce::Rectangle<int> bar, int width, float k)
    {
        const auto b = bar.toFloat();
        // The inset as a fraction of menuUnit, times k, gives pixels. The same inset comes off
        // both sides, so the box is width minus twice that.
        const float inset = (float) EditorLayout::helpTextInset / (float) EditorLayout::menuUnit;
        // x is measured from the panel's left edge, not from bar's x, and the box width comes from
        // width, not from the bar. Top and height are fractions of the bar's height.
        return { inset * k, b.getY() + EditorLayout::helpTextTop * b.getHeight(), (float) width - 2.0f * inset * k,
                 EditorLayout::helpTextHeight * b.getHeight() };
    }

    void drawHelpBar (juce::Graphics& g, juce::Rectangle<int> bar, int width, float k, const juce::String& text,
                      juce::Colour colour, float fontHeight)
    {
        const auto& colours = palette();
        g.setColour (colours.helpBarFill);
        g.fillRect (bar);
        g.setColour (colours.stripLine);
        // Drawn after the fill so the line lies over the bar's top edge.
        g.fillRect (juce::Rectangle<float> ((float) bar.getX(), (float) bar.getY(), (float) bar.getWidth(), juce::jmax (k, 1.0f)));

        // drawTextWithEllipsis centres the fitted text vertically inside helpTextBox, so that
        // box's top and height fractions decide where the text sits in the bar.
        if (text.isNotEmpty())
            drawTextWithEllipsis (g, text, uiFont (k * fontHeight, true), helpTextBox (bar, width, k), colour,
                                  juce::Justification::topLeft);
    }
}
