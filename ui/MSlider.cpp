#include "ui/MSlider.h"

namespace vorn
{
    MSlider::MSlider (const juce::String& name)
        : juce::Slider (name)
    {
    }

    void MSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        if (! wheelEnabled)
            return;

        // A disabled knob, or one whose wheel handling declines, passes the event to its parent.
        juce::Slider::mouseWheelMove (e, wheel);
    }
}
