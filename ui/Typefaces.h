#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The embedded Inter faces, each parsed once per process on first use and kept until the
        library unloads. Message thread (first use is thread-safe). */
    juce::Typeface::Ptr regularTypeface();
    juce::Typeface::Ptr boldTypeface();

    /** The font for all own drawing (strip buttons, help bar, about box, panel widgets):
        Inter Bold when bold, else Inter Regular, at height pixels. Components that draw with
        plain juce::Font objects get Inter through VORNFontLookAndFeel instead. */
    juce::Font uiFont (float height, bool bold);
}
