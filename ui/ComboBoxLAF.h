#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::LAFs
{
    /** The selector boxes draw only their text, in bold Inter: the box and its chevron belong to
        the artwork, the plates and the panel beneath. */
    class ComboBoxLAF : public juce::LookAndFeel_V4
    {
    public:
        ComboBoxLAF();

        /** Bold Inter at 0.46 of the box height. */
        juce::Font getComboBoxFont (juce::ComboBox& box) override;

        /** The text from 5.5 % of the box width, 75 % of it wide, the full height. */
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

        /** Nothing: the framework's box would draw its arrow at 0.9 alpha whatever the arrow
            colour says, right over the panel's own chevron. */
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
    };
}
