/*
 * Runs each disk question as a lambda on the DiskWorker through worker.call, which hands back the
 * lambda's result, or no value when the worker gave no answer in time. Each lambda captures its
 * arguments by value and calls only free or static functions, never this object. The worker can
 * then run a question after the caller has stopped waiting without reaching anything the caller
 * owns. answers and rootHoldsEntries add their own small logic on the worker side; the others pass
 * straight through.
 */
#include "browser/BankDiskQueries.h"

#include "platform/Platform.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"

namespace vorn
{
    std::optional<juce::StringArray> BankDiskQueries::list (Lister lister, const juce::File& folder)
    {
        // lister is a plain function pointer, so the capture holds nothing of the caller.
        return worker.call<juce::StringArray> ([lister, folder] { return lister (folder); });
    }

    std::optional<bool> BankDiskQueries::isFolder (const juce::File& f)
    {
        return worker.call<bool> ([f] { return Platform::isFolder (f); });
    }

    std::optional<juce::int64> BankDiskQueries::lastWriteMs (const juce::File& f)
    {
        return worker.call<juce::int64> ([f]
        {
            juce::int64 ms = 0;
            // ms is only returned when lastWriteTimeMs reports success; otherwise the answer is 0.
            return Platform::lastWriteTimeMs (f, ms) ? ms : 0;
        });
    }

    std::optional<bool> BankDiskQueries::existsAsFile (const juce::File& f)
    {
        return worker.call<bool> ([f] { return Platform::existsAsFile (f); });
    }

    std::optional<juce::String> BankDiskQueries::missingFileText (const juce::File& file, const juce::String& consequence)
    {
        return worker.call<juce::String> ([file, consequence] { return BankOperations::missingFileText (file, consequence); });
    }

    std::optional<juce::StringArray> BankDiskQueries::existingFavouriteFiles (const juce::StringArray& keys)
    {
        return worker.call<juce::StringArray> ([keys] { return PresetStore::existingFavouriteFiles (keys); });
    }

    std::optional<juce::StringArray> BankDiskQueries::goneFavouriteKeys (const juce::StringArray& keys)
    {
        return worker.call<juce::StringArray> ([keys] { return PresetStore::goneFavouriteKeys (keys); });
    }

    std::optional<BankOperations::FolderContents> BankDiskQueries::countContents (const juce::File& folder)
    {
        return worker.call<BankOperations::FolderContents> ([folder] { return BankOperations::FolderContents::of (folder); });
    }

    std::optional<BankDiskQueries::Read> BankDiskQueries::readPreset (const juce::File& file)
    {
        return worker.call<Read> ([file]
        {
            Read read;
            // readPresetFile's return value becomes parsed, while record, modifiedMs and identity
            // are filled through the reference and pointers in the same job, so all four come from
            // one read.
            read.parsed = PresetStore::readPresetFile (file, read.record, &read.modifiedMs, &read.identity);
            return read;
        });
    }

    bool BankDiskQueries::answers (const juce::Array<juce::File>& places)
    {
        // A look-up of the full path goes through every folder on the way, the root's own
        // mount included, so a hung one anywhere along it holds the worker here.
        return worker.call<bool> ([places]
        {
            // Each isFolder answer is thrown away: only reaching the end of the loop matters.
            for (const auto& f : places)
                if (f.getFullPathName().isNotEmpty())
                    Platform::isFolder (f);
            // The job's result is always true, so has_value alone tells whether every look-up
            // finished in time.
            return true;
        }).has_value();
    }

    std::optional<bool> BankDiskQueries::rootHoldsEntries (const juce::File& root)
    {
        return worker.call<bool> ([root]
        {
            // An empty path gives false before any directory is created.
            if (root.getFullPathName().isEmpty())
                return false;

            // createDirectory's result is not checked; isDirectory below decides whether anything
            // is counted.
            if (! root.exists())
                root.createDirectory();

            bool holds = false;
            if (root.isDirectory())
                Platform::forEachEntryKind (root, [&holds] (const juce::String& name, Platform::EntryInfo::Kind)
                                            {
                                                // Each name beginning with '.' sets holds back to
                                                // false and returns true. The first other name
                                                // leaves holds true and returns false.
                                                holds = ! name.startsWithChar ('.');
                                                return ! holds;
                                            });
            return holds;
        });
    }
}
