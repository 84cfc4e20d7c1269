/*
 * Paints the panel's printed parts with JUCE paths, gradients and drop shadows, each method
 * building its shapes from the rectangle of the control that will later sit on top, so the artwork
 * follows the layout's numbers. Most sizes are either fixed design units or fractions of that
 * rectangle, as in the knob well, where every radius is a fraction of half the knob's shorter
 * side. The small helpers in the anonymous namespace (top-to-bottom gradients, points on a circle,
 * round paths, the turned-metal sheen) are shared by the methods. The only state is the bold
 * typeface, reached through boldFont by the captions and the BYPASS label. Wherever drawing is
 * clipped to a shape, the clip is wrapped in a ScopedSaveState, so the steps that follow draw
 * unclipped.
 */
#include "PanelDrawing.h"


#include "ui/Palette.h"

#include <cmath>

namespace vorn::artwork
{
    namespace
    {
        // Both points have x = 0, so only y matters: the colour at a row depends on where it falls
        // between area's top and bottom, and rows above or below take the end colours.
        juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
        {
            return { top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false };
        }

        // JUCE measures this angle clockwise from straight up, as startAngle and endAngle do, so
        // an angle of 0 gives (centre.x, centre.y - radius).
        juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
        {
            return centre.getPointOnCircumference (radius, angle);
        }

        juce::Path circle (juce::Point<float> centre, float radius)
        {
            juce::Path p;
            // The ellipse fills the square of side 2 * radius around centre; for example centre
            // (100, 100) and radius 40 give the square from 60,60 to 140,140.
            p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
            return p;
        }

        /** Light that falls on a turned metal surface: four soft lobes around the centre. */
        void drawTurnedSheen (juce::Graphics& g, juce::Point<float> centre, float radius, float strength)
        {
            // The disc is filled as 180 pie wedges of 2 degrees each, every wedge with its own
            // alpha.
            constexpr int wedges = 180;
            const auto step = juce::MathConstants<float>::twoPi / (float) wedges;

            for (int i = 0; i < wedges; ++i)
            {
                const auto a = (float) i * step;
                // cos (2a) has two periods per turn, so its absolute value peaks four times,
                // giving the four lobes; the 0.45 offset turns them off the axes. The fourth power
                // narrows each lobe: at a peak lobe is 1 and alpha equals strength, where |cos| is
                // 0.5 it is only 0.0625, and halfway between peaks it is 0.
                const auto lobe = std::pow (std::abs (std::cos (2.0f * a + 0.45f)), 4.0f);
                juce::Path wedge;
                wedge.startNewSubPath (centre);
                // Each wedge is widened by 0.02 radians on both sides, so neighbouring wedges
                // overlap and no gap is left along their shared edges.
                wedge.lineTo (polar (centre, radius, a - 0.02f));
                wedge.lineTo (polar (centre, radius, a + step + 0.02f));
                wedge.closeSubPath();
                g.setColour (juce::Colours::white.withAlpha (strength * lobe));
                g.fillPath (wedge);
            }
        }
    }

    // Keeps a reference-counted pointer to the typeface; boldFont builds every font from it.
    PanelDrawing::PanelDrawing (juce::Typeface::Ptr boldTypeface)
        : bold (std::move (boldTypeface))
    {
    }

    juce::Font PanelDrawing::boldFont (float height, float tracking) const
    {
        // The extra kerning factor is a share of the height added between letters: a caption at
        // height 24 with tracking 0.12 gets about 2.9 units more per letter.
        return juce::Font (bold).withHeight (height).withExtraKerningFactor (tracking);
    }

    void PanelDrawing::drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                    juce::Justification justification) const
    {
        // Every caption is 24-unit bold at 0.12 tracking. The shadow copy is drawn first, 1.5
        // units lower, so the caption colour lands on top of it; with the ellipsis flag false,
        // text wider than area is not shortened with dots.
        g.setFont (boldFont (24.0f, 0.12f));
        g.setColour (palette().captionShadow);
        g.drawText (text, area.translated (0.0f, 1.5f), justification, false);
        g.setColour (palette().printedCaption);
        g.drawText (text, area, justification, false);
    }

    void PanelDrawing::drawBoxCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box) const
    {
        // The box's text starts 5.5 % in, plus the label's own border.
        const auto left = (float) box.getX() + 0.055f * (float) box.getWidth() + 6.0f;
        // The caption band is 30 units high and ends 12 units above the box, reaching from the
        // text's start to the box's right edge. For example, a box at x 100 and 400 wide gives
        // left = 100 + 22 + 6 = 128 and a band 372 wide.
        drawCaption (g, text, { left, (float) box.getY() - 42.0f, (float) box.getRight() - left, 30.0f },
                     juce::Justification::centredLeft);
    }

    void PanelDrawing::drawKnobCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> knob) const
    {
        // As wide as the knob and centred on it; the band's bottom is 16 units above the knob's
        // top (46 less 30).
        drawCaption (g, text, { (float) knob.getX(), (float) knob.getY() - 46.0f, (float) knob.getWidth(), 30.0f },
                     juce::Justification::centred);
    }

    void PanelDrawing::drawZone (juce::Graphics& g, juce::Rectangle<float> area) const
    {
        constexpr float corner = 18.0f;
        juce::Path shape;
        shape.addRoundedRectangle (area, corner);

        // A 17 % black fill darkens the panel inside the rounded shape before the inner shadow and
        // the rim go over it.
        g.setColour (juce::Colours::black.withAlpha (0.17f));
        g.fillPath (shape);

        {
            juce::Graphics::ScopedSaveState state (g);
            // Clipped to the rounded shape, so the 22-unit shadow that fades down from the top
            // edge stays inside the curved corners.
            g.reduceClipRegion (shape);
            const auto top = area.withHeight (22.0f);
            g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.32f), juce::Colours::transparentBlack, top));
            g.fillRect (top);
        }

        juce::Path edge;
        // Inset by half a unit, so the 1-unit stroke centred on the path lies wholly inside area;
        // the corner shrinks by the same amount to stay concentric. Dark at the top and faint
        // white at the bottom.
        edge.addRoundedRectangle (area.reduced (0.5f), corner - 0.5f);
        g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.55f), juce::Colours::white.withAlpha (0.07f), area));
        g.strokePath (edge, juce::PathStrokeType (1.0f));
    }

    void PanelDrawing::drawDivider (juce::Graphics& g, float x, float top, float bottom) const
    {
        // Each line is a 1-unit rectangle whose alpha rises from 0 at top to full at 20 % of the
        // height, holds there to 80 % and falls back to 0 at bottom; for top 100 and bottom 600 it
        // is at full strength from y 200 to 500.
        const auto line = [&] (float left, juce::Colour colour)
        {
            juce::ColourGradient fade (colour.withAlpha (0.0f), 0.0f, top, colour.withAlpha (0.0f), 0.0f, bottom, false);
            fade.addColour (0.2, colour);
            fade.addColour (0.8, colour);
            g.setGradientFill (fade);
            g.fillRect (juce::Rectangle<float> (left, top, 1.0f, bottom - top));
        };
        // A dark line with a faint light one just right of it, which together give the engraved
        // look.
        line (x, juce::Colours::black.withAlpha (0.55f));
        line (x + 1.0f, juce::Colours::white.withAlpha (0.06f));
    }

    void PanelDrawing::drawSelectorBox (juce::Graphics& g, juce::Rectangle<int> box) const
    {
        constexpr float corner = 9.0f;
        const auto r = box.toFloat();

        juce::Path bevel;
        // The bevel is 2 units larger on every side, with its corner 2 larger too, so after the
        // box is filled over it only an even 2-unit ring stays, dark above and faintly light
        // below.
        bevel.addRoundedRectangle (r.expanded (2.0f), corner + 2.0f);
        g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.6f), juce::Colours::white.withAlpha (0.09f), r.expanded (2.0f)));
        g.fillPath (bevel);

        juce::Path shape;
        shape.addRoundedRectangle (r, corner);
        g.setGradientFill (vertical (palette().valueBoxFill, palette().boxFloor, r));
        g.fillPath (shape);

        {
            juce::Graphics::ScopedSaveState state (g);
            // The glow, the lip shade and the divider are clipped to the rounded box, so none of
            // them shows outside its corners.
            g.reduceClipRegion (shape);

            // Light rising from the lit edge, and the shade under the box's upper lip.
            const auto glow = r.withTop (r.getBottom() - 26.0f);
            g.setGradientFill (vertical (juce::Colours::transparentBlack, palette().lightCyan.withAlpha (0.11f), glow));
            g.fillRect (glow);

            const auto lip = r.withHeight (10.0f);
            g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.5f), juce::Colours::transparentBlack, lip));
            g.fillRect (lip);

            // A quiet divider in front of the chevron the panel draws.
            g.setColour (palette().valueBoxOutline.withAlpha (0.75f));
            // The divider sits 57 units in from the right edge and runs the box's height, less 14
            // units at each end.
            g.fillRect (juce::Rectangle<float> (r.getRight() - 57.0f, r.getY() + 14.0f, 1.0f, r.getHeight() - 28.0f));
        }

        // The lit lower edge: a thin line of light that fades out towards the corners.
        const auto lit = juce::Rectangle<float> (r.getX() + 8.0f, r.getBottom() - 2.6f, r.getWidth() - 16.0f, 1.8f);
        // A horizontal gradient along the lit line: transparent at both ends and 90 % cyan from 12
        // % to 88 % of its length.
        juce::ColourGradient across (palette().lightCyan.withAlpha (0.0f), lit.getX(), 0.0f,
                                     palette().lightCyan.withAlpha (0.0f), lit.getRight(), 0.0f, false);
        across.addColour (0.12, palette().lightCyan.withAlpha (0.9f));
        across.addColour (0.88, palette().lightCyan.withAlpha (0.9f));

        juce::Path litPath;
        litPath.addRectangle (lit);
        // The halo is drawn first, with a radius of 7 and no offset, so that the outline and the
        // line itself then go on top of its blur.
        juce::DropShadow (palette().lightCyan.withAlpha (0.55f), 7, {}).drawForPath (g, litPath);

        juce::Path outline;
        outline.addRoundedRectangle (r, corner);
        g.setColour (palette().valueBoxOutline);
        g.strokePath (outline, juce::PathStrokeType (1.0f));

        g.setGradientFill (across);
        g.fillRect (lit);
        g.setColour (palette().lightPale.withAlpha (0.35f));
        // A paler core, inset by a fifth of the line's width at each end and half a unit top and
        // bottom, leaving it 0.8 units high, brightens the middle of the line.
        g.fillRect (lit.reduced (lit.getWidth() * 0.2f, 0.5f));
    }

    void PanelDrawing::drawValueBox (juce::Graphics& g, juce::Rectangle<int> box, bool fill) const
    {
        const auto r = box.toFloat();
        // The corner scales with the height: a 40-unit-high box gets corners of 7.2 units.
        const auto corner = 0.18f * r.getHeight();

        juce::Path bevel;
        bevel.addRoundedRectangle (r.expanded (2.0f), corner + 2.0f);
        g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.6f), juce::Colours::white.withAlpha (0.09f), r.expanded (2.0f)));
        g.fillPath (bevel);

        // Without fill, the bevel's gradient also covers the inside of the box, for the box drawn
        // there later to cover.
        if (! fill)
            return;

        // Exactly what the panel draws for MIX, so that the five boxes are one family.
        g.setColour (palette().valueBoxFill);
        g.fillRoundedRectangle (r, corner);
        g.setColour (palette().valueBoxOutline);
        g.drawRoundedRectangle (r, corner, 1.0f);
    }

    void PanelDrawing::drawKnobWell (juce::Graphics& g, juce::Rectangle<int> knob) const
    {
        const auto bounds = knob.toFloat();
        const auto centre = bounds.getCentre();
        // Every radius is a fraction of half the shorter side, so a knob rectangle that is not
        // square still gives round shapes. For a 200 x 180 knob, half is 90, the well 89, the
        // groove 84.69, the cap 64.8 and the face 58.5.
        const auto half = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());
        const auto wellRadius = half - 1.0f;
        const auto grooveRadius = arcRadius * half;
        const auto capRadius = 0.72f * half; // the pointer reaches its edge
        const auto faceRadius = 0.65f * half;

        // The recess.
        const auto well = circle (centre, wellRadius);
        const auto wellArea = well.getBounds();
        g.setGradientFill (vertical (palette().wellTop, palette().wellBottom, wellArea));
        g.fillPath (well);
        g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.7f), juce::Colours::white.withAlpha (0.11f), wellArea));
        // A 1.5-unit rim just outside the well: dark along the top and lightly lit along the
        // bottom.
        g.strokePath (circle (centre, wellRadius + 0.5f), juce::PathStrokeType (1.5f));

        // The groove the value arc lights.
        juce::Path groove;
        // The groove follows the same radius and sweep as the value arc (arcRadius, startAngle to
        // endAngle), so the lit arc lies in it. Its width is 0.088 of half, 7.92 units when half
        // is 90, with rounded ends.
        groove.addCentredArc (centre.x, centre.y, grooveRadius, grooveRadius, 0.0f, startAngle, endAngle, true);
        const juce::PathStrokeType grooveStroke (0.088f * half, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (palette().groove);
        g.strokePath (groove, grooveStroke);
        g.setColour (palette().lightCyan.withAlpha (0.07f));
        // A thin faint cyan line along the middle of the groove.
        g.strokePath (groove, juce::PathStrokeType (0.016f * half, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        juce::Path grooveLip;
        // 0.044 of half is exactly half the groove's width, so this faint line runs along the
        // groove's outer edge.
        grooveLip.addCentredArc (centre.x, centre.y, grooveRadius + 0.044f * half, grooveRadius + 0.044f * half, 0.0f,
                                 startAngle, endAngle, true);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.strokePath (grooveLip, juce::PathStrokeType (1.0f));

        // The scale: eleven steps over the travel, with a short tick between each two.
        constexpr int steps = 20;
        // i runs from 0 to 20 inclusive, giving 21 ticks 13.5 degrees apart. The even ones are the
        // 11 major ticks, which include both ends of the sweep.
        for (int i = 0; i <= steps; ++i)
        {
            const auto angle = startAngle + (endAngle - startAngle) * (float) i / (float) steps;
            const bool major = i % 2 == 0;
            // The major ticks are longer and reach further out (0.752 to 0.824 of half, against
            // 0.76 to 0.8), all between the cap at 0.72 and the groove.
            const auto inner = (major ? 0.752f : 0.76f) * half;
            const auto outer = (major ? 0.824f : 0.8f) * half;
            juce::Path tick;
            tick.startNewSubPath (polar (centre, inner, angle));
            tick.lineTo (polar (centre, outer, angle));
            g.setColour (major ? palette().tickMajor : palette().tickMinor);
            g.strokePath (tick, juce::PathStrokeType (major ? 2.2f : 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The cap, raised out of the well.
        const auto cap = circle (centre, capRadius);
        const auto capArea = cap.getBounds();
        // The shadow goes down before the cap is filled over it, so only its spread beyond the cap
        // shows, mostly below it because of the 8-unit offset.
        juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 18, { 0, 8 }).drawForPath (g, cap);
        g.setGradientFill (vertical (palette().capTop, palette().capBottom, capArea));
        g.fillPath (cap);
        // The sheen is drawn on the cap, then the face covers its middle and gets a fainter sheen
        // of its own.
        drawTurnedSheen (g, centre, capRadius, 0.05f);

        // Its dished face.
        const auto face = circle (centre, faceRadius);
        const auto faceArea = face.getBounds();
        g.setGradientFill (vertical (palette().faceTop, palette().faceBottom, faceArea));
        g.fillPath (face);
        drawTurnedSheen (g, centre, faceRadius, 0.035f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.strokePath (face, juce::PathStrokeType (1.2f));

        // The rim's highlight is white at the top, fades to nothing halfway down and turns to
        // shade at the bottom; it is stroked just inside the cap's edge.
        juce::ColourGradient rim (juce::Colours::white.withAlpha (0.26f), 0.0f, capArea.getY(),
                                  juce::Colours::black.withAlpha (0.35f), 0.0f, capArea.getBottom(), false);
        rim.addColour (0.5, juce::Colours::transparentWhite);
        g.setGradientFill (rim);
        g.strokePath (circle (centre, capRadius - 0.6f), juce::PathStrokeType (1.2f));
    }

    void PanelDrawing::drawScopeWindow (juce::Graphics& g, juce::Rectangle<int> screen) const
    {
        const auto s = screen.toFloat();
        // The bezel reaches 14 units beyond the screen on every side.
        const auto bezel = s.expanded (14.0f);

        juce::Path bezelShape;
        bezelShape.addRoundedRectangle (bezel, 16.0f);
        juce::DropShadow (juce::Colours::black.withAlpha (0.65f), 16, { 0, 6 }).drawForPath (g, bezelShape);
        g.setGradientFill (vertical (palette().bezelTop, palette().bezelBottom, bezel));
        g.fillPath (bezelShape);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.strokePath (bezelShape, juce::PathStrokeType (1.0f));

        juce::Path bezelLight;
        // A highlight 1.5 units inside the bezel's edge, white at the top and gone by 35 % of its
        // height.
        bezelLight.addRoundedRectangle (bezel.reduced (1.5f), 14.5f);
        juce::ColourGradient light (juce::Colours::white.withAlpha (0.14f), 0.0f, bezel.getY(),
                                    juce::Colours::transparentWhite, 0.0f, bezel.getBottom(), false);
        light.addColour (0.35, juce::Colours::transparentWhite);
        g.setGradientFill (light);
        g.strokePath (bezelLight, juce::PathStrokeType (1.0f));

        // The glass, a little larger than the traces' area.
        const auto glass = s.expanded (3.0f);
        juce::Path glassShape;
        glassShape.addRoundedRectangle (glass, 7.0f);
        g.setGradientFill (vertical (palette().glassTop, palette().glassBottom, glass));
        g.fillPath (glassShape);

        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (glassShape);

            // A radial gradient, centred on the screen and reaching to its left edge, gives a
            // faint teal glow that fades out towards the sides.
            g.setGradientFill (juce::ColourGradient (palette().lightTeal.withAlpha (0.05f), s.getCentreX(), s.getCentreY(),
                                                     juce::Colours::transparentBlack, s.getX(), s.getCentreY(), true));
            g.fillRect (glass);

            // Graticule: ten divisions across, the centre line and the traces' outer limits.
            for (int i = 1; i < 10; ++i)
            {
                // Nine lines at tenths of the width. The x is rounded to a whole unit, so each
                // 1-unit line fills a single pixel column.
                const auto x = std::round (s.getX() + s.getWidth() * (float) i / 10.0f);
                g.setColour (palette().lightTeal.withAlpha (0.05f));
                g.fillRect (juce::Rectangle<float> (x, s.getY(), 1.0f, s.getHeight()));
            }

            const auto centreY = std::round (s.getCentreY());
            g.setColour (palette().lightTeal.withAlpha (0.1f));
            g.fillRect (juce::Rectangle<float> (s.getX(), centreY, s.getWidth(), 1.0f));
            // Small ticks at fiftieths along the centre line, 5 units tall and centred on it.
            // Wherever i is a multiple of 5, the tick would land on a tenth line (i 5 is 1/10), so
            // those are skipped.
            for (int i = 1; i < 50; ++i)
            {
                if (i % 5 == 0)
                    continue; // a division line crosses here already

                const auto x = std::round (s.getX() + s.getWidth() * (float) i / 50.0f);
                g.fillRect (juce::Rectangle<float> (x, centreY - 2.0f, 1.0f, 5.0f));
            }

            // Dotted lines at 16 % and 84 % of the height, made of 2-unit dashes every 7 units,
            // starting 3 units in.
            for (auto fraction : { 0.16f, 0.84f })
            {
                const auto y = std::round (s.getY() + s.getHeight() * fraction);
                g.setColour (palette().lightTeal.withAlpha (0.07f));
                for (auto x = s.getX() + 3.0f; x < s.getRight(); x += 7.0f)
                    g.fillRect (juce::Rectangle<float> (x, y, 2.0f, 1.0f));
            }

            // A faint white sheen over the top 45 % of the glass, then a 9-unit shadow under its
            // upper edge.
            const auto top = glass.withHeight (glass.getHeight() * 0.45f);
            g.setGradientFill (vertical (juce::Colours::white.withAlpha (0.035f), juce::Colours::transparentWhite, top));
            g.fillRect (top);

            const auto lip = glass.withHeight (9.0f);
            g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.7f), juce::Colours::transparentBlack, lip));
            g.fillRect (lip);
        }

        g.setColour (juce::Colours::black.withAlpha (0.85f));
        // Stroked after the save state is restored, so the outline is not clipped to the glass and
        // its full width shows.
        g.strokePath (glassShape, juce::PathStrokeType (1.5f));
    }

    void PanelDrawing::drawBypassButton (juce::Graphics& g, juce::Rectangle<int> bounds) const
    {
        const auto b = bounds.toFloat();
        // Height and width less a 1-unit border on each side, held at 0 or more so that tiny
        // bounds give no negative sizes.
        const auto o = juce::jmax (b.getHeight() - 2.0f, 0.0f);
        const auto p = juce::jmax (b.getWidth() - 2.0f, 0.0f);

        juce::Path outer;
        outer.addRoundedRectangle (b.reduced (0.5f), 12.0f);
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 12, { 0, 5 }).drawForPath (g, outer);
        g.setGradientFill (vertical (palette().matchBezel.brighter (0.2f), palette().matchBezel.darker (0.45f), b));
        g.fillPath (outer);
        g.setColour (palette().matchEdge);
        g.strokePath (outer, juce::PathStrokeType (1.0f));

        // The face is where the panel draws the light when BYPASS is on.
        const juce::Rectangle<float> face (b.getX() + 1.0f + 0.06f * o, b.getY() + 1.0f + 0.06f * o,
                                           juce::jmax (p - 0.12f * o, 0.0f), juce::jmax (0.88f * o, 0.0f));
        juce::Path faceShape;
        faceShape.addRoundedRectangle (face, 0.12f * o);
        // Darker at the top than at the bottom, so the face looks sunken into the lighter bezel.
        g.setGradientFill (vertical (palette().matchFace.darker (0.5f), palette().matchFace, face));
        g.fillPath (faceShape);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.strokePath (faceShape, juce::PathStrokeType (1.0f));

        // The label is 0.36 of the face's height, about 18.4 units for the face above, with a
        // shadow 1.5 units down, as the captions have.
        g.setFont (boldFont (0.36f * face.getHeight(), 0.08f));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawText ("BYPASS", face.translated (0.0f, 1.5f), juce::Justification::centred, false);
        g.setColour (palette().matchCaption);
        g.drawText ("BYPASS", face, juce::Justification::centred, false);
    }
}
