/*
 * Paints button faces in one of two styles chosen at construction. The filled face darkens when
 * pressed and brightens when hovered. The outline face gets a translucent fill on hover and a full
 * fill when pressed. The LookAndFeel override reads both colours from the button's colour ids and
 * hands them to the static painter, which other code can call with its own bounds.
 */
#include "browser/EdgeButtonLAF.h"

#include <optional>

namespace vorn
{
    EdgeButtonLAF::EdgeButtonLAF() : filled (true) {}

    EdgeButtonLAF::EdgeButtonLAF (bool isFilled) : filled (isFilled) {}

    void EdgeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
    {
        // The backgroundColour argument goes unused; the face colour comes from buttonColourId
        // instead.
        drawEdgeButton (g, button.getLocalBounds(), button.findColour (juce::TextButton::buttonColourId),
                        button.findColour (juce::TextButton::textColourOffId), filled, highlighted, down,
                        button.hasKeyboardFocus (false));
    }

    void EdgeButtonLAF::drawEdgeButton (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour,
                                        juce::Colour textColour, bool filled, bool highlighted, bool down, bool focused)
    {
        // The half-pixel offset, with the width and height each reduced by one, puts a 1-pixel
        // edge on pixel centres. The jmax keeps empty bounds from giving negative sizes.
        const juce::Rectangle<float> box ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                          (float) juce::jmax (bounds.getWidth() - 1, 0),
                                          (float) juce::jmax (bounds.getHeight() - 1, 0));

        std::optional<juce::Colour> fill;
        if (filled)
            fill = down ? colour.darker (0.25f) : highlighted ? colour.brighter (0.12f) : colour;
        else if (down)
            fill = colour;
        else if (highlighted)
            fill = colour.withAlpha ((juce::uint8) 0x40);

        if (fill.has_value())
        {
            g.setColour (*fill);
            g.fillRoundedRectangle (box, 3.0f);
        }

        g.setColour (colour);
        g.drawRoundedRectangle (box, 3.0f, down ? 1.6f : 1.2f);

        if (focused)
        {
            // The focus ring is inset by an eighth of the box height, at least 2 pixels. A
            // 24-pixel-high box is inset by 3 and stroked 1.5 pixels wide.
            const auto ring = box.reduced (juce::jmax (2.0f, box.getHeight() / 8.0f));
            g.setColour (textColour);
            g.drawRoundedRectangle (ring, 2.0f, juce::jmax (1.0f, box.getHeight() / 16.0f));
        }
    }
}
