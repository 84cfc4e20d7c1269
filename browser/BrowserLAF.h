#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The look of the whole preset browser, set on the browser so that every child inherits
        it: the palette's colours for buttons, fields, lists and scroll bars, and a button font
        that scales with the button. */
    class BrowserLAF : public juce::LookAndFeel_V4
    {
    public:
        BrowserLAF();

        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
        /** A caret that blinks only while its field has the focus (FocusCaret). */
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (BrowserLAF)
    };
}
