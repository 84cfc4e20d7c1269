#pragma once

#include "platform/Platform.h"

#include <dirent.h>

namespace vorn::Platform
{
    /** The one place where the names of a folder's entries come from the system. Each name it
        hands on has passed entryNameFromBytes: strict UTF-8, no "/", not "." or "..". An entry
        whose bytes are no such name is skipped, never decoded: JUCE's decoder sizes its copy
        from a lenient reading and overflows on an overlong form. The name's UTF-8 form is then
        exactly the entry's bytes, so it can be handed back to the *at calls as it stands.

        Nothing else in the plug-in reads a folder: a listing that needs the names goes through
        here (the build refuses readdir anywhere else). Linux only. */
    class DirectoryReader
    {
    public:
        /** Takes over folderFd, an open folder (or -1), and closes it at the end. */
        explicit DirectoryReader (int folderFd);
        ~DirectoryReader();

        bool isOpen() const noexcept { return dir != nullptr; }

        /** The folder's descriptor, for lookups relative to it; -1 when not open. */
        int descriptor() const noexcept;

        struct Entry
        {
            juce::String name;

            /** What the listing says the entry is by itself, when it says so (d_type); Kind::other
                with kindKnown false where the file system leaves that to a lookup. */
            EntryInfo::Kind kind = EntryInfo::Kind::other;
            bool kindKnown = false;
        };

        /** The next entry with a usable name; false at the end. */
        bool next (Entry& entry);

    private:
        DIR* dir = nullptr;

        JUCE_DECLARE_NON_COPYABLE (DirectoryReader)
    };
}
