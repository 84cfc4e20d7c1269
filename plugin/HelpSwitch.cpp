#include "plugin/HelpSwitch.h"

#include "core/NumberText.h"
#include "presets/SettingsFile.h"

#include <mutex>

namespace vorn
{

void readTooltipSetting()
{
    const int stored = NumberText::readInt (PresetStore::readGlobalSetting (tooltipSettingKey, "0"));
    tooltipOn.store (stored == 1 ? 1 : 0);
}

void readTooltipSettingOnce()
{
    static std::once_flag once;
    std::call_once (once, readTooltipSetting);
}

} // namespace vorn
