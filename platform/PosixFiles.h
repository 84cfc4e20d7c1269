#pragma once

#include "platform/FileIdentity.h"
#include "platform/Platform.h"

#include <sys/stat.h>

/** The file primitives that the path-based functions of Platform and the folder-relative ones
    of OpenedFolder share: each acts on a name relative to an open folder (AT_FDCWD for a path).
    Linux only; nothing outside platform/ includes this. */
namespace vorn::Platform::PosixFiles
{
    /** What an entry of mode mode is by itself (a link is a link). */
    EntryInfo::Kind kindOf (mode_t mode);

    EntryInfo entryInfoOf (const struct stat& st);

    /** folder's path, "/" and name as it stands: never a home path ("~") nor an absolute one,
        whatever the name begins with. */
    juce::File literalChild (const juce::File& folder, const juce::String& name);

    /** True for the error of a file system that has no RENAME_NOREPLACE (EINVAL, or ENOSYS on
        old kernels): a rename that replaces nothing must then be made another way. */
    bool renameUnsupported (int error);
    FileIdentity identityOf (const struct stat& st);

    /** identityOf, with the hash of the bytes that were read from the file st describes. */
    FileIdentity identityOfRead (const struct stat& st, const juce::MemoryBlock& data);

    /** The system's text for an error number. */
    juce::String reasonText (int error);

    /** Reads a whole regular file of at most maxBytes from an open descriptor (which it does not
        close); st receives what fstat said of it. */
    ReadResult readOpenFile (int fd, juce::int64 maxBytes, juce::MemoryBlock& data, struct stat& st);

    /** Creates name in folder (never following or replacing anything), writes data, flushes and
        measures it; with model (a regular file's attributes) it takes model's permission bits
        and, where the system allows it, model's owner and group. Always with the owner's write
        access. Empty on success, otherwise the system's reason with the file removed. path is
        the new file's, for the flush hook (beforeFlush).

        With markUnfinished, from the moment it is created until clearTemporaryMark, the file
        carries the mark of an unfinished write of ours (see isMarkedTemporary), where the file
        system keeps extended attributes: what a process that stopped half-way leaves behind can
        be told from every file that somebody else put there, whatever its name. A file that no
        tidy-up ever looks for needs no mark. */
    juce::String writeNewFile (int folder, const char* name, const juce::File& path, const struct stat* model,
                               const void* data, size_t size, bool markUnfinished = true);

    /** Takes the mark of an unfinished write off the file name in folder, just before it is
        put in its target's place: no finished file carries it, whatever it is renamed to later.
        0 when the file carries no mark now (or cannot be opened for writing, which a file that
        writeNewFile made always can), otherwise the system's error number. */
    int clearTemporaryMark (int folder, const char* name);

    /** True when the open regular file fd carries the mark that writeNewFile gave it, made for
        this very file (its inode and birth time, which no copy keeps) under the entry name
        name. */
    bool isMarkedTemporary (int fd, const char* name);

    /** The attributes of name in folder (of folder itself for an empty name), never following
        a link or starting an automount, and without waiting on the file system mounted there:
        a hung network or FUSE mount answers from what the system already holds. False when
        they cannot be read. */
    bool attributesNoWait (int folder, const char* name, struct statx& st);

    /** True when entry lies on the very mount that folder lies on and is not the root of a
        mount itself (another file system mounted there, or a bind mount of any). */
    bool onSameMount (const struct statx& folder, const struct statx& entry);

    /** Flushes a folder's entries to the disk; failure loses nothing that was there. path is the
        folder's, for the flush hook. */
    void syncFolder (int folder, const juce::File& path);

    /** True when name can name one entry of a folder: not empty, not "." or "..", no "/". */
    bool isEntryName (const juce::String& name);

    /** Renames from in fromFolder to to in toFolder, never replacing anything (also where the
        file system has no such rename: a file is linked and unlinked, a folder takes the place
        of an empty folder of our own), and flushes both folders. */
    RenameResult renameNoReplace (int fromFolder, const char* from, int toFolder, const char* to);
}
