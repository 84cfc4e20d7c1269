/*
 * Adapts the plug-in processor to LoadedPresetAccess by passing each call straight to it, so the
 * loaded preset's file, modification time, name and identity, and captured values, all live in the
 * processor.
 */
#include "browser/ProcessorLoadedPreset.h"

#include "plugin/PluginProcessor.h"

namespace vorn
{
    LoadedPreset ProcessorLoadedPreset::getLoadedPreset()
    {
        LoadedPreset p;
        // Fills the record's fields through out-parameters; the processor takes the time before
        // the name here but after it in setLoadedPreset.
        processor.getLoadedPreset (p.file, p.mtimeMs, p.name, p.identity);
        return p;
    }

    void ProcessorLoadedPreset::setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                                                 const Platform::FileIdentity& identity)
    {
        processor.setLoadedPreset (file, name, mtimeMs, identity);
    }

    PresetRecord ProcessorLoadedPreset::captureValues (const juce::String& name, const juce::String& note)
    {
        return processor.captureValues (name, note);
    }

    const ParameterRanges* ProcessorLoadedPreset::formattingProcessor()
    {
        // Hands back the processor itself, which the language allows only because PluginProcessor
        // derives from ParameterRanges.
        return &processor;
    }
}
