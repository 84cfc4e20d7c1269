/*
 * Copies the loaded preset and captured values at construction. When the processor offers ranges,
 * it also copies a CopiedRanges built for the captured parameter IDs. Afterwards every call
 * answers from these copies alone. setLoadedPreset updates current and records it in after, so
 * changed() reports what the operation set, while original() keeps the moment of copying.
 */
#include "presets/LoadedPresetSnapshot.h"

#include "presets/TextRules.h"

namespace vorn
{
    LoadedPresetSnapshot::LoadedPresetSnapshot (LoadedPresetAccess& from)
        : before (from.getLoadedPreset()), current (before), values (from.captureValues ({}, {}))
    {
        if (const auto* processorRanges = from.formattingProcessor())
        {
            juce::StringArray ids;
            for (const auto& [id, value] : values.params)
                ids.add (id);

            ranges.emplace (*processorRanges, ids);
        }
    }

    void LoadedPresetSnapshot::setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                                                const Platform::FileIdentity& identity)
    {
        current = { file, mtimeMs, name, identity };
        after = current;
    }

    PresetRecord LoadedPresetSnapshot::captureValues (const juce::String& name, const juce::String& note)
    {
        // The copied values stay as captured; each call returns its own copy carrying this name
        // and note.
        auto r = values;
        r.name = PresetStore::applyModeToName (name, false, 0);
        r.note = PresetStore::applyModeToNote (note, false, 0);
        return r;
    }

    const ParameterRanges* LoadedPresetSnapshot::formattingProcessor()
    {
        return ranges.has_value() ? &*ranges : nullptr;
    }

    bool LoadedPresetSnapshot::same (const LoadedPreset& a, const LoadedPreset& b)
    {
        // Identity counts as equal only when both its text form and its content hash match,
        // besides path, stored time and name.
        return a.file.getFullPathName() == b.file.getFullPathName() && a.mtimeMs == b.mtimeMs && a.name == b.name
               && a.identity.toString() == b.identity.toString() && a.identity.contentHash == b.identity.contentHash;
    }
}
