/*
 * Keeps two A/B slots of captured parameter state, read and applied through a PresetValues
 * reference. select stores the live state into the slot being left, then applies the target's
 * stored state or, if the target was never filled, copies the live slot into it. copyToOther and
 * seedBoth fill slots without moving any parameter, and each copy carries the live slot's label
 * and baseline with it.
 */
#include "plugin/AbCompare.h"

#include "core/ParamIDs.h"
#include "plugin/PresetValues.h"

namespace vorn
{

AbCompare::AbCompare (PresetValues& v) : parameterValues (v) {}

int AbCompare::select (int slot)
{
    // Returns 0 before touching any slot, so selecting the live slot, or a value such as 2 or -1,
    // stores nothing.
    if (slot == live || (slot != 0 && slot != 1))
        return 0;

    slots[(size_t) live] = parameterValues.captureAbState();
    initialised[(size_t) live] = true;

    const auto target = (size_t) slot;
    int result = 1;

    if (initialised[target])
    {
        parameterValues.applyValues (slots[target]);

        // Presets never set Match, so applyValues leaves it alone; a slot brings it back itself.
        const auto& params = slots[target].params;
        const auto m = params.find (ParamIDs::match);
        if (m != params.end())
        {
            auto& tree = parameterValues.getValueTreeState();
            const auto* raw = tree.getRawParameterValue (ParamIDs::match);
            // Sets Match only when its value differs or cannot be read, so an unchanged Match
            // starts no host gesture.
            if (raw == nullptr || raw->load() != m->second)
                if (auto* p = tree.getParameter (ParamIDs::match))
                    PresetValues::setWithGesture (*p, m->second);
        }

        result = 2;
    }
    else
    {
        // An empty target starts as the state just captured, so no parameter moves and select
        // returns 1.
        slots[target] = slots[(size_t) live];
        initialised[target] = true;
        labels[target] = labels[(size_t) live];
        baselines[target] = baselines[(size_t) live];
    }

    live = slot;
    return result;
}

void AbCompare::copyToOther()
{
    const auto other = (size_t) (1 - live);
    slots[other] = parameterValues.captureAbState();
    initialised[other] = true;
    labels[other] = labels[(size_t) live];
    baselines[other] = baselines[(size_t) live];
}

void AbCompare::seedBoth (const juce::String& label)
{
    const auto state = parameterValues.captureAbState();
    const auto values = parameterValues.currentValues();

    for (size_t i = 0; i < 2; ++i)
    {
        slots[i] = state;
        initialised[i] = true;
        labels[i] = label;
        baselines[i] = values;
    }
}

} // namespace vorn
