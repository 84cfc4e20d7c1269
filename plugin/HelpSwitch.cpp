#include "plugin/HelpSwitch.h"

#include "core/NumberText.h"
#include "platform/DiskWorker.h"
#include "presets/SettingsFile.h"

#include <mutex>

namespace vorn
{

void readTooltipSetting()
{
    // The settings folder may lie on a mount that stops answering, and a host builds its
    // processors on its message thread: a read that does not answer within the bound leaves
    // the switch at its default.
    DiskWorker disk;
    const auto text = disk.call<juce::String> ([] { return PresetStore::readGlobalSetting (tooltipSettingKey, "0"); });
    const int stored = NumberText::readInt (text.value_or ("0"));
    tooltipOn.store (stored == 1 ? 1 : 0);
}

void readTooltipSettingOnce()
{
    static std::once_flag once;
    std::call_once (once, readTooltipSetting);
}

} // namespace vorn
