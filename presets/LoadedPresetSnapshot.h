#pragma once

#include "presets/CopiedRanges.h"
#include "presets/LoadedPresetAccess.h"

#include <optional>

namespace vorn
{
    /** The processor's loaded preset, its live values and its parameter ranges, copied at one
        moment: what a bank operation run on a disk worker works from, so that it never reaches
        the processor itself (the processor may be gone by the time a hung write ends). What the
        operation makes the loaded preset is kept (changed) for the message thread to hand to
        the processor afterwards. Copyable; one thread at a time. */
    class LoadedPresetSnapshot : public LoadedPresetAccess
    {
    public:
        /** Copies from's loaded preset, values and ranges now. */
        explicit LoadedPresetSnapshot (LoadedPresetAccess& from);

        LoadedPreset getLoadedPreset() override { return current; }

        /** Kept, not passed on: see changed. */
        void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                              const Platform::FileIdentity& identity) override;

        /** The values copied at construction, with name and note as the processor's capture
            gives them (their channel-mode labels removed). */
        PresetRecord captureValues (const juce::String& name, const juce::String& note) override;

        const ParameterRanges* formattingProcessor() override;

        /** The loaded preset as it was copied. */
        const LoadedPreset& original() const noexcept { return before; }

        /** What the operation made the loaded preset; none when it left it alone. */
        const std::optional<LoadedPreset>& changed() const noexcept { return after; }

        /** True when a and b are the same loaded preset: file, stored time, name and identity. */
        static bool same (const LoadedPreset& a, const LoadedPreset& b);

    private:
        LoadedPreset before, current;
        std::optional<LoadedPreset> after;
        PresetRecord values;
        std::optional<CopiedRanges> ranges;
    };
}
