#include "presets/BankFolders.h"

#include "core/ParamIDs.h"
#include "presets/SettingsFile.h"
#include "presets/StaleTemporaryFiles.h"
#include "platform/Platform.h"

#include <vector>

namespace vorn::PresetStore
{
    juce::File createBankRoot()
    {
        const auto base = Platform::documentsFolder();
        const auto root = childFile (childFile (childFile (base, "Orvane"), ParamIDs::productName), "Presets");

        if (root.getFullPathName().isNotEmpty() && ! root.exists())
            root.createDirectory();

        return root;
    }

    juce::File bankRoot()
    {
        // Once per process, at the first use of the bank: temporary files that a stopped
        // process left behind go (the browser never lists them, so nobody else would).
        static const juce::File root = []
        {
            auto r = createBankRoot();
            removeStaleTemporaryFiles (r, globalSettingsFile(), juce::Time::currentTimeMillis());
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

    juce::File childFile (const juce::File& folder, const juce::String& name)
    {
        const auto path = folder.getFullPathName();
        if (path.isEmpty() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
            return {};

        return juce::File (path.endsWithChar ('/') ? path + name : path + "/" + name);
    }

    juce::String ensureFolder (const juce::File& folder)
    {
        if (folder.getFullPathName().isEmpty())
            return "no folder is named";

        const auto result = folder.createDirectory();
        if (folder.isDirectory())
            return {};

        return result.failed() ? result.getErrorMessage() : juce::String ("the folder could not be created");
    }

    bool countFolderContents (const juce::File& folder, int& presets, int& others)
    {
        presets = 0;
        others = 0;

        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return true;

        int all = 0;
        bool listedAll = true;
        std::vector<juce::File> pending { folder };

        while (! pending.empty())
        {
            const auto current = pending.back();
            pending.pop_back();

            listedAll = Platform::forEachEntryKind (current, [&] (const juce::String& name, Platform::EntryInfo::Kind kind)
            {
                if (name.startsWithChar ('.'))
                    return true;

                const auto f = childFile (current, name);

                // A link counts as what it is on its own; a link to a folder is never entered.
                if (kind == Platform::EntryInfo::Kind::folder)
                    pending.push_back (f);
                else if (kind != Platform::EntryInfo::Kind::link || ! f.isDirectory())
                {
                    ++all;
                    if (name.endsWithIgnoreCase (ParamIDs::presetExtension))
                        ++presets;
                }
                return true;
            }) && listedAll;
        }

        others = juce::jmax (0, all - presets);
        return listedAll;
    }

    juce::String systemReasonText (const juce::String& reason)
    {
        // The system's sentence ("No space left on device") continues ours; a word in capitals
        // ("EROFS") keeps them.
        auto text = reason.trim().trimCharactersAtEnd (".");
        if (text.length() > 1 && juce::CharacterFunctions::isUpperCase (text[0])
            && ! juce::CharacterFunctions::isUpperCase (text[1]))
            text = text.substring (0, 1).toLowerCase() + text.substring (1);
        return text;
    }

    juce::String reasonInBrackets (const juce::String& reason)
    {
        return reason.trim().isEmpty() ? juce::String() : " (" + systemReasonText (reason) + ")";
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
