/*
 * Renders the control panel's background and the plate images as bitmaps, with every position
 * taken from the artwork layout and most colours from the editor's palette. paintBackground first
 * writes the brushed-metal grain pixel by pixel. Shading, recesses, the wordmark and the controls'
 * captions, wells and boxes are then drawn over it with a Graphics context. The grille comes last.
 * Each plate is a separate transparent image holding only its caption and selector box. Drawing is
 * handed to the drawing and wordmark members, which are both built from the one bold typeface.
 */
#include "ArtworkPainter.h"

#include "ui/Palette.h"

#include <cmath>
#include <vector>

namespace vorn::artwork
{
    namespace
    {
        /** Smooth noise along one row: random values on a lattice, eased between. */
        class RowNoise
        {
        public:
            RowNoise (juce::Random& random, int width, float nodeSpacing)
                : spacing (nodeSpacing)
            {
                // The two extra nodes keep values[i + 1] in range for every x below width; for
                // example, width 1920 at spacing 260 gives ceil(7.38) + 2 = 10 nodes, and x = 1919
                // reads nodes 7 and 8.
                const auto nodes = (int) std::ceil ((float) width / nodeSpacing) + 2;
                values.reserve ((size_t) nodes);
                for (int i = 0; i < nodes; ++i)
                    values.push_back (2.0f * random.nextFloat() - 1.0f);
            }

            // Expects x from 0 up to width. The cast truncates u to the node on the left, and the
            // value is eased towards the next node; for instance, spacing 37 and x = 50 give u ≈
            // 1.35.
            float at (int x) const
            {
                const auto u = (float) x / spacing;
                const auto i = (size_t) u;
                const auto f = u - (float) i;
                // Smoothstep has zero slope at each node, so the segments join without visible
                // kinks.
                const auto eased = f * f * (3.0f - 2.0f * f);
                return values[i] + (values[i + 1] - values[i]) * eased;
            }

        private:
            float spacing;
            std::vector<float> values;
        };

        // Returns a at t = 0 and b at t = 1.
        float lerp (float a, float b, float t) { return a + (b - a) * t; }
    }

    ArtworkPainter::ArtworkPainter (juce::Typeface::Ptr boldTypeface)
        : drawing (boldTypeface),
          wordmark (boldTypeface)
    {
    }

    void ArtworkPainter::paintPanelGrain (juce::Image& image)
    {
        // A fixed seed, so that the grain is the same whenever the artwork is made again.
        juce::Random random (0x566f726e);
        const auto w = image.getWidth();
        const auto h = image.getHeight();
        // Write-only access sets every pixel, so the cleared contents of the image are never read.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        const auto top = palette().panelTop;
        const auto bottom = palette().panelBottom;

        // The random stream is drawn in a fixed order: broad nodes, fine nodes, two values for
        // rowShade, then one value per pixel. Changing any size or count therefore changes all the
        // grain that follows it.
        for (int y = 0; y < h; ++y)
        {
            // Brushed along x: each row its own long streaks.
            const RowNoise broad (random, w, 260.0f);
            const RowNoise fine (random, w, 37.0f);
            // Two uniform values minus 1 give a triangular spread over −1 to 1, so most rows stay
            // near the mean shade.
            const auto rowShade = 0.9f * (random.nextFloat() + random.nextFloat() - 1.0f);
            const auto t = (float) y / (float) (h - 1);

            for (int x = 0; x < w; ++x)
            {
                // Light from above the middle of the panel, falling off to the sides.
                const auto dx = ((float) x - 0.5f * (float) w) / (0.75f * (float) w);
                // The light source sits 260 pixels above the top edge. At the centre of the top
                // row with h = 1000, dy is 0.26, lit is 0.74 and light is about 4.9.
                const auto dy = ((float) y + 260.0f) / (float) h;
                const auto lit = juce::jmax (0.0f, 1.0f - std::sqrt (dx * dx + dy * dy));
                const auto light = 9.0f * lit * lit;
                const auto streak = rowShade + 0.8f * broad.at (x) + 0.45f * fine.at (x);
                const auto shade = light + streak + random.nextFloat() - 0.5f;

                const auto channel = [&] (juce::uint8 a, juce::uint8 b, float bias)
                {
                    // The vertical gradient moves from the top colour to the bottom one. Shade is
                    // scaled per channel (0.92, 0.97, 1.0), so blue varies most. As an example, a
                    // = 30, b = 20, t = 0.5 and shade 2 give 25 + 1.84, which rounds to 27.
                    const auto v = lerp ((float) a, (float) b, t) + shade * bias;
                    return (juce::uint8) juce::jlimit (0, 255, (int) std::floor (v + 0.5f));
                };

                pixels.setPixelColour (x, y, juce::Colour (channel (top.getRed(), bottom.getRed(), 0.92f),
                                                           channel (top.getGreen(), bottom.getGreen(), 0.97f),
                                                           channel (top.getBlue(), bottom.getBlue(), 1.0f)));
            }
        }
    }

    void ArtworkPainter::paintGrille (juce::Graphics& g, juce::Rectangle<float> area) const
    {
        // Perforated like a vent: holes on a staggered grid, inside a rounded field.
        constexpr float pitch = 13.0f;
        constexpr float radius = 3.4f;
        const auto rowPitch = pitch * 0.866f;
        juce::Path field;
        field.addRoundedRectangle (area, 22.0f);

        // Rows are counted from the height and centred vertically; a height of 166 fits 14 rows at
        // about 11.26 apart.
        const auto rows = (int) (area.getHeight() / rowPitch);
        const auto top = area.getCentreY() - 0.5f * rowPitch * (float) (rows - 1);
        for (int row = 0; row < rows; ++row)
        {
            const auto y = top + (float) row * rowPitch;
            const auto shift = (row % 2 == 0) ? 0.0f : 0.5f * pitch;
            const auto columns = (int) ((area.getWidth() - shift) / pitch);
            const auto left = area.getCentreX() - 0.5f * pitch * (float) (columns - 1) + shift - 0.25f * pitch;

            for (int column = 0; column < columns; ++column)
            {
                const juce::Point<float> centre (left + (float) column * pitch, y);
                const auto hole = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
                // A hole is drawn only if all four corners of its bounding box lie in the rounded
                // field, so holes near the rounded corners are dropped.
                if (! field.contains (hole.getTopLeft()) || ! field.contains (hole.getBottomRight())
                    || ! field.contains (hole.getTopRight()) || ! field.contains (hole.getBottomLeft()))
                    continue;

                g.setColour (juce::Colours::white.withAlpha (0.075f));
                // The faint highlight is drawn one pixel lower first, then covered by the hole, so
                // only a lit lower lip remains.
                g.fillEllipse (hole.translated (0.0f, 1.0f));
                g.setGradientFill (juce::ColourGradient (palette().holeTop, 0.0f, hole.getY(),
                                                         palette().holeBottom, 0.0f, hole.getBottom(), false));
                g.fillEllipse (hole);
            }
        }
    }

    juce::Image ArtworkPainter::paintBackground() const
    {
        // The image is created cleared, although paintPanelGrain overwrites every pixel before
        // anything is drawn on it.
        juce::Image image (juce::Image::ARGB, layout::backgroundWidth, layout::backgroundHeight, true);
        paintPanelGrain (image);

        // The Graphics context is created only after the grain is written, so all later drawing
        // lands on top of it.
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto width = (float) layout::backgroundWidth;
        const auto height = (float) layout::backgroundHeight;

        // The strip above casts a little shade; the help bar below has its own line.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, 14.0f, false));
        g.fillRect (0.0f, 0.0f, width, 14.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, height - 24.0f,
                                                 juce::Colours::black.withAlpha (0.25f), 0.0f, height, false));
        g.fillRect (0.0f, height - 24.0f, width, 24.0f);

        // Two shallow recesses: the controls' row and the converter's row.
        drawing.drawZone (g, { 80.0f, 262.0f, 1840.0f, 404.0f });
        drawing.drawZone (g, { 80.0f, 684.0f, 1840.0f, 214.0f });

        // HOLD's controls on the left, the levels on the right.
        drawing.drawDivider (g, 949.5f, 290.0f, 640.0f);

        wordmark.paint (g, { 127.0f, 98.0f, 470.0f, 130.0f }, 84.0f);
        drawing.drawScopeWindow (g, layout::scope);
        drawing.drawBypassButton (g, layout::bypassButton);

        drawing.drawBoxCaption (g, "HOLD", layout::holdBox);
        drawing.drawSelectorBox (g, layout::holdBox);
        drawing.drawBoxCaption (g, "DIVISION", layout::divisionBox);
        drawing.drawSelectorBox (g, layout::divisionBox);

        for (const auto& knob : layout::knobs)
        {
            drawing.drawKnobCaption (g, knob.caption, layout::knobBounds (knob));
            drawing.drawKnobWell (g, layout::knobBounds (knob));
            // MIX passes false here, because the panel draws that value box itself.
            drawing.drawValueBox (g, layout::valueBox (knob), knob.valueBoxInArtwork);
        }

        drawing.drawBoxCaption (g, "MODEL", layout::modelBox);
        drawing.drawSelectorBox (g, layout::modelBox);

        paintGrille (g, { 1208.0f, 708.0f, 682.0f, 166.0f });
        return image;
    }

    juce::Image ArtworkPainter::paintPlate (const layout::Plate& plate) const
    {
        // Unlike the background, a plate has no grain: it stays transparent outside its caption
        // and box. plateBox is in the plate's own pixels.
        juce::Image image (juce::Image::ARGB, layout::plateWidth, layout::plateHeight, true);
        juce::Graphics g (image);
        drawing.drawBoxCaption (g, plate.caption, layout::plateBox());
        drawing.drawSelectorBox (g, layout::plateBox());
        return image;
    }
}
