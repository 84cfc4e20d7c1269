#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::artwork
{
    /** The product's wordmark: "Vorn" cut by lit slits that step down like a signal losing bits,
        over the maker's name and the four colours of the panel's lights. */
    class Wordmark
    {
    public:
        explicit Wordmark (juce::Typeface::Ptr boldTypeface);

        /** Draws the word with its capitals from area's top to capHeight below it, from area's left;
            the maker's line goes under it, inside the area. */
        void paint (juce::Graphics& g, juce::Rectangle<float> area, float capHeight) const;

    private:
        juce::Path wordPath (float capHeight) const;

        juce::Typeface::Ptr bold;
    };
}
