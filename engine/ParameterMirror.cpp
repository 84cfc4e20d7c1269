#include "engine/ParameterMirror.h"

#include "core/ParameterRows.h"

#include <cmath>

namespace vorn
{

ParameterMirror::ParameterMirror() noexcept
{
    for (int i = 0; i < size; ++i)
        values[(std::size_t) i].store (defaultValue ((EngineParameter) i));
}

float ParameterMirror::defaultValue (EngineParameter p) noexcept
{
    // A value the engine keeps starts where its host parameter does.
    const auto* row = ParameterRows::drivingRow (p);
    return row != nullptr ? row->defaultValue : 0.0f;
}

void ParameterMirror::set (EngineParameter p, float value) noexcept
{
    // A host can hand a parameter a NaN or an infinity; in the mirror it would turn into an
    // undefined choice index or a NaN gain on every sample. Such a value changes nothing.
    if (! std::isfinite (value))
        return;

    const bool counted = p != EngineParameter::bypass && p != EngineParameter::output
                      && p != EngineParameter::input && p != EngineParameter::match;
    if (counted)
        changeCounter.fetch_add (1);

    if (p != EngineParameter::none)
        values[(std::size_t) p].exchange (value);
}

} // namespace vorn
