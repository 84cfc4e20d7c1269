#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** BYPASS and MATCH: a plain toggle whose whole face comes from LAFs::ButtonLAF. The owner
        names it with its parameter ID. */
    class MToggleButton : public juce::ToggleButton
    {
    public:
        MToggleButton();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
    };
}
