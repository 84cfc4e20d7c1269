#pragma once

#include "platform/FileIdentity.h"
#include "platform/Platform.h"

#include <sys/stat.h>

/** The file primitives that the path-based functions of Platform and the folder-relative ones
    of OpenedFolder share: each acts on a name relative to an open folder (AT_FDCWD for a path).
    Linux only; nothing outside platform/ includes this. */
namespace vorn::Platform::PosixFiles
{
    EntryInfo entryInfoOf (const struct stat& st);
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
        the new file's, for the flush hook (beforeFlush). */
    juce::String writeNewFile (int folder, const char* name, const juce::File& path, const struct stat* model,
                               const void* data, size_t size);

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
