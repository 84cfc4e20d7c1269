#include "PreviewComposer.h"


#include "ui/MBitScope.h"
#include "ui/Palette.h"
#include "ui/WidgetDrawing.h"

#include <array>
#include <cmath>

namespace vorn::artwork
{
    namespace
    {
        constexpr float startAngle = -2.3561945f;
        constexpr float travel = 4.712389f;

        juce::PathStrokeType roundStroke (float width)
        {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        }
    }

    juce::Array<PreviewComposer::Scene> PreviewComposer::scenes()
    {
        Scene linear;
        linear.name = "linear-sync";
        linear.model = 0;
        linear.holdMode = 2;
        linear.match = true;
        linear.knobPositions[0] = 0.35f; linear.knobTexts[0] = "4.00 Hz";
        linear.knobPositions[1] = 0.62f; linear.knobTexts[1] = "62 %";
        linear.knobPositions[2] = 0.55f; linear.knobTexts[2] = "+3.0 dB";
        linear.knobPositions[3] = 1.0f;  linear.knobTexts[3] = "100 %";
        linear.knobPositions[4] = 0.42f; linear.knobTexts[4] = "-4.5 dB";
        linear.holdText = "Sync";
        linear.divisionText = "1/16";
        linear.modelText = "Linear";
        linear.firstPlateText = "8 bit";
        linear.secondPlateText = "11025 Hz";
        linear.segmentArc = 0.4f;
        linear.helpText = "SEGMENT: how much of each period is held. The green arc shows where the latest hits fell.";

        Scene m93;
        m93.name = "m93-hold-off";
        m93.model = 2;
        m93.holdMode = 0;
        m93.bypass = true;
        m93.knobPositions[0] = 0.5f;  m93.knobTexts[0] = "8.00 Hz";
        m93.knobPositions[1] = 0.5f;  m93.knobTexts[1] = "50 %";
        m93.knobPositions[2] = 0.5f;  m93.knobTexts[2] = "0.0 dB";
        m93.knobPositions[3] = 0.7f;  m93.knobTexts[3] = "70 %";
        m93.knobPositions[4] = 0.5f;  m93.knobTexts[4] = "0.0 dB";
        m93.holdText = "Off";
        m93.divisionText = "1/8";
        m93.modelText = "M.93";
        m93.firstPlateText = "x2";
        m93.helpText = "HELP OFF - click here to turn it on";

        Scene sp;
        sp.name = "sp1200-free";
        sp.model = 1;
        sp.holdMode = 1;
        sp.knobPositions[0] = 0.8f;  sp.knobTexts[0] = "22.0 Hz";
        sp.knobPositions[1] = 0.25f; sp.knobTexts[1] = "25 %";
        sp.knobPositions[2] = 0.0f;  sp.knobTexts[2] = "-24.0 dB";
        sp.knobPositions[3] = 0.35f; sp.knobTexts[3] = "35 %";
        sp.knobPositions[4] = 1.0f;  sp.knobTexts[4] = "+24.0 dB";
        sp.holdText = "Free";
        sp.divisionText = "1/4";
        sp.modelText = "SP-1200";
        sp.helpText = "MODEL: the converter the signal goes through.";
        return { linear, m93, sp };
    }

    PreviewComposer::PreviewComposer (juce::Typeface::Ptr regularTypeface, juce::Typeface::Ptr boldTypeface)
        : regular (std::move (regularTypeface)),
          bold (std::move (boldTypeface))
    {
    }

    juce::Font PreviewComposer::font (float height, bool isBold) const
    {
        return juce::Font (isBold ? bold : regular).withHeight (height);
    }

    juce::Image PreviewComposer::compose (const Scene& scene, const juce::Image& background,
                                          const std::map<juce::String, juce::Image>& plates, float scale) const
    {
        const auto panel = layout::inArtwork (EditorLayout::panel);
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) panel.getWidth() * scale),
                           juce::roundToInt ((float) panel.getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        g.setColour (palette().panelGround);
        g.fillRect (panel);
        g.drawImage (background, layout::inArtwork (EditorLayout::artwork).toFloat(), juce::RectanglePlacement::stretchToFit);

        const auto plate = [&] (const layout::Plate& p)
        {
            const auto found = plates.find (p.fileName);
            if (found != plates.end())
                g.drawImage (found->second, layout::plateArea (p).toFloat(), juce::RectanglePlacement::stretchToFit);
        };
        const auto& bits = layout::plates[0];
        const auto& rate = layout::plates[1];
        const auto& multiply = layout::plates[2];
        const auto& channels = layout::plates[3];

        const bool sync = scene.holdMode == 2;
        drawChevron (g, layout::holdBox, true);
        drawChevron (g, layout::divisionBox, sync);
        drawChevron (g, layout::modelBox, true);

        if (scene.model == 0)
        {
            plate (bits);
            plate (rate);
            drawChevron (g, layout::firstPlateBox, true);
            drawChevron (g, layout::secondPlateBox, true);
        }
        else if (scene.model == 2)
        {
            plate (multiply);
            drawChevron (g, layout::firstPlateBox, true);
        }
        else if (scene.model == 3)
        {
            plate (channels);
            drawChevron (g, layout::firstPlateBox, true);
        }

        const float knobAlpha[5] { scene.holdMode == 1 ? 1.0f : 0.35f, scene.holdMode != 0 ? 1.0f : 0.35f, 1.0f, 1.0f, 1.0f };

        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            const auto& knob = layout::knobs[i];
            if (! knob.valueBoxInArtwork)
            {
                const auto box = layout::valueBox (knob).toFloat();
                g.setColour (palette().valueBoxFill);
                g.fillRoundedRectangle (box, 0.18f * box.getHeight());
                g.setColour (palette().valueBoxOutline);
                g.drawRoundedRectangle (box, 0.18f * box.getHeight(), 1.0f / scale);
                g.setFont (font (0.86f * (float) layout::mixWetCaption.getHeight(), false));
                g.setColour (palette().caption);
                g.drawText ("W", layout::mixWetCaption.toFloat(), juce::Justification::centred, true);
                g.drawText ("D", layout::mixDryCaption.toFloat(), juce::Justification::centred, true);
            }
            drawValueText (g, layout::valueBox (knob), scene.knobTexts[i], knobAlpha[i]);
        }

        drawBoxText (g, layout::holdBox, scene.holdText, 1.0f);
        drawBoxText (g, layout::divisionBox, scene.divisionText, sync ? 1.0f : 0.35f);
        drawBoxText (g, layout::modelBox, scene.modelText, 1.0f);
        if (scene.firstPlateText.isNotEmpty())
            drawBoxText (g, layout::firstPlateBox, scene.firstPlateText, 1.0f);
        if (scene.secondPlateText.isNotEmpty())
            drawBoxText (g, layout::secondPlateBox, scene.secondPlateText, 1.0f);

        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            g.beginTransparencyLayer (knobAlpha[i]);
            drawKnob (g, layout::knobBounds (layout::knobs[i]), scene.knobPositions[i]);
            g.endTransparencyLayer();
        }

        if (sync && scene.segmentArc > 0.0f)
            drawSegmentArc (g, layout::knobBounds (layout::knobs[1]), scene.segmentArc);

        drawScope (g, layout::scope);
        if (scene.bypass)
            drawBypassLight (g, layout::bypassButton);
        drawMatch (g, layout::matchButton, scene.match);
        drawHelpBar (g, scene.helpText);
        return image;
    }

    void PreviewComposer::drawChevron (juce::Graphics& g, juce::Rectangle<int> box, bool accent) const
    {
        const auto points = EditorLayout::chevron (box);
        juce::Path v;
        v.startNewSubPath (points[0]);
        v.lineTo (points[1]);
        v.lineTo (points[2]);
        constexpr float c = 4.4f; // 2.2 pixels per 1000 of the panel's width
        const auto& colours = palette();
        if (accent)
        {
            g.setColour (colours.lightCyan.withAlpha ((juce::uint8) 0x33));
            g.strokePath (v, roundStroke (2.0f * c));
            g.setColour (colours.lightCyan);
            g.strokePath (v, roundStroke (c));
        }
        else
        {
            g.setColour (colours.chevronQuiet);
            g.strokePath (v, roundStroke (c));
        }
    }

    void PreviewComposer::drawBoxText (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, float alpha) const
    {
        const auto b = box.toFloat();
        const juce::Rectangle<float> label (b.getX() + 0.055f * b.getWidth(), b.getY(), 0.75f * b.getWidth(), b.getHeight());
        g.setFont (font (0.46f * b.getHeight(), true));
        g.setColour (palette().boxText.withMultipliedAlpha (alpha));
        g.drawText (text, label.reduced (10.0f, 2.0f), juce::Justification::centredLeft, true);
    }

    void PreviewComposer::drawKnob (juce::Graphics& g, juce::Rectangle<int> bounds, float p) const
    {
        const auto b = bounds.toFloat();
        const auto r = 0.5f * juce::jmin (b.getWidth(), b.getHeight());
        const auto centre = b.getCentre();
        const auto angle = p * travel + startAngle;

        if (p > 0.001f)
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, 0.941f * r, 0.941f * r, 0.0f,
                               juce::jmin (angle, startAngle), juce::jmax (angle, startAngle), true);
            const auto u = juce::jmax (0.063f * r, 1.5f);
            g.setColour (palette().lightCyan.withAlpha ((juce::uint8) 0x1f));
            g.strokePath (arc, roundStroke (3.4f * u));
            g.setColour (palette().lightCyan.withAlpha ((juce::uint8) 0x47));
            g.strokePath (arc, roundStroke (2.0f * u));
            g.setColour (palette().lightCyan);
            g.strokePath (arc, roundStroke (u));
            g.setColour (palette().lightPale.withAlpha ((juce::uint8) 0xb2));
            g.strokePath (arc, roundStroke (0.35f * u));
        }

        const auto v = juce::jmax (0.05f * r, 1.5f);
        juce::Path pointer;
        pointer.addRoundedRectangle (-0.5f * v, -0.72f * r, v, 0.22f * r, 0.5f * v, 0.5f * v);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
        g.setColour (palette().knobPointerGlow);
        g.strokePath (pointer, juce::PathStrokeType (0.9f * v));
        g.setColour (palette().knobPointer);
        g.fillPath (pointer);
    }

    void PreviewComposer::drawSegmentArc (juce::Graphics& g, juce::Rectangle<int> bounds, float value) const
    {
        const auto b = bounds.toFloat();
        const auto m = 0.5f * juce::jmin (b.getWidth(), b.getHeight());
        const auto t = juce::jmax (m * 0.035f, 1.2f);
        const auto r = m * 0.86f;
        const auto a1 = value * travel + startAngle;
        const auto a2 = 0.9f * travel + startAngle;
        juce::Path arc;
        arc.addCentredArc (b.getCentreX(), b.getCentreY(), r, r, 0.0f, juce::jmin (a1, a2), juce::jmax (a1, a2), true);
        g.setColour (palette().lightGreen.withAlpha ((juce::uint8) 0x24));
        g.strokePath (arc, roundStroke (3.2f * t));
        g.setColour (palette().lightGreen.withAlpha ((juce::uint8) 0x4c));
        g.strokePath (arc, roundStroke (1.9f * t));
        g.setColour (palette().lightGreen);
        g.strokePath (arc, roundStroke (t));
    }

    void PreviewComposer::drawValueText (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, float alpha) const
    {
        g.setFont (font (0.48f * (float) box.getHeight(), true));
        g.setColour (palette().valueText.withAlpha (alpha));
        g.drawText (text, box.toFloat(), juce::Justification::centred, true);
    }

    void PreviewComposer::drawMatch (juce::Graphics& g, juce::Rectangle<int> bounds, bool on) const
    {
        const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));

        const auto e = 0.125f * h;
        const auto d = juce::jmax (0.75f * h, 0.0f);
        const juce::Rectangle<float> outerBox (e, e, juce::jmax (w - 0.25f * h, 0.0f), d);
        const auto outer = chamferedRect (outerBox, 0.2f * d);
        const auto innerBox = outerBox.reduced (0.08f * d);
        const auto inner = chamferedRect (innerBox, 0.16f * d);
        g.setColour (palette().matchBezel);
        g.fillPath (outer);
        g.setColour (palette().matchFace);
        g.fillPath (inner);
        g.setColour (palette().matchEdge);
        g.strokePath (outer, juce::PathStrokeType (1.0f));
        g.setFont (font (0.36f * d, true));
        g.setColour (on ? palette().matchCaptionOn : palette().matchCaption);
        g.drawText ("MATCH", outerBox, juce::Justification::centred, true);

        if (! on)
            return;

        const auto brightness = 0.7f; // audio stopped: the light stands still
        const auto length = outer.getLength();
        const std::array<std::pair<float, float>, 3> passes { { { 0.24f * d, 0.1f }, { 0.12f * d, 0.2f }, { juce::jmax (0.05f * d, 1.0f), 1.0f } } };
        for (const auto& [width, factor] : passes)
            for (int j = 0; j < 64; ++j)
            {
                const auto a = outer.getPointAlongPath ((float) j * length / 64.0f);
                const auto b = outer.getPointAlongPath ((float) (j + 1) * length / 64.0f);
                g.setColour (cycleColour (j / 64.0).withAlpha (juce::jlimit (0.0f, 1.0f, brightness * factor)));
                g.drawLine ({ a, b }, width);
            }
    }

    void PreviewComposer::drawBypassLight (juce::Graphics& g, juce::Rectangle<int> bounds) const
    {
        const auto b = bounds.toFloat();
        const auto o = juce::jmax (b.getHeight() - 2.0f, 0.0f);
        const auto p = juce::jmax (b.getWidth() - 2.0f, 0.0f);
        const juce::Rectangle<float> r (b.getX() + 1.0f + 0.06f * o, b.getY() + 1.0f + 0.06f * o,
                                        juce::jmax (p - 0.12f * o, 0.0f), juce::jmax (0.88f * o, 0.0f));
        const auto k = 0.12f * o;
        g.setColour (palette().lightPink.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (r, k);
        g.setColour (palette().lightPink.withAlpha (0.25f));
        g.drawRoundedRectangle (r, k, k);
        g.setColour (palette().lightPink);
        g.drawRoundedRectangle (r, k, juce::jmax (0.04f * o, 1.0f));
    }

    void PreviewComposer::drawScope (juce::Graphics& g, juce::Rectangle<int> bounds) const
    {
        // The panel's own scope, fed three periods of a tone and its held, quantised copy.
        MBitScope scope;
        scope.setSize (bounds.getWidth(), bounds.getHeight());
        constexpr int shown = 256;
        const int first = MBitScope::traceLength - shown;
        for (int n = 0; n < MBitScope::traceLength; ++n)
        {
            const int k = n - first;
            const auto phase = juce::MathConstants<float>::twoPi * 3.0f * (float) k / (float) shown;
            const auto held = 0.7f * std::sin (juce::MathConstants<float>::twoPi * 3.0f * (float) (k - (k & 7)) / (float) shown);
            scope.inTrace.set (n, 0.7f * std::sin (phase) + 0.1f * std::sin (3.1f * phase));
            scope.outTrace.set (n, std::round (held * 4.0f) / 4.0f);
        }
        scope.inDb = -6.2f;
        scope.outDb = -7.9f;
        scope.hasData = true;

        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
        scope.paint (g);
    }

    void PreviewComposer::drawHelpBar (juce::Graphics& g, const juce::String& text) const
    {
        const auto& colours = palette();
        const auto bar = layout::inArtwork (EditorLayout::helpBar);
        g.setColour (colours.helpBarFill);
        g.fillRect (bar);
        g.setColour (colours.stripLine);
        g.fillRect (bar.withHeight (EditorLayout::menuUnit));
        const bool off = text.startsWith ("HELP OFF");
        g.setFont (font (26.0f, true));
        g.setColour (off ? colours.helpOffText : colours.helpText);
        const auto height = (float) bar.getHeight();
        const juce::Rectangle<int> box (EditorLayout::helpTextInset, bar.getY() + (int) (EditorLayout::helpTextTop * height),
                                        bar.getWidth() - 2 * EditorLayout::helpTextInset, (int) (EditorLayout::helpTextHeight * height));
        g.drawFittedText (text, box, juce::Justification::topLeft, 2);
    }
}
