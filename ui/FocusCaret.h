#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A text field's caret that blinks only while its field has the keyboard focus. JUCE's own
        caret runs its blink timer for as long as the field exists, focused or not, and so wakes
        the process about three times a second for every field of the editor (the browser's
        search box and the save panel's fields among them, shown or not). This one looks and
        blinks the same while focused (a 2-pixel bar in caretColourId, shown at once after every
        move, toggled every 380 ms) and has no timer running otherwise: the field's focus
        changes and caret moves all come through setCaretPosition. Message thread. */
    class FocusCaret : public juce::CaretComponent
    {
    public:
        explicit FocusCaret (juce::Component* keyFocusOwner);
        ~FocusCaret() override;

        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

        bool isBlinking() const { return blinkTimer.isTimerRunning(); }

        static constexpr int blinkIntervalMs = 380;

    private:
        struct BlinkTimer : juce::Timer
        {
            explicit BlinkTimer (FocusCaret& c) : caret (c) {}
            void timerCallback() override { caret.blink(); }
            FocusCaret& caret;
        };

        /** As JUCE's caret decides: no owner, or an owner with the focus and no modal component
            in front of it. */
        bool ownerHasFocus() const;
        void blink();

        juce::Component* const owner;
        BlinkTimer blinkTimer { *this };

        JUCE_DECLARE_NON_COPYABLE (FocusCaret)
    };
}
