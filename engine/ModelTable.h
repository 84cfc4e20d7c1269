#pragma once

#include <array>
#include <cstddef>

namespace vorn
{

/** The 32 model constants d0..d31 that shape the filters and the ZX Spectrum 128 levels.
    Roles are fixed; see ModelTable.cpp for the values and why each was chosen. */
struct ModelTable
{
    std::array<double, 32> d {};

    double operator[] (int i) const noexcept { return d[(std::size_t) i]; }

    /** The product's constants. */
    static const ModelTable& standard();
};

} // namespace vorn
