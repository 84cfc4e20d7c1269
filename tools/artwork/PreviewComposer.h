#pragma once

#include "ArtworkLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace vorn::artwork
{
    /** A picture of the panel as it will look, for checking the artwork by eye: the background
        and plates under stand-ins for the widgets, drawn the way the panel draws them, and the
        help bar below. Never part of the product. */
    class PreviewComposer
    {
    public:
        /** What the stand-ins show. */
        struct Scene
        {
            juce::String name;
            int model = 0;     // 0 Linear, 1 SP-1200, 2 M.93, 3 ZX Spectrum 128 (stereo)
            int holdMode = 2;  // 0 Off, 1 Free, 2 Sync
            bool bypass = false;
            bool match = false;
            float knobPositions[5] {};
            juce::String knobTexts[5];
            juce::String holdText, divisionText, modelText, firstPlateText, secondPlateText;
            float segmentArc = -1.0f;
            juce::String helpText;
        };

        static juce::Array<Scene> scenes();

        PreviewComposer (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold);

        /** The panel (its design units, help bar included) painted at scale pixels per unit. */
        juce::Image compose (const Scene& scene, const juce::Image& background,
                             const std::map<juce::String, juce::Image>& plates, float scale) const;

    private:
        void drawChevron (juce::Graphics& g, juce::Rectangle<int> box, bool accent) const;
        void drawBoxText (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, float alpha) const;
        void drawKnob (juce::Graphics& g, juce::Rectangle<int> bounds, float position) const;
        void drawSegmentArc (juce::Graphics& g, juce::Rectangle<int> bounds, float value) const;
        void drawValueText (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, float alpha) const;
        void drawMatch (juce::Graphics& g, juce::Rectangle<int> bounds, bool on) const;
        void drawBypassLight (juce::Graphics& g, juce::Rectangle<int> bounds) const;
        void drawScope (juce::Graphics& g, juce::Rectangle<int> bounds) const;
        void drawHelpBar (juce::Graphics& g, const juce::String& text) const;

        juce::Font font (float height, bool isBold) const;

        juce::Typeface::Ptr regular, bold;
    };
}
