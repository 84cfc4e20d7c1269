/*
 * Draws the editor's strip buttons: paintBox fills and outlines an inset rounded box, and
 * paintButton passes that box to the optional drawFace.
 */
#include "editor/PluginEditor.h"

#include "ui/Palette.h"

namespace vorn
{
    juce::Rectangle<float> PluginEditor::StripButton::paintBox (juce::Graphics& g, juce::Rectangle<int> bounds, bool hot)
    {
        const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
        // One unit per 21st of the height, so a 21-pixel button gets a 1-pixel inset and outline
        // and a 3-pixel corner.
        const float d = h / 21.0f;
        // jmax keeps the box from going negative on tiny bounds.
        const juce::Rectangle<float> box (d, d, juce::jmax (w - 2.0f * d, 0.0f), juce::jmax (h - 2.0f * d, 0.0f));
        const auto& colours = palette();

        g.setColour (hot ? colours.buttonFaceHot : colours.buttonFace);
        g.fillRoundedRectangle (box, 3.0f * d);
        g.setColour (colours.buttonOutline);
        g.drawRoundedRectangle (box, 3.0f * d, d);
        return box;
    }

    void PluginEditor::StripButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto box = paintBox (g, getLocalBounds(), highlighted || down);

        // An empty drawFace leaves the plain box.
        if (drawFace)
            drawFace (g, box);
    }
}
