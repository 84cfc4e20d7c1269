#include "engine/ParameterMirror.h"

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
    switch (p)
    {
        case EngineParameter::transformers: return 1.0f;
        case EngineParameter::holdRate:     return 8.0f;
        case EngineParameter::division:     return 10.0f;   // "1/16"
        case EngineParameter::holdSegment:  return 50.0f;
        case EngineParameter::bits:         return 2.0f;    // "16 bit"
        case EngineParameter::bypass:
        case EngineParameter::match:
        case EngineParameter::mix:
        case EngineParameter::output:
        case EngineParameter::input:
        case EngineParameter::hold:
        case EngineParameter::model:
        case EngineParameter::rate:
        case EngineParameter::multiply:
        case EngineParameter::zxChannels:
        case EngineParameter::none:
        default:                            return 0.0f;
    }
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
