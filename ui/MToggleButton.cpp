/*
 * Construction adds nothing to the toggle button's own defaults.
 */
#include "ui/MToggleButton.h"

namespace vorn
{
    MToggleButton::MToggleButton() = default;
}
