#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The panel's four lights (the Palette's light colours) as one cycle: pink at phase 0, cyan
        at 0.25, green at 0.5, teal at 0.75, back to pink at 1, blended linearly in between. Any
        phase works; only its fractional part counts. */
    juce::Colour cycleColour (double phase);

    /** A closed rectangle with each corner cut off at 45 degrees, cut units along both edges.
        The path starts at the top edge, cut from the left, and runs clockwise. */
    juce::Path chamferedRect (juce::Rectangle<float> r, float cut);
}
