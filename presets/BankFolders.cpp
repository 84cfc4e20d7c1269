#include "presets/BankFolders.h"

#include "core/ParamIDs.h"
#include "presets/SettingsFile.h"
#include "presets/StaleTemporaryFiles.h"
#include "presets/SystemReasons.h"
#include "platform/DiskWorker.h"
#include "platform/RegisteredThread.h"
#include "platform/Platform.h"

#include <atomic>
#include <memory>

namespace vorn::PresetStore
{
    juce::File bankRootPath()
    {
        const auto base = Platform::documentsFolder();
        return childFile (childFile (childFile (base, "Orvane"), ParamIDs::productName), "Presets");
    }

    juce::File createBankRoot()
    {
        const auto root = bankRootPath();

        if (root.getFullPathName().isNotEmpty() && ! root.exists())
            root.createDirectory();

        return root;
    }

    bool prepareBankRoot (const juce::File& root, const juce::File& settingsFile, juce::int64 nowMs)
    {
        // The job outlives a call given up on: it shares only the flag that tells it so.
        auto givenUp = std::make_shared<std::atomic<bool>> (false);
        DiskWorker disk;
        const auto answer = disk.call<bool> ([root, settingsFile, nowMs, givenUp]
        {
            if (root.getFullPathName().isNotEmpty() && ! Platform::isFolder (root) && ! root.exists())
                root.createDirectory();

            // Late, another instance may already be writing: the tidy-up waits for the next
            // process rather than race it, also when it is given up on halfway. It also ends
            // halfway when the last instance goes, so that the host may unload the plug-in.
            const auto shouldStop = [givenUp] { return givenUp->load() || RegisteredThread::stopRequested(); };
            if (shouldStop())
                return false;

            removeStaleTemporaryFiles (root, settingsFile, nowMs, shouldStop);
            return true;
        });

        if (! answer.has_value())
            givenUp->store (true);
        return answer.value_or (false);
    }

    juce::File bankRoot()
    {
        // Once per process, at the first use of the bank: temporary files that a stopped
        // process left behind go (the browser never lists them, so nobody else would). Every
        // caller waits for that, so no longer than the bound.
        static const juce::File root = []
        {
            auto r = bankRootPath();
            prepareBankRoot (r, globalSettingsFile(), juce::Time::currentTimeMillis());
            return r;
        }();
        return root;
    }

    juce::File defaultPresetFile()
    {
        const auto exact = childFile (bankRoot(), "Default" + ParamIDs::presetExtension);
        if (exact.getFullPathName().isEmpty() || exact.exists() || exact.isSymbolicLink())
            return exact;

        // Letter case never makes two names in the bank: a Default that a SAVE or a rename gave
        // other letter case is still the Default, or the next instance would write a second one
        // beside it and start from that instead of the user's own.
        const auto spellings = Platform::entriesIgnoringCase (exact);
        return spellings.isEmpty() ? exact : spellings.getFirst();
    }

    bool isDefaultPreset (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const auto defaultPath = defaultPresetFile().getFullPathName();
        return path.isNotEmpty() && defaultPath.isNotEmpty() && Platform::equalsIgnoringCase (path, defaultPath);
    }

    juce::String defaultWriteErrorText (const juce::File& defaultFile, const juce::String& reason)
    {
        if (defaultFile.getFullPathName().isNotEmpty())
        {
            if (defaultFile.isDirectory())
                return "The Default is a folder. Remove it.";

            if (defaultFile.existsAsFile() && Platform::isReadOnly (defaultFile))
                return "The Default is locked. Unlock it.";
        }

        return "Cannot write the Default to the bank" + reasonInBrackets (reason) + ".";
    }
}
