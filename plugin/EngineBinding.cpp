#include "plugin/EngineBinding.h"

#include "core/ParamIDs.h"

namespace vorn
{

EngineBinding::EngineBinding (juce::AudioProcessorValueTreeState& t, AudioEngine& e, const juce::StringArray& ids)
    : tree (t), engine (e)
{
    for (const auto& id : ids)
    {
        if (! isBound (id))
            continue;

        listeners.push_back (std::make_unique<Listener> (engine, targetFor (id), id));
        tree.addParameterListener (id, listeners.back().get());
    }

    // The parameters that glide, each in its host parameter's normalised domain.
    const auto smooth = [this] (int slot, const juce::String& id, EngineParameter target)
    {
        engine.wireSmoothing (slot, tree.getParameter (id)->getNormalisableRange(), target);
    };
    smooth (SmoothingSlots::inputSlot, ParamIDs::input, EngineParameter::input);
    smooth (SmoothingSlots::mixSlot, ParamIDs::mix, EngineParameter::mix);
    smooth (SmoothingSlots::outputSlot, ParamIDs::output, EngineParameter::output);
    smooth (SmoothingSlots::holdRateSlot, ParamIDs::holdRate, EngineParameter::holdRate);
    smooth (SmoothingSlots::segmentSlot, ParamIDs::holdSegment, EngineParameter::holdSegment);
}

EngineBinding::~EngineBinding()
{
    for (const auto& l : listeners)
        tree.removeParameterListener (l->id, l.get());
}

void EngineBinding::pushAll() const
{
    for (const auto& l : listeners)
        if (const auto* raw = tree.getRawParameterValue (l->id))
            engine.setParameter (l->target, raw->load());
}

bool EngineBinding::isBound (const juce::String& id)
{
    // The old Division stays in the state for old projects; nothing in the engine follows it.
    return id != ParamIDs::divisionOld;
}

EngineParameter EngineBinding::targetFor (const juce::String& id)
{
    static const std::pair<const juce::String*, EngineParameter> table[] = {
        { &ParamIDs::bypass, EngineParameter::bypass },
        { &ParamIDs::match, EngineParameter::match },
        { &ParamIDs::transformers, EngineParameter::transformers },
        { &ParamIDs::mix, EngineParameter::mix },
        { &ParamIDs::output, EngineParameter::output },
        { &ParamIDs::input, EngineParameter::input },
        { &ParamIDs::hold, EngineParameter::hold },
        { &ParamIDs::holdRate, EngineParameter::holdRate },
        { &ParamIDs::division, EngineParameter::division },
        { &ParamIDs::holdSegment, EngineParameter::holdSegment },
        { &ParamIDs::model, EngineParameter::model },
        { &ParamIDs::bits, EngineParameter::bits },
        { &ParamIDs::rate, EngineParameter::rate },
        { &ParamIDs::multiply, EngineParameter::multiply },
        { &ParamIDs::zxChannels, EngineParameter::zxChannels },
    };

    for (const auto& [name, target] : table)
        if (id == *name)
            return target;

    return EngineParameter::none;
}

} // namespace vorn
