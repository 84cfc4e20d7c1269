#pragma once

#include "platform/FileIdentity.h"
#include "platform/Platform.h"

namespace vorn::Platform
{
    /** True when f lies strictly inside root and its folder opens as an OpenedFolder from
        root: no folder on the way is a link. f itself may be missing, or a link: what is done
        to the entry (a rename, the trash, a file put in its place) never follows it. */
    bool resolvesInside (const juce::File& f, const juce::File& root);

    /** True when f's path leads below root through a link: some element of it that exists,
        f's own included, is a link. False for a path that is not below root. */
    bool leadsThroughLink (const juce::File& f, const juce::File& root);

    /** moveToTrash for an entry that resolvesInside root (a link goes as the link itself);
        failed (nothing moved) otherwise. The entry goes from its folder as opened from root
        (OpenedFolder::moveToTrash): nothing outside the bank can go in its place. */
    TrashResult moveToTrashInside (const juce::File& f, const juce::File& root);

    class DesktopTrash;

    /** A folder inside a root, opened through the file system rather than by its path text:
        the root is opened as it is named (a user may keep the whole bank behind a link), and
        every element below it is opened from the one above without following a link. A folder
        reached through a link, or not inside the root at all, does not open. Everything done
        through an open one happens in exactly that folder, whatever is renamed or replaced along
        its path meanwhile. Names given to its functions are single entry names (no "/"). */
    class OpenedFolder
    {
    public:
        OpenedFolder() = default;

        /** Opens folder: root itself, or a folder whose path is root's followed by real folders
            (no element empty, "." or ".."; letter case counts). */
        OpenedFolder (const juce::File& root, const juce::File& folder);

        ~OpenedFolder();

        OpenedFolder (OpenedFolder&& other) noexcept;
        OpenedFolder& operator= (OpenedFolder&& other) noexcept;
        OpenedFolder (const OpenedFolder&) = delete;
        OpenedFolder& operator= (const OpenedFolder&) = delete;

        bool isOpen() const noexcept { return handle >= 0; }

        /** Why the folder did not open, in the system's words ("Not a directory"); empty when
            it is open, or when its path is not inside the root. */
        juce::String failureReason() const;

        /** The folder's path as it was given. */
        const juce::File& getFolder() const noexcept { return folder; }

        /** The entry by itself (a link is a link). False when nothing is there. */
        bool entryInfo (const juce::String& name, EntryInfo& info) const;
        bool identityOf (const juce::String& name, FileIdentity& identity) const;

        /** Calls visit for every entry but "." and ".." with what it is by itself; info is null
            when its attributes cannot be read. Stops when visit returns false. False when the
            folder cannot be listed. */
        bool forEachEntry (const std::function<bool (const juce::String& name, const EntryInfo* info)>& visit) const;

        /** Platform::readRegularFile for the entry name, which must not be a link. identity, when
            given, receives the identity of the file read, from the same open, with the hash of the
        bytes read. */
        ReadResult readRegularFile (const juce::String& name, juce::int64 maxBytes, juce::MemoryBlock& data,
                                    FileIdentity* identity = nullptr) const;

        /** Platform::writeCompleteFile into a new file tempName here. The permission bits, and
            where the system allows it the owner and group, are those of the regular file
            ownerOf here (when there is one). The file carries the mark of an unfinished write
            until commit puts it in place. */
        juce::String writeCompleteFile (const juce::String& tempName, const juce::String& ownerOf,
                                        const void* data, size_t size) const;

        /** Removes a file (never a folder) here. */
        bool removeFile (const juce::String& name) const;

        /** Removes name only when it is what an unfinished write of this system left here: a
            regular file that carries the mark writeCompleteFile gave it, for this very file
            under this name (a copy or a renamed one does not count), owned by the user this
            process runs as, with no other link to it, on this folder's own mount, and last
            written before writtenBeforeMs. Asks nothing of a file system mounted here. True
            when it was removed. */
        bool removeUnfinishedWrite (const juce::String& name, juce::int64 writtenBeforeMs) const;

        enum class Commit
        {
            createNew,          // never replace anything at the target
            replaceExpected,    // replace the target only while it is the expected file
            replace             // replace whatever is at the target
        };

        enum class CommitResult
        {
            committed,
            targetTaken,        // createNew: something is at the target
            notExpected,        // replaceExpected: another file is (or just came to be) there
            failed
        };

        /** Puts the complete file tempName in targetName's place in one step. replaceExpected
            compares the identity of the target with expected, swaps the two atomically and
            checks that what came out is expected's file: when another program replaced it just
            before, the swap is undone and its file stays. Where the file system cannot swap,
            the comparison just before a plain rename is the check. On committed, the folder's
            new entry is on the disk, without the mark of an unfinished write, and
            committedIdentity (when given) is the new file's. */
        CommitResult commit (const juce::String& tempName, const juce::String& targetName, Commit mode,
                             const FileIdentity& expected, FileIdentity* committedIdentity = nullptr,
                             juce::String* reason = nullptr) const;

        /** Creates the folder name here, never taking over what is there. */
        CreateResult createFolder (const juce::String& name) const;

        /** Renames fromName in from to toName in to, never replacing anything. */
        static RenameResult rename (const OpenedFolder& from, const juce::String& fromName,
                                    const OpenedFolder& to, const juce::String& toName);

        /** rename, but where toName in to is another name of fromName's own file (another
            letter case of the same entry on a file system that ignores case, or a second link
            to it), fromName takes that name and the other link goes. Never replaces anything
            else, also not when another program puts a file at toName meanwhile: fromName is
            first renamed to a free name of its own, then into toName's place without replacing,
            and where toName is still taken the two are swapped atomically and kept swapped only
            when what came out is fromName's own file; otherwise everything is put back.
            targetExists when toName is another object. Every step acts in the two folders as
            opened, and the identities compared are those seen in them. */
        static RenameResult renameOntoSameFile (const OpenedFolder& from, const juce::String& fromName,
                                                const OpenedFolder& to, const juce::String& toName);

        /** Moves the entry name (a link as the link itself) into the desktop's trash on the
            folder's own file system, with the record a restore reads (DesktopTrash). Nothing but
            the entry of this folder can go, whatever is renamed or swapped along its path. */
        TrashResult moveToTrash (const juce::String& name) const;

        /** Tests: runs after commit's last look at the target and before it swaps (or renames), so
            that a test can let a second process replace the file in that gap. Empty removes it. */
        static void setBeforeSwapHook (std::function<void (const juce::File& target)> hook);

    private:
        friend class FolderTreeWalk;
        friend bool resolvesInside (const juce::File&, const juce::File&);
        friend bool leadsThroughLink (const juce::File&, const juce::File&);
        friend TrashResult Platform::moveToTrash (const juce::File&);
        friend class DesktopTrash;

        int handle = -1;
        int openError = 0;
        juce::File folder;
    };
}
