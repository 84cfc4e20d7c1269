#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::LAFs
{
    /** The panel's knobs: a glowing cyan arc from the minimum (-135 degrees) to the value and a
        pale pointer, over the knob well of the artwork. The framework's start and end angles
        are ignored: every knob sweeps 270 degrees clockwise from -135 (0 is straight up). */
    class SliderLAF : public juce::LookAndFeel_V4
    {
    public:
        SliderLAF();

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
    };
}
