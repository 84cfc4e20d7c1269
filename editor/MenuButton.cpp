/*
 * Paints the strip's menu button: the shared strip box, lit while hovered or pressed, with three
 * rounded bars in the glyph colour stacked at its centre.
 */
#include "editor/PluginEditor.h"

#include "ui/Palette.h"

namespace vorn
{
    void PluginEditor::MenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        StripButton::paintBox (g, getLocalBounds(), highlighted || down);

        // Three bars measured on the whole button, not the box.
        const float w = (float) getWidth(), h = (float) getHeight();
        // Each bar is half the button's width and 9% of its height, with corners 40% of a bar's
        // height; a 40 x 30 button gets 20 x 2.7 px bars.
        const float barW = 0.5f * w, barH = 0.09f * h;
        g.setColour (palette().glyph);
        for (const float centre : { 0.32f, 0.5f, 0.68f })
            g.fillRoundedRectangle ({ (w - barW) / 2.0f, centre * h - barH / 2.0f, barW, barH }, 0.4f * barH);
    }
}
