#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** Lies behind an open panel of the browser: a quarter-size blurred snapshot of the browser
        stretched over it, darkened, with a drop shadow around the panel (hole). The panels'
        controller takes the snapshot (PanelController::captureBackdrop). */
    class SaveScrim : public juce::Component
    {
    public:
        SaveScrim() = default;

        void paint (juce::Graphics& g) override;

        juce::Image snapshot;
        juce::Rectangle<int> hole;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveScrim)
    };
}
