#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A knob of the control panel: a juce::Slider named with its parameter ID, whose mouse
        wheel can be switched off as a whole. */
    class MSlider : public juce::Slider
    {
    public:
        explicit MSlider (const juce::String& name);

        /** With the wheel off, wheel events stop here: neither the knob nor its parent (which
            might scroll) sees them. On by default. */
        bool wheelEnabled = true;

        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
    };
}
