#pragma once

#include <juce_graphics/juce_graphics.h>

/** The artwork's colours. The widget colours and the fills the panel draws over the artwork are
    repeated here so that the printed parts sit in the same light as the drawn ones. */
namespace vorn::artwork::colours
{
    // What the widgets draw with.
    inline const juce::Colour pink { 0xffff2a6d };
    inline const juce::Colour cyan { 0xff27e6ff };
    inline const juce::Colour green { 0xff3dff8a };
    inline const juce::Colour teal { 0xff19e6c8 };
    inline const juce::Colour pale { 0xffc8fbff };
    inline const juce::Colour text { 0xffe6f0ff };

    // The strip above the panel and the help bar below it.
    inline const juce::Colour strip { 0xff181c23 };
    inline const juce::Colour line { 0xff2a3340 };
    inline const juce::Colour helpBar { 0xff0b0e14 };

    // The MIX value box that the panel draws; the other four are printed to match it.
    inline const juce::Colour valueFill { 0xff070a10 };
    inline const juce::Colour valueOutline { 0xff2a3340 };

    // The MATCH button's faces, shared by the printed BYPASS button.
    inline const juce::Colour buttonBezel { 0xff2b434c };
    inline const juce::Colour buttonFace { 0xff0d2630 };
    inline const juce::Colour buttonEdge { 0xff070d12 };
    inline const juce::Colour buttonCaption { 0xffb4c2c8 };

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
}
