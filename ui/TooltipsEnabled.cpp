/*
 * Holds the one process-wide hover-help query function in a function-local static.
 */
#include "ui/TooltipsEnabled.h"

namespace vorn
{
    std::function<bool()>& tooltipsEnabledProvider()
    {
        static std::function<bool()> provider;
        return provider;
    }
}
