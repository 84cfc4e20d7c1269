#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vorn
{
    /** A mouse press on one of the browser's lists, kept so that it can be replayed later (a
        long press that fires a second after it began, a context menu whose entry is picked
        while the bank changes underneath).

        A juce::MouseEvent cannot be kept for that: it points at the component that received it,
        usually a row of the list, and a list deletes rows whenever it is rebuilt with fewer
        of them. This keeps only what survives a rebuild: the list itself through a SafePointer,
        the position in the list's own coordinates, the buttons and keys held, and the press
        time. toEvent builds the event again, relative to the list, or nothing once the list is
        gone. Message thread only. */
    class ListPress
    {
    public:
        ListPress() = default;

        /** Takes e (a press on list or on any component inside it). */
        ListPress (const juce::MouseEvent& e, juce::Component& list);

        /** The list, or null once it was deleted (or when nothing was kept). */
        juce::Component* getList() const noexcept { return list.getComponent(); }

        /** Where the event happened and where its press went down, in the list's coordinates. */
        juce::Point<float> getPosition() const noexcept { return position; }
        juce::Point<float> getDownPosition() const noexcept { return downPosition; }

        /** The press's mouse-down time: every event of one press carries it. */
        juce::Time getPressTime() const noexcept { return pressTime; }

        juce::ModifierKeys getModifiers() const noexcept { return modifiers; }

        /** The event again, on the list: at its position, not dragged, one click.
            asPopupMenuClick adds the right button, which makes it a popup-menu click. Nothing
            when the list is gone. */
        std::optional<juce::MouseEvent> toEvent (bool asPopupMenuClick = false) const;

        /** The same event moved to another position in the list's coordinates. */
        std::optional<juce::MouseEvent> toEventAt (juce::Point<float> positionInList, bool asPopupMenuClick = false) const;

    private:
        juce::Component::SafePointer<juce::Component> list;
        juce::Point<float> position, downPosition;
        juce::ModifierKeys modifiers;
        juce::Time pressTime;
        int sourceIndex = 0;
    };
}
