#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The control panel's own light colours. They belong to the widgets and their
        look-and-feels, not to the Palette. */
    inline const juce::Colour widgetPink { 0xffff2a6du };  // BYPASS light
    inline const juce::Colour widgetCyan { 0xff27e6ffu };  // knob value arc, selector chevrons
    inline const juce::Colour widgetGreen { 0xff3dff8au }; // segment arc
    inline const juce::Colour widgetTeal { 0xff19e6c8u };  // scope output trace and readouts
    inline const juce::Colour widgetPale { 0xffc8fbffu };  // bright core of the knob value arc

    /** The four light colours as one cycle: pink at phase 0, cyan at 0.25, green at 0.5, teal at
        0.75, back to pink at 1, blended linearly in between. Any phase works; only its
        fractional part counts. */
    juce::Colour cycleColour (double phase);

    /** A closed rectangle with each corner cut off at 45 degrees, cut units along both edges.
        The path starts at the top edge, cut from the left, and runs clockwise. */
    juce::Path chamferedRect (juce::Rectangle<float> r, float cut);
}
