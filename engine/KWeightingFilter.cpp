#include "engine/KWeightingFilter.h"

#include <cmath>

namespace vorn
{

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;
}

KWeightingFilter::Section KWeightingFilter::shelfFor (double sampleRate) noexcept
{
    // The shelf of the standard's 48 kHz table, expressed by its analogue prototype so that
    // every rate gets the same curve (up to the bilinear warping near Nyquist).
    const double k = std::tan (pi * 1681.974450955532 / sampleRate);
    const double vh = std::pow (10.0, 3.99984385397 / 20.0);
    const double vb = std::pow (vh, 0.499666774155);
    const double q = 0.7071752369554193;
    const double a0 = 1.0 + k / q + k * k;

    Section s;
    s.b0 = (vh + vb * k / q + k * k) / a0;
    s.b1 = 2.0 * (k * k - vh) / a0;
    s.b2 = (vh - vb * k / q + k * k) / a0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    return s;
}

KWeightingFilter::Section KWeightingFilter::highPassFor (double sampleRate) noexcept
{
    const double k = std::tan (pi * 38.13547087613982 / sampleRate);
    const double q = 0.5003270373253953;
    const double a0 = 1.0 + k / q + k * k;

    // The numerator stays (1, -2, 1), unnormalised, exactly as the standard's table has it.
    Section s;
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    return s;
}

void KWeightingFilter::prepare (double sampleRate) noexcept
{
    sections.setSections ({ shelfFor (sampleRate), highPassFor (sampleRate) });
    reset();
}

} // namespace vorn
