#include "plugin/PresetValues.h"

#include "core/ParamIDs.h"
#include "presets/TextRules.h"

namespace vorn
{
    PresetValues::PresetValues (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& tree, AudioEngine& e)
        : processor (p), parameters (tree), engine (e)
    {
    }

    bool PresetValues::isExcludedFromPresets (const juce::String& id)
    {
        return id == ParamIDs::match || id == ParamIDs::transformers || id == ParamIDs::divisionOld;
    }

    void PresetValues::setWithGesture (juce::RangedAudioParameter& p, float plainValue)
    {
        const auto& range = p.getNormalisableRange();
        p.beginChangeGesture();
        p.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
        p.endChangeGesture();
    }

    PresetRecord PresetValues::captureValues (const juce::String& name, const juce::String& note)
    {
        PresetRecord r;

        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (! isExcludedFromPresets (p->paramID))
                    if (const auto* raw = parameters.getRawParameterValue (p->paramID))
                        r.params[p->paramID] = raw->load();

        r.name = PresetStore::applyModeToName (name, false, 0);
        r.note = PresetStore::applyModeToNote (note, false, 0);
        return r;
    }

    PresetRecord PresetValues::captureAbState()
    {
        auto r = captureValues ({}, {});
        r.params.erase (ParamIDs::bypass);

        if (const auto* match = parameters.getRawParameterValue (ParamIDs::match))
            r.params[ParamIDs::match] = match->load();

        return r;
    }

    ValueMap PresetValues::currentValues()
    {
        ValueMap values;

        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (const auto* raw = parameters.getRawParameterValue (p->paramID))
                    values[p->paramID] = raw->load();

        return values;
    }

    void PresetValues::settleOnTreeValues()
    {
        // The tree passes a restored value on only when its plain value differs from the one
        // in force, and an on/off parameter keeps the normalised value it was last given (a
        // host may send 0.6 for "on"): the host would read that back instead of the restored
        // value, and a restore would not give the same values whatever was set before it.
        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (const auto* raw = parameters.getRawParameterValue (p->paramID))
                {
                    const auto& range = p->getNormalisableRange();
                    const float exact = range.convertTo0to1 (range.snapToLegalValue (raw->load()));
                    if (p->getValue() != exact)
                        p->setValueNotifyingHost (exact);
                }
    }

    void PresetValues::applyValues (const PresetRecord& r)
    {
        // A load jumps (with a short straight ramp) instead of gliding. The second request
        // covers values set after an audio block consumed the first.
        engine.requestSnap();

        for (const auto& [id, value] : r.params)
        {
            if (isExcludedFromPresets (id))
                continue;

            const auto* raw = parameters.getRawParameterValue (id);
            if (raw != nullptr && raw->load() == value)
                continue;

            if (auto* p = parameters.getParameter (id))
                setWithGesture (*p, value);
        }

        engine.requestSnap();
    }
}
