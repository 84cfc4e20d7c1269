/*
 * Copies the shared palette's colours onto the stock JUCE look for buttons, combo boxes, text
 * fields, carets, scroll bars and list boxes, all at construction. It also overrides two hooks:
 * the text button font height follows the button's own height, and every caret is a FocusCaret.
 */
#include "browser/BrowserLAF.h"
#include "ui/FocusCaret.h"

#include "ui/BrowserLayout.h"
#include "ui/Palette.h"

namespace vorn
{
    BrowserLAF::BrowserLAF()
    {
        // The colours are copied in here once, so they are the palette's values at the moment this
        // look was built.
        const auto& p = palette();

        setColour (juce::TextButton::buttonColourId, p.buttonFace);
        setColour (juce::TextButton::buttonOnColourId, p.buttonFaceHot);
        setColour (juce::TextButton::textColourOffId, p.glyph);
        // Both text colours are the glyph colour, so a button that is switched on differs from one
        // that is off only by its face.
        setColour (juce::TextButton::textColourOnId, p.glyph);

        setColour (juce::ComboBox::outlineColourId, p.outline);

        setColour (juce::TextEditor::backgroundColourId, p.fieldFill);
        setColour (juce::TextEditor::textColourId, p.text);
        // Alpha 0x66 is 102 of 255, about 40%, so selected text keeps the normal text colour and
        // stays readable over the accent.
        setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha ((juce::uint8) 0x66));
        setColour (juce::TextEditor::highlightedTextColourId, p.text);
        setColour (juce::TextEditor::outlineColourId, p.outline);
        setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
        setColour (juce::CaretComponent::caretColourId, p.accentBright);

        // JUCE's brighter (0.15) is 255 - (255 - c) / 1.15 per channel; darker (0.25) is c * 0.8.
        setColour (juce::ScrollBar::thumbColourId, p.outline.brighter (0.15f));
        // With a channel of 40 in fieldFill, for example, the track gets 32.
        setColour (juce::ScrollBar::trackColourId, p.fieldFill.darker (0.25f));

        setColour (juce::ListBox::backgroundColourId, p.fieldFill);
        setColour (juce::ListBox::outlineColourId, p.outline);
    }

    juce::Font BrowserLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
    {
        // The font scales with the button. If the layout factor were 0.5, a 28 px button would get
        // a 14 px font.
        return juce::Font ((float) buttonHeight * BrowserLayout::buttonFontHeight);
    }

    juce::CaretComponent* BrowserLAF::createCaretComponent (juce::Component* keyFocusOwner)
    {
        // JUCE's text editor takes ownership of the caret it asks for.
        return new FocusCaret (keyFocusOwner);
    }
}
