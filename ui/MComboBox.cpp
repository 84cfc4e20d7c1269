#include "ui/MComboBox.h"

namespace vorn
{
    MComboBox::MComboBox (const juce::String& name)
        : juce::ComboBox (juce::String())
    {
        setName (name);
    }

    void MComboBox::showPopup()
    {
        // Clears the active mark, dismisses any framework menu still open and repaints.
        hidePopup();

        if (! isEnabled())
            return;

        if (onPopup)
            onPopup (*this);
    }
}
