#pragma once

#include "core/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vorn
{

class PresetValues;

/** The two A/B slots of an instance: each a complete setting (every preset parameter but Bypass,
    plus Match) with the name shown for it and the baseline that belongs to it, and which of the
    two the parameters show now. Message thread only; the slots are not stored with the host
    state. */
class AbCompare
{
public:
    /** Captures and applies the slots through values. */
    explicit AbCompare (PresetValues& values);

    /** Switches to slot 0 or 1, storing the live state into the slot left. Returns 0 when nothing
        changed (the slot is already live, or no such slot), 1 when the target was empty and now
        starts as a copy of the live slot (no parameter changes), 2 when the target's stored state
        was applied. */
    int select (int slot);

    /** Stores the live state into the other slot, with the live slot's label and baseline. */
    void copyToOther();

    /** Both slots := the live state, labelled label, with the present values as baseline. */
    void seedBoth (const juce::String& label);

    // The editor writes the live entries of labels and baselines before select and copyToOther.
    std::array<PresetRecord, 2> slots;
    std::array<bool, 2> initialised { false, false };
    int live = 0;
    std::array<juce::String, 2> labels { juce::String ("INIT"), juce::String ("INIT") };
    std::array<ValueMap, 2> baselines;

private:
    PresetValues& parameterValues;

    JUCE_DECLARE_NON_COPYABLE (AbCompare)
};

} // namespace vorn
