/*
 * Formats parameter values as display text and parses typed text back into values for the host
 * parameters. The formatters take a value and an unused length and append a unit. leadingNumber
 * reads the first number of a text through NumberText and maps anything beyond the float range to
 * a signed infinity. finiteOnly wraps a parser, or leadingNumber when none is given, so that such
 * an infinity or a NaN becomes the current value held by an atomic, and the parameter stays where
 * it was.
 */
#include "core/ParameterText.h"

#include "core/NumberText.h"

#include <cmath>
#include <limits>

namespace vorn::ParameterText
{
    juce::String onOff (float value, int)
    {
        return value > 0.5f ? "ON" : "OFF";
    }

    juce::String hertz (float value, int)
    {
        return juce::String ((double) value, 1) + " Hz";
    }

    juce::String percent (float value, int)
    {
        return juce::String ((double) value, 0) + " %";
    }

    juce::String decibels (float value, int)
    {
        // Values within a millionth of zero print as 0; e.g. -4e-7 gives "0.00 dB" rather than a
        // signed zero.
        double x = value;
        if (x > -1.0e-6 && x < 1.0e-6)
            x = 0.0;

        return juce::String (x, 2) + " dB";
    }

    juce::String dryShare (float value, int)
    {
        return juce::String ((double) value, 0) + "% D";
    }

    float leadingNumber (const juce::String& text)
    {
        // Beyond the float range a number reads as infinite, which the callers refuse.
        const double v = NumberText::readDouble (text.trim());
        // E.g. "1e39" exceeds the float maximum and becomes +infinity rather than an out-of-range
        // cast, so finiteOnly then keeps the old value.
        if (v > (double) std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (v < -(double) std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();
        return (float) v;
    }

    FromText finiteOnly (FromText parse, const std::atomic<float>& fallback)
    {
        // The fallback is captured by reference, so the atomic must outlive the returned function;
        // its value is read at parse time, not when the wrapper is made.
        return [parse = std::move (parse), &fallback] (const juce::String& text)
        {
            const float r = parse ? parse (text) : leadingNumber (text);
            if (std::isfinite (r))
                return r;

            const float f = fallback.load();
            return std::isfinite (f) ? f : 0.0f;
        };
    }
}
