#include "platform/FolderTreeWalk.h"

#if JUCE_LINUX

#include "platform/DirectoryReader.h"
#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

namespace vorn::Platform
{

namespace
{
    /** One level of the walk: the folder, and the listing of it that the walk is part-way
        through (read through a descriptor of its own, which the reader closes). */
    struct Level
    {
        Level (OpenedFolder opened, int listingFd, int levelDepth)
            : folder (std::move (opened)), reader (listingFd), depth (levelDepth)
        {
        }

        OpenedFolder folder;
        DirectoryReader reader;
        int depth;
    };
}

FolderTreeWalk::Outcome FolderTreeWalk::walk (const juce::File& root, int maxDepth, const std::function<bool()>& shouldStop,
                                              const Visit& visit)
{
    const auto stopRequested = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    // A walk asked to stop before it began touches the disk no more than one asked midway.
    if (stopRequested())
        return Outcome::stopped;

    OpenedFolder top (root, root);
    struct statx rootAttributes;
    if (! top.isOpen() || ! PosixFiles::attributesNoWait (top.handle, "", rootAttributes))
        return Outcome::notOpened;

    std::vector<std::unique_ptr<Level>> levels;
    const int topListing = ::openat (top.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    levels.push_back (std::make_unique<Level> (std::move (top), topListing, 0));
    if (! levels.back()->reader.isOpen())
        return Outcome::notOpened;

    while (! levels.empty())
    {
        if (stopRequested())
            return Outcome::stopped;

        auto& level = *levels.back();
        DirectoryReader::Entry entry;
        if (! level.reader.next (entry))
        {
            levels.pop_back();
            continue;
        }

        auto kind = entry.kind;
        if (! entry.kindKnown)
        {
            struct statx st;
            kind = PosixFiles::attributesNoWait (level.reader.descriptor(), entry.name.toRawUTF8(), st)
                       ? PosixFiles::kindOf (st.stx_mode) : EntryInfo::Kind::other;
        }

        visit (level.folder, entry.name, kind, level.depth);

        if (kind != EntryInfo::Kind::folder || level.depth >= maxDepth)
            continue;

        // Reached without opening it (a path descriptor asks nothing of the file system there),
        // so that a folder with another file system mounted on it is known before it is opened.
        const int path = ::openat (level.folder.handle, entry.name.toRawUTF8(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (path < 0)
            continue;

        OpenedFolder child;
        struct statx st;
        if (PosixFiles::attributesNoWait (path, "", st) && PosixFiles::onSameMount (rootAttributes, st))
            child.handle = ::openat (path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close (path);

        if (! child.isOpen())
            continue;

        child.folder = PosixFiles::literalChild (level.folder.getFolder(), entry.name);
        const int listing = ::openat (child.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int depth = level.depth + 1;
        levels.push_back (std::make_unique<Level> (std::move (child), listing, depth));
    }

    return Outcome::walked;
}

} // namespace vorn::Platform

#endif
