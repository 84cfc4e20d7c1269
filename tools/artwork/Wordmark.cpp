/*
 * Draws the panel's wordmark: a bold word turned into a path whose capital height is set by the
 * caller, cut by three horizontal slits, filled with a metal gradient, and lit with a thin
 * coloured line inside each slit, with a line of four coloured dashes and the maker's name below.
 * wordPath builds and normalises the outline, and paint places it in the area and layers shadow,
 * metal, lights and maker line in that order, each clip change kept inside its own saved graphics
 * state.
 */
#include "Wordmark.h"


#include "ui/Palette.h"

#include <array>
#include <cmath>

namespace vorn::artwork
{
    namespace
    {
        // The slits, as fractions of the capital height from the top: thin at first, then wider,
        // the way a level falls through fewer and fewer steps.
        struct Slit
        {
            float top, height;
        };

        // The three slits do not overlap: their bottoms fall at 0.59, 0.73 and 0.88 of the capital
        // height, so all of them lie in the lower half of the letters.
        constexpr std::array<Slit, 3> slits { { { 0.555f, 0.035f }, { 0.675f, 0.055f }, { 0.805f, 0.075f } } };
    }

    Wordmark::Wordmark (juce::Typeface::Ptr boldTypeface)
        : bold (std::move (boldTypeface))
    {
    }

    juce::Path Wordmark::wordPath (float capHeight) const
    {
        // The text is laid out at a fixed 200-unit height and scaled afterwards, so the tightened
        // kerning is the same at every requested size.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (bold).withHeight (200.0f).withExtraKerningFactor (-0.035f), "Vorn", 0.0f, 0.0f);
        juce::Path word;
        glyphs.createPath (word);

        // Measured on the capital alone: the round letters overshoot the baseline.
        juce::GlyphArrangement capital;
        capital.addLineOfText (juce::Font (bold).withHeight (200.0f), "V", 0.0f, 0.0f);
        juce::Path v;
        capital.createPath (v);
        const auto capBounds = v.getBounds();

        // Say the "V" outline is 140 units tall at the 200-unit font and capHeight is 70: scale is
        // 0.5, and the whole word shrinks by that factor.
        const auto scale = capHeight / capBounds.getHeight();
        // The translation runs before the scale, so the word's left edge ends at x 0 and the
        // capital's top at y 0, and the round letters may reach a little below capHeight.
        word.applyTransform (juce::AffineTransform::translation (-word.getBounds().getX(), -capBounds.getY()).scaled (scale));
        return word;
    }

    void Wordmark::paint (juce::Graphics& g, juce::Rectangle<float> area, float capHeight) const
    {
        auto word = wordPath (capHeight);
        word.applyTransform (juce::AffineTransform::translation (area.getX(), area.getY()));
        const auto wordBounds = word.getBounds();

        // The shadow is drawn from the whole path before any slit is cut, so it is not interrupted
        // by the slits.
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 10, { 0, 4 }).drawForPath (g, word);

        {
            juce::Graphics::ScopedSaveState state (g);
            for (const auto& slit : slits)
            {
                // With capHeight 100 and an integer top, the slits start 56, 68 and 81 pixels down
                // and are 4, 6 and 8 pixels tall; the minimum of 2 keeps a slit visible at small
                // sizes.
                const auto top = (int) std::round (area.getY() + slit.top * capHeight);
                const auto height = juce::jmax (2, (int) std::round (slit.height * capHeight));
                // Each excluded band is 4 pixels wider than the word on both sides, so rounding
                // the float bounds to int cannot leave a sliver of metal at either end.
                g.excludeClipRegion ({ (int) wordBounds.getX() - 4, top, (int) wordBounds.getWidth() + 8, height });
            }

            juce::ColourGradient metal (palette().metalTop, 0.0f, area.getY(),
                                        palette().metalBottom, 0.0f, area.getY() + capHeight, false);
            // The middle stop at 0.45 of the capital height sits between the top and bottom
            // colours of the metal gradient.
            metal.addColour (0.45, palette().metalMiddle);
            g.setGradientFill (metal);
            g.fillPath (word);
        }

        // A line of light inside each slit, only where the letters are.
        {
            juce::Graphics::ScopedSaveState state (g);
            // Clipping to the word keeps each light line to the letter shapes, even though the
            // slits have been cut out of the metal fill.
            g.reduceClipRegion (word);
            for (const auto& slit : slits)
            {
                const auto top = std::round (area.getY() + slit.top * capHeight);
                const auto height = juce::jmax (2.0f, std::round (slit.height * capHeight));
                // The light is 2 pixels tall and centred on the slit: for a 6-pixel slit at 68 it
                // spans 70 to 72.
                const juce::Rectangle<float> light (wordBounds.getX(), top + 0.5f * height - 1.0f, wordBounds.getWidth(), 2.0f);
                juce::ColourGradient across (palette().lightCyan.withAlpha (0.8f), light.getX(), 0.0f,
                                             palette().lightPink.withAlpha (0.8f), light.getRight(), 0.0f, false);
                g.setGradientFill (across);
                g.fillRect (light);
            }
        }

        // The maker, after a short bar in the four colours of the panel's lights.
        const auto makerTop = area.getY() + capHeight + 0.26f * capHeight;
        // With capHeight 100 the maker line starts 126 below the top and is 22 tall, and each dash
        // is 19 wide.
        const auto makerHeight = 0.22f * capHeight;
        const std::array<juce::Colour, 4> lights { palette().lightPink, palette().lightCyan, palette().lightGreen, palette().lightTeal };
        const auto dash = 0.19f * capHeight;
        // The 3.5-tall bar is centred on the middle of the maker line.
        const auto barY = std::round (makerTop + 0.5f * makerHeight - 1.5f);
        auto x = wordBounds.getX() + 2.0f;
        for (const auto& c : lights)
        {
            g.setColour (c.withAlpha (0.85f));
            g.fillRoundedRectangle ({ x, barY, dash, 3.5f }, 1.5f);
            // After the four dashes, x has moved 4 × (dash + 4) past its start: 92 when capHeight
            // is 100.
            x += dash + 4.0f;
        }

        g.setFont (juce::Font (bold).withHeight (makerHeight * 1.3f).withExtraKerningFactor (0.42f));
        g.setColour (palette().makerText);
        // The name begins 10 past the last dash and may use the rest of the area's width; text
        // that does not fit is not squashed, because the last argument is false.
        g.drawText ("ORVANE", juce::Rectangle<float> (x + 10.0f, makerTop, area.getRight() - x - 10.0f, makerHeight),
                    juce::Justification::centredLeft, false);
    }
}
