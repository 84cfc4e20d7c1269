#include "presets/FolderBasics.h"

#include "core/ParamIDs.h"
#include "platform/CommitGate.h"
#include "platform/Platform.h"

#include <vector>

namespace vorn::PresetStore
{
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

        if (folder.isDirectory())
            return {};

        // A new folder is a change to the disk like any other: a job given up on makes none.
        if (! Platform::beginChange (folder))
            return "the disk did not answer in time";

        // One level at a time from the top, each below one that is there: JUCE's createDirectory
        // gives up on a parent that another process created between its look and its own
        // attempt (two instances saving their first star at once), and a folder that appeared
        // that way is as good as one made here.
        std::vector<juce::File> missing;
        for (auto f = folder; ! f.isDirectory() && f.getParentDirectory() != f; f = f.getParentDirectory())
            missing.push_back (f);

        for (auto level = missing.rbegin(); level != missing.rend(); ++level)
            if (const auto result = level->createDirectory(); result.failed() && ! level->isDirectory())
                return result.getErrorMessage();

        return folder.isDirectory() ? juce::String() : juce::String ("the folder could not be created");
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
}
