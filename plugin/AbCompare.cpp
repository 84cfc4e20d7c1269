#include "plugin/AbCompare.h"

#include "core/ParamIDs.h"
#include "plugin/PluginProcessor.h"

AbCompare::AbCompare (PluginProcessor& p) : owner (p) {}

int AbCompare::select (int slot)
{
    if (slot == live || (slot != 0 && slot != 1))
        return 0;

    slots[(size_t) live] = owner.captureAbState();
    initialised[(size_t) live] = true;

    const auto target = (size_t) slot;
    int result = 1;

    if (initialised[target])
    {
        owner.applyValues (slots[target]);

        // Presets never set Match, so applyValues leaves it alone; a slot brings it back itself.
        const auto& params = slots[target].params;
        const auto m = params.find (ParamIDs::match);
        if (m != params.end())
        {
            auto& tree = owner.getValueTreeState();
            const auto* raw = tree.getRawParameterValue (ParamIDs::match);
            if (raw == nullptr || raw->load() != m->second)
                if (auto* p = tree.getParameter (ParamIDs::match))
                    PluginProcessor::setWithGesture (*p, m->second);
        }

        result = 2;
    }
    else
    {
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
    slots[other] = owner.captureAbState();
    initialised[other] = true;
    labels[other] = labels[(size_t) live];
    baselines[other] = baselines[(size_t) live];
}

void AbCompare::seedBoth (const juce::String& label)
{
    const auto state = owner.captureAbState();
    const auto values = owner.currentValues();

    for (size_t i = 0; i < 2; ++i)
    {
        slots[i] = state;
        initialised[i] = true;
        labels[i] = label;
        baselines[i] = values;
    }
}
