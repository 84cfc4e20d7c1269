/*
 * Creates one listener for each parameter row that drives the engine, with the row's target and
 * ID, and registers it with the parameter tree; the destructor unregisters each one by its stored
 * ID. pushAll forwards every bound parameter's raw value to the engine, and the static lookups
 * answer from the rows alone, without an instance.
 */
#include "plugin/EngineBinding.h"

#include "core/ParameterRows.h"

namespace vorn
{

EngineBinding::EngineBinding (juce::AudioProcessorValueTreeState& t, AudioEngine& e)
    : tree (t), engine (e)
{
    for (const auto& row : ParameterRows::rows())
    {
        if (! row.drivesEngine())
            continue;

        // The vector owns each listener for as long as it stays registered, until the destructor
        // removes it.
        listeners.push_back (std::make_unique<Listener> (engine, row.target, row.id));
        tree.addParameterListener (row.id, listeners.back().get());

        // The parameters that glide, each in its host parameter's normalised domain.
        if (row.smoothing != SmoothingSlot::none)
            engine.wireSmoothing ((int) row.smoothing, tree.getParameter (row.id)->getNormalisableRange(), row.target);
    }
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
    return targetFor (id) != EngineParameter::none;
}

EngineParameter EngineBinding::targetFor (const juce::String& id)
{
    const auto* row = ParameterRows::find (id);
    return row != nullptr ? row->target : EngineParameter::none;
}

} // namespace vorn
