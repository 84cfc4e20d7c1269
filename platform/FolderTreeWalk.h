#pragma once

#include "platform/OpenedFolder.h"

#include <functional>

namespace vorn::Platform
{
    /** A walk down a folder tree that stays inside it and on its file system, and that can be
        stopped at any entry. Each folder is opened from the one above it without following a
        link, so whatever is renamed or swapped for a link meanwhile, the walk never leaves the
        tree, and it holds one open folder per level instead of opening every folder again from
        the root. Folders deeper than maxDepth levels below the root are not entered. A mount
        point is never entered, and nothing is asked of the file system mounted there: a hung
        network or FUSE mount inside the tree cannot hold the walk. Names come as
        DirectoryReader gives them (strict text only). */
    class FolderTreeWalk
    {
    public:
        enum class Outcome
        {
            walked,     // every entry within the depth limit was visited
            stopped,    // shouldStop asked it to end
            notOpened   // the root could not be opened and listed
        };

        /** Called for each entry but "." and "..": folder is where it lies, opened, depth that
            folder's levels below the root (0 for the root itself), kind what the entry is by
            itself (a link is a link; a mount point is the folder it is). A folder is visited
            before the walk enters it. visit may remove the entry. */
        using Visit = std::function<void (const OpenedFolder& folder, const juce::String& name,
                                          EntryInfo::Kind kind, int depth)>;

        /** Walks root (opened as it is named, so the whole tree may lie behind a link) and the
            real folders below it down to maxDepth levels. shouldStop, when given, is asked
            before every entry; once it says true the walk ends without another look at the
            disk. */
        static Outcome walk (const juce::File& root, int maxDepth, const std::function<bool()>& shouldStop,
                             const Visit& visit);
    };
}
