#pragma once

#include "presets/BankIndex.h"
#include "presets/BankOperations.h"
#include "core/PresetRecord.h"
#include "platform/DiskWorker.h"
#include "platform/DiskWrite.h"
#include "platform/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vorn
{
    /** The browser's and the bank bar's questions to the disk outside the bank's walk: folder
        listings, the checks that a file is still there, counts and single preset reads. Each is
        asked on a DiskWorker and waited for with its bound, so that a folder on a hung network
        or FUSE mount never holds the message thread; no answer in time comes back as none,
        and the caller goes on from what it knew (the last index) or says so.

        Every question takes copies and asks through functions without state (never the
        caller), because a question given up on may still run after its caller is gone.

        Message thread. */
    class BankDiskQueries
    {
    public:
        /** A folder's presets as full paths; a plain function, as the browser's listings are. */
        using Lister = juce::StringArray (*) (const juce::File& folder);

        std::optional<juce::StringArray> list (Lister lister, const juce::File& folder);

        /** True when a folder is at f. */
        std::optional<bool> isFolder (const juce::File& f);

        /** The last-write time of f in milliseconds since 1970; 0 when it cannot be read. */
        std::optional<juce::int64> lastWriteMs (const juce::File& f);

        /** True when something that is no folder is at f. */
        std::optional<bool> existsAsFile (const juce::File& f);

        /** BankOperations::missingFileText for file. */
        std::optional<juce::String> missingFileText (const juce::File& file, const juce::String& consequence);

        /** PresetStore::existingFavouriteFiles for keys. */
        std::optional<juce::StringArray> existingFavouriteFiles (const juce::StringArray& keys);

        /** PresetStore::goneFavouriteKeys for keys. */
        std::optional<juce::StringArray> goneFavouriteKeys (const juce::StringArray& keys);

        /** BankOperations::FolderContents::of. */
        std::optional<BankOperations::FolderContents> countContents (const juce::File& folder);

        /** A preset read with PresetStore::readPresetFile. */
        struct Read
        {
            bool parsed = false;
            PresetRecord record;
            juce::int64 modifiedMs = 0;
            Platform::FileIdentity identity;
        };

        std::optional<Read> readPreset (const juce::File& file);

        /** True when every place answered a look-up (whatever it said) in time: the probe that a
            bank operation makes before it touches the disk, so that a folder on a hung mount holds
            this worker, not the message thread. Empty files are left out. */
        bool answers (const juce::Array<juce::File>& places);

        /** Makes sure the bank root is there (created when missing) and tells whether it holds
            an entry whose name does not begin with "." (none when root is no folder). */
        std::optional<bool> rootHoldsEntries (const juce::File& root);

        /** Runs a job that changes the disk on this worker (DiskWrite::run): while it hangs, the
            questions above give up at once, as behind any stuck question. */
        template <typename Result>
        typename DiskWrite<Result>::Wait write (DiskWrite<Result>& job) { return job.run (worker); }

        /** A question given up on still runs: the next ones give up at once. */
        bool isStuck() const { return worker.isStuck(); }

    private:
        DiskWorker worker;
    };
}
