#pragma once

#include <atomic>

namespace vorn
{

/** The help switch: whether hover help shows in the help bar. One per process, shared by every
    instance; 1 = on, 0 = off. The editor owns and toggles it; its stored value is read once per
    process, when the first processor is built. */
inline std::atomic<int> tooltipOn { 0 };

/** The settings key of the help switch. */
inline constexpr const char* tooltipSettingKey = "tooltip_on";

/** Reads the stored switch into tooltipOn: 1 is on, anything else (missing, 2, -1) off, as is
    a settings file that does not answer within DiskWorker's bound. */
void readTooltipSetting();

/** readTooltipSetting the first time it is called in the process, nothing afterwards. Safe on
    any thread. */
void readTooltipSettingOnce();

} // namespace vorn
