/*
 * Parses the embedded Inter Regular and Inter Bold font data into typefaces, each once per process
 * through a function-local static. It then builds fonts at a given pixel height from whichever
 * face the bold flag picks.
 */
#include "ui/Typefaces.h"

#include <BinaryData.h>

namespace vorn
{
    juce::Typeface::Ptr regularTypeface()
    {
        static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
            BinaryData::InterRegular_ttf, (size_t) BinaryData::InterRegular_ttfSize);
        return face;
    }

    juce::Typeface::Ptr boldTypeface()
    {
        static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
            BinaryData::InterBold_ttf, (size_t) BinaryData::InterBold_ttfSize);
        return face;
    }

    juce::Font uiFont (float height, bool bold)
    {
        return juce::Font (bold ? boldTypeface() : regularTypeface()).withHeight (height);
    }
}
