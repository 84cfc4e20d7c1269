#pragma once

#include "core/EngineParameter.h"

#include <array>
#include <atomic>

namespace vorn
{

/** The engine's copy of the host parameters: one atomic float each, stored from any thread that
    changes a parameter and read by the audio thread, plus a count of the changes that alter the
    sound (MATCH pauses its measurement after each). Starts at the defaults of the parameter rows
    that drive it, as the host parameters do. */
class ParameterMirror
{
public:
    static constexpr int size = (int) EngineParameter::none;

    ParameterMirror() noexcept;

    static float defaultValue (EngineParameter p) noexcept;

    /** Any thread. Counts the change (unless it is Bypass, Output, Input or Match), then stores
        the value; a non-finite value changes nothing. */
    void set (EngineParameter p, float value) noexcept;

    float get (EngineParameter p) const noexcept { return values[(std::size_t) p].load(); }

    /** A choice parameter's index: (int) (value + 0.5). */
    int index (EngineParameter p) const noexcept { return toIndex (get (p)); }

    /** An on/off parameter: on above 0.5. */
    bool isOn (EngineParameter p) const noexcept { return get (p) > 0.5f; }

    /** The atomic a smoothing slot follows. */
    const std::atomic<float>& source (EngineParameter p) const noexcept { return values[(std::size_t) p]; }

    int getChangeCount() const noexcept { return changeCounter.load(); }

    static int toIndex (float choiceValue) noexcept { return (int) (choiceValue + 0.5f); }

private:
    std::array<std::atomic<float>, (std::size_t) size> values;
    std::atomic<int> changeCounter { 0 };
};

} // namespace vorn
