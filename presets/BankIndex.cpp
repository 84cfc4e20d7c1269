/*
 * Answers the questions the browser asks of one finished BankIndex without reading the disk. find
 * maps an exact path through byPath to its entry. presetsIn and listedPath answer from
 * presetsByFolder, and listedPath falls back to a folder key and a listed path that equal the
 * asked ones ignoring letter case. sortAsListed puts one folder's paths in the folder view's order
 * and is the order presetsByFolder keeps.
 */
#include "presets/BankIndex.h"

#include "core/ParamIDs.h"
#include "platform/Platform.h"

#include <algorithm>
#include <vector>

namespace vorn
{
    const BankIndex::Entry* BankIndex::find (const juce::String& path) const
    {
        const auto it = byPath.find (path);
        // A position in byPath that lies outside entries gives null, never a read past the vector.
        if (it == byPath.end() || it->second < 0 || it->second >= (int) entries.size())
            return nullptr;
        return &entries[(size_t) it->second];
    }

    const juce::StringArray& BankIndex::presetsIn (const juce::String& folderPath) const
    {
        // The result is a reference, so a miss needs an object that outlives the call: one static
        // empty array serves every miss.
        static const juce::StringArray none;
        const auto it = presetsByFolder.find (folderPath);
        return it != presetsByFolder.end() ? it->second : none;
    }

    juce::String BankIndex::listedPath (const juce::String& path) const
    {
        // The exact spelling is tried before any case variant, so a listed "Warm" wins over a
        // listed "WARM" when "Warm" is asked for.
        const auto inList = [&path] (const juce::StringArray& list)
        {
            if (list.contains (path))
                return path;

            for (const auto& listed : list)
                if (Platform::equalsIgnoringCase (listed, path))
                    return listed;

            return juce::String();
        };

        // The folder is the path text before its last separator: "/bank/Pads/Warm.x" gives
        // "/bank/Pads".
        const auto folder = path.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
        if (auto found = inList (presetsIn (folder)); found.isNotEmpty())
            return found;

        // The exact folder key was already tried above, so only its case variants are searched
        // here; with several variants, the unordered map decides which is tried first.
        for (const auto& [listedFolder, list] : presetsByFolder)
            if (listedFolder != folder && Platform::equalsIgnoringCase (listedFolder, folder))
                if (auto found = inList (list); found.isNotEmpty())
                    return found;

        return {};
    }

    bool BankIndex::isFolder (const juce::String& path, const juce::String& root) const
    {
        return path == root || folders.contains (path);
    }

    bool BankIndex::isListedPresetName (const juce::String& name)
    {
        return name.endsWithIgnoreCase (ParamIDs::presetExtension) && ! name.startsWith ("._");
    }

    void BankIndex::sortAsListed (juce::StringArray& paths)
    {
        // The names are compared alone: for files of one folder that is the order of their
        // paths, and much quicker on a large folder.
        std::vector<std::pair<juce::String, juce::String>> named;
        named.reserve ((size_t) paths.size());
        for (const auto& path : paths)
            named.emplace_back (path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false), path);

        // Natural order ignoring case puts "Pad 2" before "Pad 10"; names equal but for case fall
        // back to the exact text, so the order stays strict and the same on every run.
        std::sort (named.begin(), named.end(), [] (const auto& a, const auto& b)
        {
            if (const auto r = a.first.compareNatural (b.first, false); r != 0)
                return r < 0;
            return a.first < b.first;
        });

        paths.clearQuick();
        for (const auto& item : named)
            paths.add (item.second);

        // The search starts at 1 because a "Default" already at the front needs no move; only the
        // first match after sorting is moved.
        for (int i = 1; i < paths.size(); ++i)
        {
            if (Platform::equalsIgnoringCase (juce::File (paths[i]).getFileNameWithoutExtension(), "Default"))
            {
                paths.move (i, 0);
                break;
            }
        }
    }
}
