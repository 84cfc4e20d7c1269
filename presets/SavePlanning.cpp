/*
 * Decides where a save may go without writing anything, tells whether a loaded preset changed on
 * disk, renames without replacing and orders bank paths. planSave checks the typed name, then
 * either places SAVE AS in the chosen folder or points SAVE back at the loaded file, with
 * renameFrom set when the name changes. It refuses on any clash ignoring letter case, and on a
 * missing or changed loaded file via missingLoadedPresetText and changedOnDisk. The same clash
 * rule, nameTakenByAnother, guards renameFile, so a save's plan and its later rename judge a name
 * alike.
 */
#include "presets/SavePlanning.h"

#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "core/ParamIDs.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"

namespace vorn
{

namespace
{
    // A refusal carries only error; target and renameFrom stay empty, as SavePlan requires.
    SavePlan refuse (const juce::String& error)
    {
        SavePlan plan;
        plan.error = error;
        return plan;
    }

    // An empty renameFrom means the target is written as it is, with no rename afterwards.
    SavePlan write (const juce::File& target, const juce::File& renameFrom = {})
    {
        SavePlan plan;
        plan.target = target;
        plan.renameFrom = renameFrom;
        return plan;
    }

    // Splits on every '/' and keeps empty elements: "a//b" gives "a", "", "b", a trailing '/'
    // gives an empty last element, and "" gives one empty element.
    juce::StringArray pathElements (const juce::String& path)
    {
        juce::StringArray elements;
        int start = 0;

        for (;;)
        {
            const int next = path.indexOfChar (start, '/');
            if (next < 0)
            {
                elements.add (path.substring (start));
                return elements;
            }

            elements.add (path.substring (start, next));
            start = next + 1;
        }
    }

    /** Another object than self answers to target's name under some letter case. */
    bool nameTakenByAnother (const juce::File& target, const juce::File& self)
    {
        // One matching entry that is another object is enough; the self entry alone, or no entry,
        // answers false.
        for (const auto& e : Platform::entriesIgnoringCase (target))
            if (! Platform::isSameFile (e, self))
                return true;
        return false;
    }
}

namespace PresetStore
{
    SavePlan planSave (const juce::File& loaded, juce::int64 loadedMtimeMs, const juce::File& folder,
                       bool saveAs, const juce::String& typedName, const Platform::FileIdentity& loadedIdentity)
    {
        // The name is checked before any path is built from it.
        if (const auto e = checkPresetFileName (typedName); e.isNotEmpty())
            return refuse (capitaliseFirst (e));

        const auto fileName = typedName + ParamIDs::presetExtension;
        const bool hasLoaded = loaded.getFullPathName().isNotEmpty();

        if (saveAs)
        {
            const auto target = childFile (folder, fileName);
            if (target.getFullPathName().isEmpty())
                return refuse ("Pick a folder to save into.");

            // Any name other than the loaded file's, even one differing only in case, is a new
            // file, refused when an entry of any letter case already has it.
            if (! hasLoaded || ! Platform::equalsIgnoringCase (target.getFullPathName(), loaded.getFullPathName()))
            {
                if (Platform::existsAsFileIgnoringCase (target))
                    return refuse ("\"" + typedName + "\" is taken here. Pick another name, or rename the other one first.");
                return write (target);
            }

            // SAVE AS onto the loaded preset's own name, in any letter case, is left to SAVE.
            return refuse ("That IS the loaded preset. Use SAVE.");
        }

        if (! hasLoaded)
            return refuse ("Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");

        if (! Platform::existsAsFileIgnoringCase (loaded))
            return refuse (missingLoadedPresetText (loaded));

        // A file changed since loading is never overwritten, since that would lose the other
        // writer's version.
        if (changedOnDisk (loaded, loadedMtimeMs, loadedIdentity))
            return refuse ("Changed on disk since you loaded it (another instance, or " + Platform::fileManagerName()
                           + "). Reload it, or use SAVE AS.");

        // SAVE stays in the loaded preset's folder; the folder argument only serves SAVE AS.
        const auto target = childFile (loaded.getParentDirectory(), fileName);
        const auto renameRefusal = "Renaming to \"" + typedName + "\" would overwrite an existing preset. Rename or delete it first.";

        // Same exact path: overwrite in place, with no rename.
        if (target.getFullPathName() == loaded.getFullPathName())
            return write (target);

        if (Platform::equalsIgnoringCase (target.getFullPathName(), loaded.getFullPathName()))
        {
            // A case-only rename. Where the file system keeps "pad" and "Pad" apart, the new
            // spelling may belong to another preset, which the rename must never replace.
            if (nameTakenByAnother (target, loaded))
                return refuse (renameRefusal);
            return write (target, loaded);
        }

        // A different name in the same folder must be free under every letter case.
        if (Platform::existsAsFileIgnoringCase (target))
            return refuse (renameRefusal);

        // SAVE of the Default under another name leaves the Default in place.
        return write (target, isDefaultPreset (loaded) ? juce::File() : loaded);
    }

    juce::String missingLoadedPresetText (const juce::File& loaded)
    {
        // The folder is checked first: when it is gone, the file is gone too, and the folder is
        // the better explanation.
        if (! loaded.getParentDirectory().isDirectory())
            return "The folder that held the loaded preset was renamed, moved or deleted outside Vorn. "
                   "Vorn does not guess which folder it became. Open the preset again, or use SAVE AS.";

        if (loaded.isDirectory())
            return "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.";

        return "The loaded preset's file is gone (moved or deleted outside Vorn). Use SAVE AS.";
    }

    bool changedOnDisk (const juce::File& file, juce::int64 mtimeMs, const Platform::FileIdentity& identity)
    {
        // Zero means no time was remembered, so nothing can be compared and the file counts as
        // unchanged.
        if (mtimeMs == 0)
            return false;

        juce::int64 now = 0;
        // The cheapest test comes first; a time that cannot be read counts as a change.
        if (! Platform::lastWriteTimeMs (file, now) || now != mtimeMs)
            return true;

        if (identity.isKnown() && Platform::FileIdentity::fromString (Platform::identityOf (file)) != identity)
            return true;

        // The bytes themselves, when the loaded ones are known: a rewrite in place that kept
        // the size and put the time back changes nothing else.
        if (identity.contentHash != 0)
        {
            // Reads the whole file again, so it runs only when a hash of the loaded bytes exists.
            juce::MemoryBlock data;
            Platform::FileIdentity read;
            if (! readPresetFileBytes (file, data, read) || read.contentHash != identity.contentHash)
                return true;
        }

        // Last, a spelling on disk that differs from the remembered name only in case counts as a
        // change; no entry at all does not.
        const auto onDisk = onDiskFileName (file);
        return onDisk.isNotEmpty() && onDisk != file.getFileName();
    }

    juce::String onDiskFileName (const juce::File& file)
    {
        const auto entries = Platform::entriesIgnoringCase (file);
        if (entries.isEmpty())
            return {};

        const auto name = file.getFileName();
        // Only the first entry is compared with the exact name; otherwise the last entry's
        // spelling is returned.
        if (entries.getFirst().getFileName() == name)
            return name;

        return entries.getLast().getFileName();
    }

    bool renameFile (const juce::File& from, const juce::File& to)
    {
        const auto fromPath = from.getFullPathName();
        const auto toPath = to.getFullPathName();

        if (fromPath.isEmpty() || toPath.isEmpty())
            return false;

        // Renaming onto the same path changes nothing and counts as success.
        if (fromPath == toPath)
            return true;

        // Checked before the rename, so a name held by another object fails at once.
        if (nameTakenByAnother (to, from))
            return false;

        // Between the folders as reached from the bank root, never through a link, whatever
        // another program swaps along the paths meanwhile. The target's spelling may lead to
        // from itself (a file system that ignores letter case, or a second link): the spelling
        // then changes without replacing anything, as the opened folders see it.
        return Platform::OpenedFolder::renameOntoSameFile (BankDisk::openFolder (from.getParentDirectory()), from.getFileName(),
                                                           BankDisk::openFolder (to.getParentDirectory()), to.getFileName())
               == Platform::RenameResult::renamed;
    }

    // For "Pad 2" and "Pad 10", compareNatural ranks 2 below 10, giving -1; the first differing
    // element decides.
    int comparePaths (const juce::String& a, const juce::String& b)
    {
        const auto ea = pathElements (a);
        const auto eb = pathElements (b);

        for (int i = 0; i < ea.size() && i < eb.size(); ++i)
            if (const int r = ea[i].compareNatural (eb[i], false); r != 0)
                return r < 0 ? -1 : 1;

        // With every shared element equal, the shorter path sorts first: "A/b" before "A/b/c".
        if (ea.size() != eb.size())
            return ea.size() < eb.size() ? -1 : 1;

        return 0;
    }

    // A strict less-than over comparePaths, so equal paths are never less than each other.
    bool pathLess (const juce::String& a, const juce::String& b)
    {
        return comparePaths (a, b) < 0;
    }
}

} // namespace vorn
