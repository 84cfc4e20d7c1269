/*
 * Builds a five-pointed star from ten points that alternate between an outer and an inner radius.
 * The star is filled in place of a text button's label and coloured by the button's toggle state.
 */
#include "browser/GlyphFitLAF.h"

namespace vorn
{
    juce::Path GlyphFitLAF::starPath (juce::Rectangle<float> bounds)
    {
        const auto centre = bounds.getCentre();
        // The outer radius is 0.36 of the shorter side. For a 20 by 30 button, the tips lie 7.2
        // pixels from the centre and the inner corners lie 3.024 pixels from it.
        const auto outer = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.36f;
        const auto inner = outer * 0.42f;

        juce::Path star;
        for (int i = 0; i < 10; ++i)
        {
            // Each step is a tenth of a turn starting at minus half pi, so point 0 points straight
            // up (y grows downward) and the even points are the tips.
            const auto angle = ((float) i / 5.0f - 0.5f) * juce::MathConstants<float>::pi;
            const auto radius = (i % 2 == 0) ? outer : inner;
            const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

            if (i == 0)
                star.startNewSubPath (point);
            else
                star.lineTo (point);
        }

        star.closeSubPath();
        return star;
    }

    void GlyphFitLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                       : juce::TextButton::textColourOffId);
        g.setColour (colour);
        g.fillPath (starPath (button.getLocalBounds().toFloat()));
    }
}
