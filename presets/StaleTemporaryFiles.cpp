/*
 * Removes the temporary files that interrupted writes left behind, in two places: the preset bank
 * below a root folder and the folder that holds the settings file. Each place is walked by
 * Platform::FolderTreeWalk through removeBelow. It hands every plain file whose name passes a
 * filter to OpenedFolder::removeUnfinishedWrite, together with an age cut-off worked out once from
 * nowMs. isTemporaryNameFor makes the filters: any stem for presets in the bank, and only the
 * settings file's own stem beside it. Both walks share one stop flag, so a stop seen during the
 * first walk also ends the second.
 */
#include "presets/StaleTemporaryFiles.h"

#include "core/ParamIDs.h"
#include "presets/BankWalker.h"
#include "presets/TextRules.h"
#include "platform/FolderTreeWalk.h"

namespace vorn::PresetStore
{
    namespace
    {
        /** Removes the unfinished writes of ours below folder (down to maxDepth levels) whose
            names isTemporaryName accepts. */
        int removeBelow (const juce::File& folder, int maxDepth, juce::int64 writtenBeforeMs,
                         const std::function<bool (const juce::String&)>& isTemporaryName,
                         const std::function<bool()>& shouldStop)
        {
            // Counts only the entries that removeUnfinishedWrite reports as removed, not every
            // name that matched.
            int removed = 0;
            Platform::FolderTreeWalk::walk (folder, maxDepth, shouldStop,
                                            [&] (const Platform::OpenedFolder& opened, const juce::String& name,
                                                 Platform::EntryInfo::Kind kind, int)
            {
                // Folders and other kinds of entry are passed over here; the walk itself decides
                // how deep to go, down to maxDepth.
                if (kind == Platform::EntryInfo::Kind::file && isTemporaryName (name)
                    && opened.removeUnfinishedWrite (name, writtenBeforeMs))
                    ++removed;
            });
            return removed;
        }
    }

    // Cuts the extension off (exact letter case, through endsWith) and requires isTempFileName of
    // what is left. When a stem is given, the part before the last "_temp" must also equal it.
    // Example: "Pad_temp1a2b.settings" with ".settings" and stem "Pad" leaves "Pad_temp1a2b",
    // which passes, and its stem "Pad" matches.
    bool isTemporaryNameFor (const juce::String& name, const juce::String& targetExtension, const juce::String& targetStem)
    {
        // An empty extension matches nothing, so a target without an extension never has temporary
        // files recognised.
        if (targetExtension.isEmpty() || ! name.endsWith (targetExtension))
            return false;

        const auto base = name.dropLastCharacters (targetExtension.length());
        if (! isTempFileName (base))
            return false;

        // An empty stem accepts temporary files of any name, as the bank walk needs for presets of
        // every name.
        return targetStem.isEmpty() || base.upToLastOccurrenceOf ("_temp", false, false) == targetStem;
    }

    int removeStaleTemporaryFiles (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs,
                                   const std::function<bool()>& shouldStop)
    {
        // Files last written after this instant may belong to a write still in progress, so they
        // stay.
        const auto writtenBeforeMs = nowMs - staleTemporaryFileAgeMs;
        int removed = 0;

        // Once told to stop, the walk of the settings folder ends before it begins.
        bool stopped = false;
        // Once shouldStop says true, the flag latches: shouldStop is not asked again, and the
        // settings walk sees the stop at its first check.
        const std::function<bool()> stopRequested = [&stopped, &shouldStop]
        {
            return stopped || (stopped = shouldStop != nullptr && shouldStop());
        };

        // An empty root skips the bank but still tidies the settings folder.
        if (root.getFullPathName().isNotEmpty())
            removed += removeBelow (root, BankWalker::maxFolderDepth, writtenBeforeMs, [] (const juce::String& name)
            {
                return isTemporaryNameFor (name, ParamIDs::presetExtension);
            }, stopRequested);

        // Depth 0 keeps the walk to the settings folder itself.
        if (settingsFile.getFullPathName().isNotEmpty())
            removed += removeBelow (settingsFile.getParentDirectory(), 0, writtenBeforeMs, [&] (const juce::String& name)
            {
                return isTemporaryNameFor (name, settingsFile.getFileExtension(), settingsFile.getFileNameWithoutExtension());
            }, stopRequested);

        return removed;
    }
}
