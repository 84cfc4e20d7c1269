#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A mouse press on one of the browser's lists, kept for a long press that fires a second
        after it began.

        A juce::MouseEvent cannot be kept for that: it points at the component that received it,
        usually a row of the list, and a list deletes rows whenever it is rebuilt with fewer
        of them. This keeps only what survives a rebuild: the list itself through a SafePointer,
        the position in the list's own coordinates and the press time. Message thread only. */
    class ListPress
    {
    public:
        ListPress() = default;

        /** Takes e (a press on list or on any component inside it). */
        ListPress (const juce::MouseEvent& e, juce::Component& list);

        /** The list, or null once it was deleted (or when nothing was kept). */
        juce::Component* getList() const noexcept { return list.getComponent(); }

        /** Where the event happened, in the list's coordinates. */
        juce::Point<float> getPosition() const noexcept { return position; }

        /** The press's mouse-down time: every event of one press carries it. */
        juce::Time getPressTime() const noexcept { return pressTime; }

    private:
        juce::Component::SafePointer<juce::Component> list;
        juce::Point<float> position;
        juce::Time pressTime;
    };
}
