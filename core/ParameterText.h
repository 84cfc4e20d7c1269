#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** Value texts and text parsing of the host parameters. */
namespace vorn::ParameterText
{
    using ToText = std::function<juce::String (float, int)>;
    using FromText = std::function<float (const juce::String&)>;

    /** "ON" above 0.5, else "OFF". */
    juce::String onOff (float value, int maximumLength);
    /** One decimal and " Hz". */
    juce::String hertz (float value, int maximumLength);
    /** The stream's general form and " %". */
    juce::String percent (float value, int maximumLength);
    /** Two decimals and " dB", never a negative zero. */
    juce::String decibels (float value, int maximumLength);
    /** The general form and "% D" (the dry share). */
    juce::String dryShare (float value, int maximumLength);

    /** The leading number of the trimmed text. */
    float leadingNumber (const juce::String& text);

    /** Wraps a parser so that a text reading as infinity or NaN leaves the parameter where it is:
        the result is then the fallback's value at parse time (0 when that is not finite either). */
    FromText finiteOnly (FromText parse, const std::atomic<float>& fallback);
}
