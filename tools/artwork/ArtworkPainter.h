#pragma once

#include "ArtworkLayout.h"
#include "PanelDrawing.h"
#include "Wordmark.h"

#include <juce_graphics/juce_graphics.h>

namespace vorn::artwork
{
    /** Paints the control panel's background and its four plates from the panel's layout. The
        same typeface gives the same pixels: the panel's grain comes from a fixed seed. */
    class ArtworkPainter
    {
    public:
        explicit ArtworkPainter (juce::Typeface::Ptr boldTypeface);

        /** The whole panel above the help bar: 2000 x 920 pixels. */
        juce::Image paintBackground() const;

        /** One plate, 350 x 116 pixels, transparent around its caption and box. */
        juce::Image paintPlate (const layout::Plate& plate) const;

    private:
        static void paintPanelGrain (juce::Image& image);
        void paintGrille (juce::Graphics& g, juce::Rectangle<float> area) const;

        PanelDrawing drawing;
        Wordmark wordmark;
    };
}
