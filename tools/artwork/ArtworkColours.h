#pragma once

#include <juce_graphics/juce_graphics.h>

/** The artwork's own colours: the panel's material, its printed captions and the wells. What
    the panel and its widgets draw with comes from the editor's Palette, so that the printed
    parts sit in the same light as the drawn ones. */
namespace vorn::artwork::colours
{
    // The panel itself: a dark blue-grey between the strip and the fields.
    inline const juce::Colour panelTop { 0xff1f252e };
    inline const juce::Colour panelBottom { 0xff151920 };
    inline const juce::Colour caption { 0xffaab6c6 };
    inline const juce::Colour captionShadow { 0xcc05070a };
    inline const juce::Colour tickMajor { 0xff66727f };
    inline const juce::Colour tickMinor { 0xff3c4754 };
    inline const juce::Colour wellFloor { 0xff0c0f14 };
    inline const juce::Colour groove { 0xff06080c };
    inline const juce::Colour capTop { 0xff353e4a };
    inline const juce::Colour capBottom { 0xff181d24 };
    inline const juce::Colour screen { 0xff04070b };
    inline const juce::Colour makerText { 0xff7f8c9c };

    // Gradients, top to bottom.
    inline const juce::Colour boxFloor { 0xff0a1118 };      // a selector box, under the editor's value-box fill
    inline const juce::Colour wellTop { 0xff080a0e };
    inline const juce::Colour wellBottom { 0xff13171d };
    inline const juce::Colour faceTop { 0xff1b2028 };       // a knob's dished face
    inline const juce::Colour faceBottom { 0xff2b333e };
    inline const juce::Colour bezelTop { 0xff2d3540 };      // the scope's bezel
    inline const juce::Colour bezelBottom { 0xff171b22 };
    inline const juce::Colour glassTop { 0xff020407 };      // the scope's glass
    inline const juce::Colour glassBottom { 0xff070b10 };
    inline const juce::Colour holeTop { 0xff010203 };       // a hole of the grille
    inline const juce::Colour holeBottom { 0xff0b0e12 };
    inline const juce::Colour metalTop { 0xfff4f8ff };      // the wordmark
    inline const juce::Colour metalMiddle { 0xffdbe4f0 };
    inline const juce::Colour metalBottom { 0xff93a3b8 };
}
