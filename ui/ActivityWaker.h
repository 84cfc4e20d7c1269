#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** Calls onWake when the pointer enters, leaves, moves, drags, clicks or turns the wheel over
        the component it listens to (added with addMouseListener (&waker, true), so its children
        count too), and when a broadcaster it listens to sends a change. What lets an editor's
        timers sleep while nothing happens: a global mouse listener would do the same for every
        window of the process, but keeps Desktop's mouse poll ticking ten times a second.
        Message thread. */
    class ActivityWaker : public juce::MouseListener,
                          public juce::ChangeListener
    {
    public:
        explicit ActivityWaker (std::function<void()> onWake);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

    private:
        std::function<void()> onWake;

        JUCE_DECLARE_NON_COPYABLE (ActivityWaker)
    };
}
