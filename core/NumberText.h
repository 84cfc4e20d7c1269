#pragma once

#include <juce_core/juce_core.h>

/** Numbers read from text that comes from outside (host states, preset files), as JUCE reads
    them, but without the undefined behaviour that JUCE 7's own readers reach on absurd text:
    an exponent with many digits overflows an int inside String::getDoubleValue, and
    String::getIntValue negates the most negative int. Pure functions, safe on any thread. */
namespace vorn::NumberText
{
    /** What String::getDoubleValue reads; an exponent too long for JUCE's reader gives the
        infinity or zero it stands for. */
    double readDouble (const juce::String& text);

    /** What String::getIntValue reads (leading blanks, an optional minus, the digits that
        follow), saturated to the int range. */
    int readInt (const juce::String& text);

    /** True when text holds an exponent that JUCE's own reader must not be given. */
    bool hasOverlongExponent (const juce::String& text);

    /** readDouble of an attribute, or fallback when there is no such attribute. */
    double doubleAttribute (const juce::XmlElement& e, const juce::String& name, double fallback = 0.0);

    /** readInt of an attribute, or fallback when there is no such attribute. */
    int intAttribute (const juce::XmlElement& e, const juce::String& name, int fallback = 0);
}
