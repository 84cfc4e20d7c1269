#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::LAFs
{
    /** The faces of the panel's toggles. Style 1 (BYPASS) adds only a pink glow while on, over
        the caption and box of the artwork. Style 4 (MATCH) draws the whole button: a chamfered
        face with its caption and, while on, a light of the four panel colours running around
        the edge. Other styles draw as the framework does. */
    class ButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        static constexpr int bypassStyle = 1;
        static constexpr int matchStyle = 4;

        explicit ButtonLAF (int style);

        const int style;

        /** Set while no audio runs: the MATCH light then stands still, at 0.7 brightness. */
        bool idle = false;

        /** "BYPASS" for style 1, "MATCH" for style 4, else empty. */
        const juce::String caption;

        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        void drawBypassGlow (juce::Graphics& g, juce::Button& button);
        void drawMatchButton (juce::Graphics& g, juce::Button& button);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
    };
}
