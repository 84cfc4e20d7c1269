#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The panel's four lights (the Palette's light colours) as one cycle: pink at phase 0, cyan
        at 0.25, green at 0.5, teal at 0.75, back to pink at 1, blended linearly in between. Any
        phase works; only its fractional part counts. */
    juce::Colour cycleColour (double phase);

    /** A closed rectangle with each corner cut off at 45 degrees, cut units along both edges.
        The path starts at the top edge, cut from the left, and runs clockwise. */
    juce::Path chamferedRect (juce::Rectangle<float> r, float cut);

    /** The alpha of a control that is out of use (HOLD RATE and SEGMENT with the hold off,
        DIVISION outside Sync); it is disabled as well. */
    inline constexpr float dimmedAlpha = 0.35f;

    /** A component's alpha as the byte that reaches the pixels. */
    juce::uint8 clampedAlphaByte (float alpha);

    /** The V that marks a selector box, where EditorLayout::chevron puts it: panelBox is in the
        panel's design units, drawn at sx by sy pixels per unit. Lit cyan with a halo while the
        selector is in use, else quiet grey; the stroke is 2.2 pixels per 1000 of the panel's
        width, and never under a pixel. */
    void drawBoxChevron (juce::Graphics& g, juce::Rectangle<int> panelBox, float sx, float sy, bool accent);

    /** A knob's value text, centred in its value box (pixels), bold at 0.48 of the box height,
        at the knob's alpha byte: a dimmed knob's value dims with it. */
    void drawValueText (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text, juce::uint8 alpha);

    /** MIX's value box (pixels): the panel draws it, since its W and D sit right beside it. */
    void drawValueBox (juce::Graphics& g, juce::Rectangle<float> box);

    /** One of the MIX scale's end letters, W or D, centred in its box (pixels). */
    void drawScaleLetter (juce::Graphics& g, const juce::String& letter, juce::Rectangle<float> box);

    /** Where the help text goes in the help bar (pixels) of a panel width pixels wide, drawn
        at k pixels per menu unit: EditorLayout's margins. */
    juce::Rectangle<float> helpTextBox (juce::Rectangle<int> bar, int width, float k);

    /** The help bar over bar (pixels) of a panel width pixels wide, at k pixels per menu unit:
        its fill, the line along its upper edge (k thick, at least a pixel) and text, if any, in
        bold at fontHeight menu units, cut with an ellipsis to fit helpTextBox. */
    void drawHelpBar (juce::Graphics& g, juce::Rectangle<int> bar, int width, float k, const juce::String& text,
                      juce::Colour colour, float fontHeight);
}
