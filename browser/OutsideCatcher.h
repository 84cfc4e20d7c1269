#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    class OVBankBrowser;

    /** The layer that closes the browser on a click outside it. A transparent component that
        the browser keeps in its own parent (the editor), over the whole parent and directly
        below the browser: a click beside the browser lands here, closes the browser as CLOSE
        does, and reaches nothing else, nor does any click in the 400 ms after it. While a panel
        shows, a click outside is caught and does nothing. An open inline menu lets every click
        through to itself, and the bank bar's two arrows get theirs (they step the preset with
        the browser open as well).

        The browser moves and shows it (OVBankBrowser::syncOutsideCatcher). Time runs on
        MillisecondClock. Declared as OVBankBrowser::OutsideCatcher. Message thread only. */
    class OutsideCatcher : public juce::Component,
                           private juce::Timer
    {
    public:
        static constexpr int guardMs = 400;

        explicit OutsideCatcher (OVBankBrowser& browser);
        ~OutsideCatcher() override;

        /** Millisecond-counter value until which clicks are swallowed after a click outside;
            0 = no guard. */
        juce::uint32 guardUntil = 0;

        bool isGuarding() const;
        /** Looks again at the guard after remainingMs (+ 1), by MillisecondClock. */
        void waitForGuard();
        void stopWaiting() { stopTimer(); }

        void mouseDown (const juce::MouseEvent& e) override;
        void visibilityChanged() override;
        bool hitTest (int x, int y) override;
        void timerCallback() override;

    private:
        OVBankBrowser& owner;

        JUCE_DECLARE_NON_COPYABLE (OutsideCatcher)
    };
}
