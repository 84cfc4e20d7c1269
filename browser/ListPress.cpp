#include "browser/ListPress.h"

namespace vorn
{
    ListPress::ListPress (const juce::MouseEvent& e, juce::Component& l)
        : list (&l),
          position (e.getEventRelativeTo (&l).position),
          downPosition (e.getEventRelativeTo (&l).mouseDownPosition),
          modifiers (e.mods),
          pressTime (e.mouseDownTime),
          sourceIndex (e.source.getIndex())
    {
    }

    std::optional<juce::MouseEvent> ListPress::toEvent (bool asPopupMenuClick) const
    {
        return toEventAt (position, asPopupMenuClick);
    }

    std::optional<juce::MouseEvent> ListPress::toEventAt (juce::Point<float> positionInList, bool asPopupMenuClick) const
    {
        auto* component = list.getComponent();
        if (component == nullptr)
            return std::nullopt;

        auto& desktop = juce::Desktop::getInstance();
        const auto* source = desktop.getMouseSource (sourceIndex);
        const auto mods = asPopupMenuClick ? modifiers.withFlags (juce::ModifierKeys::rightButtonModifier) : modifiers;

        return juce::MouseEvent (source != nullptr ? *source : desktop.getMainMouseSource(), positionInList, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, component, component, juce::Time::getCurrentTime(),
                                 downPosition, pressTime, 1, false);
    }
}
