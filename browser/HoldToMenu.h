#pragma once

#include "browser/ListPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** Press and hold on a list opens its context menu, as a right-click does: a left press
        that stays within 6 pixels for 1000 ms is sent to onHold with the press position in the
        list's coordinates. Attach it to a list (it then hears the list's rows too);
        the list's click handling asks swallowsClick, so that releasing a long press does not
        also click the row.

        The press is kept as a ListPress (the list through a SafePointer, the position in its
        coordinates, the press time), never as a juce::MouseEvent: a rebuild of the list while
        the button is held deletes the row that received the press.

        Time runs on MillisecondClock, so tests drive it by hand. Message thread only. */
    class HoldToMenu : public juce::MouseListener,
                       private juce::Timer
    {
    public:
        static constexpr int holdMs = 1000;
        /** A drag further than this (rounded to whole pixels) is not a hold. */
        static constexpr int slopPixels = 6;

        HoldToMenu() = default;
        ~HoldToMenu() override;

        /** Listens to list and everything inside it; the events fired go to the list. */
        void attachTo (juce::Component& list);
        /** Stops listening (and forgets a pending press). */
        void detach();

        /** Receives the long press: where it went down, in the list's coordinates. */
        std::function<void (juce::Point<int>)> onHold;

        bool isPending() const noexcept { return pending; }
        bool hasFired() const noexcept { return fired; }
        juce::Time getFiredPressTime() const noexcept { return firedPressTime; }

        /** True for a click that is not a popup-menu click and belongs to the press on which the
            menu already opened. */
        bool swallowsClick (const juce::MouseEvent& e) const noexcept
        {
            return fired && ! e.mods.isPopupMenu() && e.mouseDownTime == firedPressTime;
        }

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        /** Fires once the hold time has passed on MillisecondClock (it polls the clock while a
            press is pending). */
        void timerCallback() override;

    private:
        void cancel();
        static bool isOnScrollBar (const juce::MouseEvent& e);

        juce::Component::SafePointer<juce::Component> list;
        ListPress press;
        juce::uint32 deadline = 0;
        bool pending = false;
        bool fired = false;
        juce::Time firedPressTime;

        JUCE_DECLARE_NON_COPYABLE (HoldToMenu)
    };
}
