#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The faces of the OK and CANCEL buttons of the browser's panels: OK filled with its button
        colour, CANCEL an outline that fills only while hovered or pressed; a ring inside the
        edge shows the keyboard focus. Text as LookAndFeel_V4 draws it. */
    class EdgeButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        /** The look of OK buttons (filled). */
        EdgeButtonLAF();

        /** filled false: the look of CANCEL buttons. */
        explicit EdgeButtonLAF (bool filled);

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;

        /** Paints one button face into bounds. */
        static void drawEdgeButton (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour buttonColour,
                                    juce::Colour textColour, bool filled, bool highlighted, bool down, bool focused);

        const bool filled;

    private:
        JUCE_DECLARE_NON_COPYABLE (EdgeButtonLAF)
    };
}
