#include "ui/ComboBoxLAF.h"

#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn::LAFs
{
    ComboBoxLAF::ComboBoxLAF()
    {
        const auto& tones = palette();
        setColour (juce::ComboBox::backgroundColourId, tones.clear);
        setColour (juce::ComboBox::outlineColourId, tones.clear);
        setColour (juce::ComboBox::arrowColourId, tones.clear);
        setColour (juce::ComboBox::textColourId, tones.boxText);
        setDefaultSansSerifTypeface (regularTypeface());
    }

    juce::Font ComboBoxLAF::getComboBoxFont (juce::ComboBox& box)
    {
        return uiFont (0.46f * (float) box.getHeight(), true);
    }

    void ComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        const float w = (float) box.getWidth();
        label.setBounds ((int) (0.055f * w), 0, (int) (0.75f * w), box.getHeight());
        label.setFont (getComboBoxFont (box));
    }

    void ComboBoxLAF::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
    {
    }
}
