#include "presets/StaleTemporaryFiles.h"

#include "core/ParamIDs.h"
#include "presets/FolderBasics.h"
#include "presets/TextRules.h"
#include "platform/OpenedFolder.h"

#include <functional>
#include <vector>

namespace vorn::PresetStore
{
    namespace
    {
        bool isStale (const Platform::EntryInfo* info, juce::int64 nowMs)
        {
            return info != nullptr && info->kind == Platform::EntryInfo::Kind::file
                   && info->modifiedMs < nowMs - staleTemporaryFileAgeMs;
        }

        int removeIn (const Platform::OpenedFolder& folder, juce::int64 nowMs,
                      const std::function<bool (const juce::String&)>& isOurs, const std::function<bool()>& stop)
        {
            juce::StringArray names;
            folder.forEachEntry ([&] (const juce::String& name, const Platform::EntryInfo* info)
            {
                if (isStale (info, nowMs) && isOurs (name))
                    names.add (name);
                return ! stop();
            });

            int removed = 0;
            for (const auto& name : names)
            {
                if (stop())
                    break;
                if (folder.removeFile (name))
                    ++removed;
            }
            return removed;
        }
    }

    bool isTemporaryNameFor (const juce::String& name, const juce::String& targetExtension, const juce::String& targetStem)
    {
        if (targetExtension.isEmpty() || ! name.endsWith (targetExtension))
            return false;

        const auto base = name.dropLastCharacters (targetExtension.length());
        if (! isTempFileName (base))
            return false;

        return targetStem.isEmpty() || base.upToLastOccurrenceOf ("_temp", false, false) == targetStem;
    }

    int removeStaleTemporaryFiles (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs,
                                   const std::function<bool()>& shouldStop)
    {
        const auto stop = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };
        int removed = 0;

        if (root.getFullPathName().isNotEmpty())
        {
            const auto isPresetTemp = [] (const juce::String& name)
            {
                return isTemporaryNameFor (name, ParamIDs::presetExtension);
            };

            std::vector<juce::File> pending { root };
            while (! pending.empty() && ! stop())
            {
                const auto current = pending.back();
                pending.pop_back();

                const Platform::OpenedFolder folder (root, current);
                if (! folder.isOpen())
                    continue;

                removed += removeIn (folder, nowMs, isPresetTemp, stop);

                folder.forEachEntry ([&] (const juce::String& name, const Platform::EntryInfo* info)
                {
                    if (info != nullptr && info->kind == Platform::EntryInfo::Kind::folder)
                        pending.push_back (childFile (current, name));
                    return ! stop();
                });
            }
        }

        if (settingsFile.getFullPathName().isNotEmpty() && ! stop())
        {
            const auto folder = settingsFile.getParentDirectory();
            const Platform::OpenedFolder opened (folder, folder);
            removed += removeIn (opened, nowMs, [&] (const juce::String& name)
            {
                return isTemporaryNameFor (name, settingsFile.getFileExtension(), settingsFile.getFileNameWithoutExtension());
            }, stop);
        }

        return removed;
    }
}
