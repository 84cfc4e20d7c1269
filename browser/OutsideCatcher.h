#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The layer that closes the browser on a click outside it. A transparent component that
        the browser keeps in its own parent (the editor), over the whole parent and directly
        below the browser: a click beside the browser lands here, closes the browser as CLOSE
        does, and reaches nothing else, nor does any click in the 400 ms after it. While a panel
        shows, a click outside is caught and does nothing. An open inline menu lets every click
        through to itself, and the bank bar's two arrows get theirs (they step the preset with
        the browser open as well).

        The browser moves and shows it, and tells it through three callbacks whether a panel
        shows, how to close, and how to put itself back in place. Time runs on MillisecondClock.
        Message thread only. */
    class OutsideCatcher : public juce::Component,
                           private juce::Timer
    {
    public:
        static constexpr int guardMs = 400;

        /** guarded: the component that the catcher lies below (the browser). */
        explicit OutsideCatcher (juce::Component& guarded);
        ~OutsideCatcher() override;

        /** True while the guarded component asks something (a panel shows): a click outside
            is then caught and does nothing. */
        std::function<bool()> isAsking;
        /** A click outside while nothing is asked: closes the guarded component. */
        std::function<void()> onClickOutside;
        /** The catcher was shown while the guarded component is hidden, or its guard ended:
            the owner puts it where it belongs now. */
        std::function<void()> onResync;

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
        juce::Component& guarded;

        void resync();

        JUCE_DECLARE_NON_COPYABLE (OutsideCatcher)
    };
}
