/*
 * Decides which clicks the catcher takes and runs the guard that follows one. hitTest lets clicks
 * through to a visible inline menu and to the bank bar's arrows. Otherwise it catches points
 * outside the guarded component while that shows, or every point while a guard runs. mouseDown
 * starts the guard and reports the click; the timer polls the clock until the guard ends, then
 * clears it and hands placement back to the owner.
 */
#include "browser/OutsideCatcher.h"

#include "browser/OVBankBar.h"
#include "ui/InlineMenu.h"
#include "platform/MillisecondClock.h"

namespace vorn
{
    namespace
    {
        /** How often a running guard looks at the clock. */
        constexpr int pollMs = 15;
    }

    OutsideCatcher::OutsideCatcher (juce::Component& g) : guarded (g)
    {
        setInterceptsMouseClicks (true, false);
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setOpaque (false);
    }

    OutsideCatcher::~OutsideCatcher()
    {
        stopTimer();
    }

    bool OutsideCatcher::isGuarding() const
    {
        return MillisecondClock::isPending (guardUntil);
    }

    void OutsideCatcher::waitForGuard()
    {
        // remaining can be zero, negative or large: jlimit keeps the interval in 1..15 ms, e.g.
        // 100 ms left gives 15, 4 ms left gives 5.
        const auto remaining = (int) (guardUntil - MillisecondClock::now());
        startTimer (juce::jlimit (1, pollMs, remaining + 1));
    }

    void OutsideCatcher::mouseDown (const juce::MouseEvent&)
    {
        // A hidden guarded component or a showing panel swallows the click without starting a
        // guard or closing anything.
        if (! guarded.isVisible() || (isAsking != nullptr && isAsking()))
            return;

        guardUntil = MillisecondClock::deadlineAfter (guardMs);
        if (onClickOutside != nullptr)
            onClickOutside();
    }

    void OutsideCatcher::visibilityChanged()
    {
        if (isVisible() && ! guarded.isVisible() && ! isGuarding())
            resync();
    }

    bool OutsideCatcher::hitTest (int x, int y)
    {
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return false;

        for (auto* child : parent->getChildren())
            if (child->isVisible() && dynamic_cast<InlineMenu*> (child) != nullptr)
                return false;

        // The bank bar's arrows step the loaded preset whether the browser shows or not (in
        // the Search view through its results): their clicks reach them.
        const auto inParent = getPosition() + juce::Point<int> (x, y);
        for (auto* child : parent->getChildren())
            if (auto* bar = dynamic_cast<OVBankBar*> (child); bar != nullptr && bar->isVisible())
                if (const auto p = bar->getLocalPoint (parent, inParent);
                    bar->getLeftArrowArea().contains (p) || bar->getRightArrowArea().contains (p))
                    return false;

        // With the guarded component hidden or in another parent, only a running guard keeps
        // clicks from reaching what lies below.
        if (! guarded.isVisible() || guarded.getParentComponent() != parent)
            return isGuarding();

        const auto& children = parent->getChildren();
        // Below the guarded component, the catcher may claim every point, since JUCE offers a
        // click to children in front first, so the guarded component still gets its own.
        if (children.indexOf (this) < children.indexOf (&guarded))
            return true;

        return ! guarded.getBounds().contains (inParent);
    }

    void OutsideCatcher::timerCallback()
    {
        if (isGuarding())
        {
            waitForGuard();
            return;
        }

        stopTimer();
        guardUntil = 0;
        // The guard has ended, so the owner puts the catcher back where it now belongs.
        resync();
    }

    void OutsideCatcher::resync()
    {
        if (onResync != nullptr)
            onResync();
    }
}
