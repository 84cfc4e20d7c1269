/*
 * Declares the adapter that lets browser code reach the plug-in processor's loaded-preset state
 * through the LoadedPresetAccess interface without including the processor's header.
 */
#pragma once

#include "presets/LoadedPresetAccess.h"

namespace vorn
{
    /* A forward declaration is enough because the header holds only a reference. */
    class PluginProcessor;

    /** LoadedPresetAccess over the plug-in's processor. */
    class ProcessorLoadedPreset : public LoadedPresetAccess
    {
    public:
        explicit ProcessorLoadedPreset (PluginProcessor& p) : processor (p) {}

        LoadedPreset getLoadedPreset() override;
        void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                              const Platform::FileIdentity& identity) override;
        PresetRecord captureValues (const juce::String& name, const juce::String& note) override;
        const ParameterRanges* formattingProcessor() override;

    private:
        /* Not owned; the processor must outlive this adapter. */
        PluginProcessor& processor;
    };
}
