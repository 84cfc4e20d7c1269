#pragma once

namespace vorn
{

/** What a host parameter drives in the engine. The processor binds each of its parameters to one
    of these once, when it is built; the engine never looks at a parameter's ID. */
enum class EngineParameter
{
    bypass,
    match,
    transformers,
    mix,
    output,
    input,
    hold,
    holdRate,
    division,
    holdSegment,
    model,
    bits,
    rate,
    multiply,
    zxChannels,

    /** A parameter the engine keeps no value of: a change of it only counts as a change. */
    none
};

} // namespace vorn
