#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vorn
{
    /** Answers live values that a help text depends on ("tt_live_abslot": 1 when the live A/B
        slot is B, else 0). */
    using HelpValueLookup = std::function<float (const juce::String& key)>;

    /** The help bar's text while nothing is hovered, and while help is off. */
    extern const juce::String defaultHelpText;
    extern const juce::String helpOffText;

    /** The fixed help text of a control (by parameter ID) or a strip key ("tt_menu",
        "tt_preset", "tt_ab", "tt_abcopy"); empty for an unknown key. */
    juce::String helpTextForKey (const juce::String& key, const HelpValueLookup& lookup);

    /** True when every text lays out in box.width in at most two lines and within the box. */
    bool allHelpTextsFit (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> box);

    /** The largest font height (at least 1) at which every text fits box, by bisection. */
    float fitHelpFontHeight (juce::Rectangle<float> box, const juce::StringArray& texts, const juce::Font& font);
}
