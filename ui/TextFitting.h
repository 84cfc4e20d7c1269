#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** Lays text out in one font and colour at the given width, with no height limit. The
        layout's width and height (0 x 0 for an empty text) tell whether it fits a box. */
    juce::TextLayout layoutTextInBox (const juce::String& text, const juce::Font& font, float width,
                                      juce::Colour colour, juce::Justification justification);

    /** What drawTextWithEllipsis draws: the text, or the text cut at a word boundary with "..."
        appended, and its layout at the box's width. */
    struct FittedText
    {
        juce::String text;
        juce::TextLayout layout;
    };

    /** Drops trailing words (split at single spaces) and appends "..." until the layout is no
        taller than the box. A single word that does not fit stays whole and overflows. */
    FittedText fitTextWithEllipsis (const juce::String& text, const juce::Font& font,
                                    juce::Rectangle<float> box, juce::Colour colour,
                                    juce::Justification justification);

    /** Draws fitTextWithEllipsis's result centred vertically on the box, whatever the
        justification says vertically; the justification still places each line horizontally. */
    void drawTextWithEllipsis (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                               juce::Rectangle<float> box, juce::Colour colour,
                               juce::Justification justification);
}
