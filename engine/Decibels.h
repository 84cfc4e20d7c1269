#pragma once

#include <cmath>

namespace vorn
{

/** A level in dB as a linear gain, the engine's one rule for it: 10^(dB/20), exactly 1 within a
    millionth of a dB of 0 (so that 0 dB is a true bypass), and 0 from -100 dB down (and for a
    level that is not a number). */
inline double dbToGain (double db) noexcept
{
    if (db > -1.0e-6 && db < 1.0e-6)
        return 1.0;

    return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0;
}

} // namespace vorn
