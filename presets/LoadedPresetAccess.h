#pragma once

#include "core/PresetRecord.h"
#include "platform/FileIdentity.h"
#include "presets/ParameterRanges.h"

namespace vorn
{
    /** The loaded preset as the processor keeps it, read at one moment. */
    struct LoadedPreset
    {
        juce::File file;            // empty when none is loaded
        juce::int64 mtimeMs = 0;    // the last-write time stored at load or save; 0 when unknown
        juce::String name;
        Platform::FileIdentity identity;   // the file's whole identity at load or save; unknown when not known
    };

    /** What the bank operations need of the processor, and nothing more: they never see the
        processor class. ProcessorLoadedPreset connects the real one; tests pass their own. */
    class LoadedPresetAccess
    {
    public:
        virtual ~LoadedPresetAccess() = default;

        /** File, stored time, name and identity under one acquisition of the processor's lock. */
        virtual LoadedPreset getLoadedPreset() = 0;

        /** Makes file the loaded preset with this name, stored last-write time and identity. */
        virtual void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                                      const Platform::FileIdentity& identity) = 0;

        /** The live preset values with this name and description (mode labels removed). */
        virtual PresetRecord captureValues (const juce::String& name, const juce::String& note) = 0;

        /** The processor's parameter ranges, which decide how the startup Default writes its
            values; null writes plain numbers. */
        virtual const ParameterRanges* formattingProcessor() = 0;
    };
}
