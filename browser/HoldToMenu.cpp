/*
 * Detects a long press. A left press on the attached list starts a timer that polls
 * MillisecondClock every 15 ms until the deadline. A drag past the slop, a release or a new press
 * cancels it. Once the deadline passes with no drag-and-drop active, the press time is recorded so
 * that the click that follows can be swallowed, and onHold receives the press position.
 */
#include "browser/HoldToMenu.h"

#include "platform/MillisecondClock.h"

namespace vorn
{
    namespace
    {
        /** How often a pending press looks at the clock: a hold fires at most this late. */
        constexpr int pollMs = 15;
    }

    HoldToMenu::~HoldToMenu()
    {
        detach();
    }

    void HoldToMenu::attachTo (juce::Component& component)
    {
        detach();
        list = &component;
        component.addMouseListener (this, true);
    }

    void HoldToMenu::detach()
    {
        // Cancelling first stops the timer, so no tick can follow for a list that is no longer
        // heard.
        cancel();

        if (auto* component = list.getComponent())
            component->removeMouseListener (this);

        list = nullptr;
    }

    void HoldToMenu::cancel()
    {
        stopTimer();
        pending = false;
        deadline = 0;
    }

    bool HoldToMenu::isOnScrollBar (const juce::MouseEvent& e)
    {
        for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<juce::ScrollBar*> (c) != nullptr)
                return true;

        return false;
    }

    void HoldToMenu::mouseDown (const juce::MouseEvent& e)
    {
        cancel();

        auto* component = list.getComponent();
        // A press with the right button down, or one on a scroll bar inside the list, never starts
        // a hold. It still cancels the press before it.
        if (component == nullptr || ! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || isOnScrollBar (e))
            return;

        press = ListPress (e, *component);
        pending = true;
        deadline = MillisecondClock::deadlineAfter (holdMs);
        startTimer (pollMs);
    }

    void HoldToMenu::mouseDrag (const juce::MouseEvent& e)
    {
        // The distance is rounded before it is compared, so a 6.4-pixel move keeps the hold and a
        // 6.6-pixel move cancels it.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > slopPixels)
            cancel();
    }

    void HoldToMenu::mouseUp (const juce::MouseEvent&)
    {
        cancel();
    }

    void HoldToMenu::timerCallback()
    {
        // A tick that arrives after the press was cancelled only stops the timer.
        if (! pending)
        {
            cancel();
            return;
        }

        if (MillisecondClock::isPending (deadline))
            return;

        cancel();

        // A press that turned into a drag of a preset or a folder is a drag, not a hold.
        auto* component = press.getList();
        if (component == nullptr)
            return;

        // A drag-and-drop that grew out of the press opens no menu and leaves fired as it was.
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (component))
            if (container->isDragAndDropActive())
                return;

        // cancel never clears fired, so swallowsClick tells clicks apart only by the stored press
        // time of the last hold.
        firedPressTime = press.getPressTime();
        fired = true;

        if (onHold != nullptr)
            onHold (press.getPosition().roundToInt());
    }
}
