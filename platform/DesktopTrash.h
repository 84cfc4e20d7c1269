#pragma once

#include "platform/OpenedFolder.h"

#include <functional>

namespace vorn::Platform
{
    /** The desktop's trash, kept the way the freedesktop.org desktops keep it (so that their file
        managers list and restore what went there): a trash folder holds what was trashed in
        files/ and, for each, a record in info/<name>.trashinfo of where it came from and when.

        An entry reaches the trash in one rename from the folder it was opened in, never by copy
        and delete: only a trash on its own file system takes it. That is the home trash
        ($XDG_DATA_HOME/Trash) when the home trash is on that file system, otherwise a trash at
        the top of the entry's mount: $topdir/.Trash/$uid when .Trash is a real folder with the
        sticky bit, else $topdir/.Trash-$uid. Missing trash folders are created, for the user
        alone; every one below the home data folder or the mount's top is opened without
        following a link, so another program cannot lead the trash elsewhere. Linux only. */
    class DesktopTrash
    {
    public:
        /** Moves the entry name of folder (a link as the link itself) into the trash, with its
            record. moved only when what reached the trash is the entry seen in folder before
            the move; anything else that came under the name meanwhile is moved back, and the
            record goes again. alreadyGone when folder has no such entry; otherwise failed, with
            the entry where it was. */
        static TrashResult moveEntry (const OpenedFolder& folder, const juce::String& name);

        /** Tests: runs just before the entry is moved, with its path, so that a test can let a
            second process put something else under its name. Empty removes it. */
        static void setBeforeMoveHook (std::function<void (const juce::File& entry)> hook);
    };
}
