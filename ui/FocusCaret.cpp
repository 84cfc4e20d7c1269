#include "ui/FocusCaret.h"

namespace vorn
{
    FocusCaret::FocusCaret (juce::Component* keyFocusOwner)
        : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
    {
    }

    FocusCaret::~FocusCaret()
    {
        blinkTimer.stopTimer();
    }

    bool FocusCaret::ownerHasFocus() const
    {
        return owner == nullptr
            || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
    }

    void FocusCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
    {
        // Every move and focus change of the field lands here: shown and blinking anew while it
        // has the focus, hidden and still otherwise.
        const bool focused = ownerHasFocus();
        setVisible (focused);
        setBounds (characterArea.withWidth (2));

        if (focused)
            blinkTimer.startTimer (blinkIntervalMs);
        else
            blinkTimer.stopTimer();
    }

    void FocusCaret::blink()
    {
        // The focus may have gone without a caret move; a modal component in front only hides
        // the caret until it goes.
        if (owner != nullptr && ! owner->hasKeyboardFocus (false))
        {
            setVisible (false);
            blinkTimer.stopTimer();
            return;
        }

        setVisible (ownerHasFocus() && ! isVisible());
    }
}
