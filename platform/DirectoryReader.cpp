/*
 * Reads a folder's entries one at a time through a DIR stream made from a descriptor it takes
 * over, handing on only names that entryNameFromBytes accepts, each with the kind the listing
 * reports.
 */
#include "platform/DirectoryReader.h"

#if JUCE_LINUX

#include <cstring>
#include <unistd.h>

namespace vorn::Platform
{
    DirectoryReader::DirectoryReader (int folderFd)
    {
        if (folderFd < 0)
            return;

        dir = ::fdopendir (folderFd);
        // When fdopendir fails the descriptor is still unowned, so it is closed here; on success
        // closedir closes it later.
        if (dir == nullptr)
            ::close (folderFd);
    }

    DirectoryReader::~DirectoryReader()
    {
        if (dir != nullptr)
            ::closedir (dir);
    }

    int DirectoryReader::descriptor() const noexcept
    {
        return dir != nullptr ? ::dirfd (dir) : -1;
    }

    bool DirectoryReader::next (Entry& entry)
    {
        if (dir == nullptr)
            return false;

        while (const auto* raw = ::readdir (dir))
        {
            // Rejected names are skipped rather than ending the listing.
            if (! entryNameFromBytes (raw->d_name, std::strlen (raw->d_name), entry.name))
                continue;

            entry.kindKnown = true;
            switch (raw->d_type)
            {
                case DT_REG: entry.kind = EntryInfo::Kind::file; break;
                case DT_DIR: entry.kind = EntryInfo::Kind::folder; break;
                case DT_LNK: entry.kind = EntryInfo::Kind::link; break;
                // The file system leaves the kind to a lookup, so kindKnown goes false.
                case DT_UNKNOWN: entry.kind = EntryInfo::Kind::other; entry.kindKnown = false; break;
                default: entry.kind = EntryInfo::Kind::other; break;
            }
            return true;
        }

        return false;
    }
}

#endif
