/*
 * Path checks for the preset bank compare paths as text through one helper, which splits a path
 * into its elements below a folder and refuses any empty, "." or ".." element. The inside tests,
 * rebase and move labels are all built on that helper. Folder creation opens the parent through
 * openFolder, creating missing ancestors one level at a time. It then runs the commit hook and
 * asks the opened parent to create the child, so a folder that appears in between is reported
 * rather than taken over. The commit hook is a single process-wide function held in a
 * function-local static.
 */
#include "presets/BankDisk.h"

#include "core/ParamIDs.h"
#include "platform/Platform.h"
#include "presets/BankFolders.h"

namespace vorn
{

namespace
{
    /** The elements of path below folder; empty when it does not lie strictly inside it. */
    juce::StringArray elementsBelow (const juce::String& path, const juce::File& folder, bool ignoreCase)
    {
        auto base = folder.getFullPathName();
        if (base.isEmpty() || path.isEmpty())
            return {};

        // The trailing slash stops a sibling such as ".../Presets2" from matching ".../Presets" by
        // prefix; a base of "/" already ends in one.
        if (! base.endsWithChar ('/'))
            base << '/';

        // A path no longer than the base plus its slash has no element below it, so a folder never
        // lies inside itself.
        if (path.length() <= base.length())
            return {};

        const auto head = path.substring (0, base.length());
        if (ignoreCase ? ! Platform::equalsIgnoringCase (head, base) : head != base)
            return {};

        juce::StringArray elements;
        elements.addTokens (path.substring (base.length()), "/", {});
        // A single empty, "." or ".." element makes the whole path count as outside, so its text
        // cannot climb back out of folder.
        for (const auto& e : elements)
            if (e.isEmpty() || e == "." || e == "..")
                return {};

        return elements;
    }

    juce::StringArray elementsBelow (const juce::File& f, const juce::File& folder, bool ignoreCase)
    {
        return elementsBelow (f.getFullPathName(), folder, ignoreCase);
    }

    /** openFolder, creating the missing folders on the way (each in the one above, as
        opened). Not open when a link, a file or a refusal is in the way. */
    Platform::OpenedFolder openOrCreateFolder (const juce::File& folder)
    {
        // Returns as soon as the folder opens, or when something is already there (a file, a link,
        // or a folder that refused to open), so nothing is ever created over it.
        if (auto opened = BankDisk::openFolder (folder); opened.isOpen() || folder.exists() || folder.isSymbolicLink())
            return opened;

        const auto parentFile = folder.getParentDirectory();
        // The file system root is its own parent, which ends the recursion.
        if (parentFile == folder)
            return {};

        const auto parent = openOrCreateFolder (parentFile);
        // A result of exists counts as success here; the open below decides.
        if (! parent.isOpen() || parent.createFolder (folder.getFileName()) == Platform::CreateResult::failed)
            return {};

        return BankDisk::openFolder (folder);
    }

    BankDisk::CommitHook& hook()
    {
        // Constructed on first use and empty until setCommitHook gives it a function.
        static BankDisk::CommitHook f;
        return f;
    }
}

namespace BankDisk
{
    bool liesInside (const juce::File& f, const juce::File& folder)
    {
        return ! elementsBelow (f, folder, false).isEmpty();
    }

    bool pathLiesInside (const juce::String& path, const juce::File& folder)
    {
        // Taken as written: juce::File would read "~" as a home folder and fold ".." away.
        return path.startsWithChar ('/') && ! elementsBelow (path, folder, false).isEmpty();
    }

    bool liesInsideIgnoringCase (const juce::File& f, const juce::File& folder)
    {
        return ! elementsBelow (f, folder, true).isEmpty();
    }

    bool hasPresetExtension (const juce::File& f)
    {
        const auto name = f.getFileName();
        // The name must be longer than the extension, so ".VORNPreset" alone is refused.
        return name.length() > ParamIDs::presetExtension.length()
               && name.endsWithIgnoreCase (ParamIDs::presetExtension);
    }

    bool mayTouch (const juce::File& f, const juce::File& root, bool isPreset)
    {
        return liesInside (f, root) && (! isPreset || hasPresetExtension (f));
    }

    juce::File rebase (const juce::File& f, const juce::File& oldBase, const juce::File& newBase)
    {
        const auto elements = elementsBelow (f, oldBase, false);
        if (elements.isEmpty() || newBase.getFullPathName().isEmpty())
            return {};

        auto path = newBase.getFullPathName();
        // A slash goes in only when needed, so a newBase of "/" and the element "a" give "/a", not
        // "//a".
        for (const auto& e : elements)
            path << (path.endsWithChar ('/') ? "" : "/") << e;

        return juce::File (path);
    }

    juce::String folderMoveLabel (const juce::File& folder, const juce::File& root)
    {
        const auto elements = elementsBelow (folder, root, false);
        if (elements.isEmpty())
            return "the top of the bank";

        return "\"" + elements.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))) + "\"";
    }

    juce::String presetMoveLabel (const juce::File& folder, const juce::File& root)
    {
        if (! liesInside (folder, root))
            return "the top of the bank";

        return "\"" + folder.getFileName() + "\"";
    }

    FolderCreation createNewFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        if (path.isEmpty())
            return FolderCreation::failed;

        // A folder of that name in any letter case counts as existing; a file of that name falls
        // through, and the creation below then fails.
        for (const auto& e : Platform::entriesIgnoringCase (folder))
            if (e.isDirectory())
                return FolderCreation::exists;

        const auto parent = openOrCreateFolder (folder.getParentDirectory());
        if (! parent.isOpen())
            return FolderCreation::failed;

        // The hook runs after the last check, just before the creation it guards.
        atCommit (folder);

        switch (parent.createFolder (folder.getFileName()))
        {
            case Platform::CreateResult::created: return FolderCreation::created;
            // A folder that appeared meanwhile is somebody else's; a file there is no folder.
            case Platform::CreateResult::exists:  return folder.isDirectory() ? FolderCreation::exists : FolderCreation::failed;
            case Platform::CreateResult::failed:  return FolderCreation::failed;
        }
        return FolderCreation::failed;
    }

    Platform::OpenedFolder openFolder (const juce::File& folder)
    {
        const auto root = PresetStore::bankRoot();
        // The root itself, or anything inside it by its text, is opened from the root; any other
        // folder is opened from itself.
        const bool inBank = folder.getFullPathName() == root.getFullPathName() || liesInside (folder, root);
        return Platform::OpenedFolder (inBank ? root : folder, folder);
    }

    juce::int64 writeTimeMs (const juce::File& f)
    {
        juce::int64 ms = 0;
        // An unreadable time gives 0, the same value LoadedPreset uses for none.
        return Platform::lastWriteTimeMs (f, ms) ? ms : 0;
    }

    void setCommitHook (CommitHook f)
    {
        hook() = std::move (f);
    }

    void atCommit (const juce::File& target)
    {
        if (auto& f = hook())
            f (target);
    }
}

} // namespace vorn
