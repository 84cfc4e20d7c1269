#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** Draws a text button's face as a filled five-pointed star instead of its text (the star
        filter of the browser): a glyph font may lack the star or draw it off-centre, a path
        never does. Lit buttons use their text-on colour. */
    class GlyphFitLAF : public juce::LookAndFeel_V4
    {
    public:
        GlyphFitLAF() = default;

        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

        /** The star filled by drawButtonText, for a button of this size. */
        static juce::Path starPath (juce::Rectangle<float> bounds);

    private:
        JUCE_DECLARE_NON_COPYABLE (GlyphFitLAF)
    };
}
