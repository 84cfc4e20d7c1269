/*
 * Lays text out with a given font and colour at the box's width. When the layout runs taller than
 * the box, it drops whole words from the end and adds "..." until the text fits or one word is
 * left. The draw helper then centres the result vertically in the box.
 */
#include "ui/TextFitting.h"

namespace vorn
{
    juce::TextLayout layoutTextInBox (const juce::String& text, const juce::Font& font, float width,
                                      juce::Colour colour, juce::Justification justification)
    {
        juce::AttributedString s;
        s.append (text, font, colour);
        s.setJustification (justification);

        juce::TextLayout layout;
        layout.createLayout (s, width);
        return layout;
    }

    FittedText fitTextWithEllipsis (const juce::String& text, const juce::Font& font,
                                    juce::Rectangle<float> box, juce::Colour colour,
                                    juce::Justification justification)
    {
        FittedText fitted { text, layoutTextInBox (text, font, box.getWidth(), colour, justification) };
        // The 0.01 tolerance keeps a layout that matches the box height, except for rounding, from
        // being shortened.
        const float limit = box.getHeight() + 0.01f;

        if (fitted.layout.getHeight() > limit)
        {
            juce::StringArray words;
            // Words are split on spaces only. A single-word text is never shortened, and a
            // shortened text keeps at least one word before the "...".
            words.addTokens (text, " ", "");

            while (words.size() > 1 && fitted.layout.getHeight() > limit)
            {
                words.remove (words.size() - 1);
                fitted.text = words.joinIntoString (" ") + "...";
                fitted.layout = layoutTextInBox (fitted.text, font, box.getWidth(), colour, justification);
            }
        }

        return fitted;
    }

    void drawTextWithEllipsis (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                               juce::Rectangle<float> box, juce::Colour colour,
                               juce::Justification justification)
    {
        const auto fitted = fitTextWithEllipsis (text, font, box, colour, justification);
        const float h = fitted.layout.getHeight();
        // When no cut makes the text fit, the layout stays taller than the box and spills equally
        // above and below it.
        fitted.layout.draw (g, { box.getX(), box.getY() + box.getHeight() / 2.0f - h / 2.0f, box.getWidth(), h });
    }
}
