#include "browser/OutsideCatcher.h"

#include "browser/OVBankBar.h"
#include "browser/OVBankBrowser.h"
#include "ui/InlineMenu.h"
#include "platform/MillisecondClock.h"

namespace vorn
{
    namespace
    {
        /** How often a running guard looks at the clock. */
        constexpr int pollMs = 15;
    }

    OutsideCatcher::OutsideCatcher (OVBankBrowser& browser) : owner (browser)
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
        const auto remaining = (int) (guardUntil - MillisecondClock::now());
        startTimer (juce::jlimit (1, pollMs, remaining + 1));
    }

    void OutsideCatcher::mouseDown (const juce::MouseEvent&)
    {
        if (! owner.isVisible() || owner.isPanelShowing())
            return;

        guardUntil = MillisecondClock::deadlineAfter (guardMs);
        owner.setOpen (false);
    }

    void OutsideCatcher::visibilityChanged()
    {
        if (isVisible() && ! owner.isVisible() && ! isGuarding())
            owner.syncOutsideCatcher();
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

        if (! owner.isVisible() || owner.getParentComponent() != parent)
            return isGuarding();

        const auto& children = parent->getChildren();
        if (children.indexOf (this) < children.indexOf (&owner))
            return true;

        return ! owner.getBounds().contains (inParent);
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
        owner.syncOutsideCatcher();
    }
}
