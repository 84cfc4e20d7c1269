#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A button of the browser's panels that the space bar clicks while it has the keyboard
        focus. Every other key goes on to the browser, whose key handling gives Return and
        Escape to the panel as a whole. */
    template <typename ButtonType>
    class PanelKeyButton : public ButtonType
    {
    public:
        using ButtonType::ButtonType;

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key != juce::KeyPress::spaceKey)
                return false;

            auto* parent = this->getParentComponent();
            if (this->isEnabled() && (parent == nullptr || parent->isEnabled()))
                this->triggerClick();

            return true;
        }
    };
}
