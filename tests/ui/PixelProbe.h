#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>

/** Paints components into images without a display and reads single pixels back, so that tests
    check colours at known points rather than whole pictures. */
namespace PixelProbe
{
    /** The component painted as its parent would paint it, over an opaque background. */
    inline juce::Image paintOver (juce::Component& c, juce::Colour background = juce::Colours::black)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (background);
        c.paintEntireComponent (g, true);
        return image;
    }

    /** The pixel that covers the point (x, y). */
    inline juce::Colour at (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
    }

    inline juce::Colour at (const juce::Image& image, juce::Point<float> p) { return at (image, p.x, p.y); }

    /** A point at angle radians (0 straight up, clockwise) and distance radius from a centre. */
    inline juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    inline float degrees (float d) { return d * juce::MathConstants<float>::pi / 180.0f; }

    /** colour laid over an opaque background at its own alpha. */
    inline juce::Colour over (juce::Colour background, juce::Colour colour)
    {
        const float a = colour.getFloatAlpha();
        const auto mix = [a] (juce::uint8 top, juce::uint8 bottom)
        { return (juce::uint8) juce::roundToInt ((float) top * a + (float) bottom * (1.0f - a)); };

        return juce::Colour (mix (colour.getRed(), background.getRed()), mix (colour.getGreen(), background.getGreen()),
                             mix (colour.getBlue(), background.getBlue()), (juce::uint8) 255);
    }

    inline juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

    /** Every channel within tolerance. */
    inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
        if (d (actual.getAlpha(), expected.getAlpha()) <= tolerance && d (actual.getRed(), expected.getRed()) <= tolerance
            && d (actual.getGreen(), expected.getGreen()) <= tolerance && d (actual.getBlue(), expected.getBlue()) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << hex (actual) << " where " << hex (expected) << " was expected";
    }

    /** The brightest pixel (largest channel sum) in an area: the colour of a text's solid strokes. */
    inline juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        int bestSum = -1;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const int sum = c.getRed() + c.getGreen() + c.getBlue();
                if (sum > bestSum)
                {
                    bestSum = sum;
                    best = c;
                }
            }

        return best;
    }

    /** The columns of an area that hold at least one pixel different from the background:
        {first, last}, or {-1, -1} when the area is untouched. */
    inline std::pair<int, int> litColumns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        std::pair<int, int> range { -1, -1 };
        area = area.getIntersection (image.getBounds());

        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if (image.getPixelAt (x, y) != background)
                {
                    if (range.first < 0)
                        range.first = x;
                    range.second = x;
                    break;
                }

        return range;
    }
}
