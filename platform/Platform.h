#pragma once

#include "platform/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The few operating-system services that the preset store and the editor need beyond what
    JUCE gives in the same form on every system. This is the only code that knows which system
    it runs on; everything else asks here.

    File names compare the way the bank's users expect from Windows: letter case never makes two
    names different, even on a file system that would let both exist. */
namespace vorn::Platform
{
    //==============================================================================
    /** The user's documents folder, the base of the preset bank; an empty File when the system
        gives none. */
    juce::File documentsFolder();

    /** The base folder of per-user settings files. */
    juce::File userSettingsFolder();

    /** The base folder of per-user data files ($XDG_DATA_HOME, else ~/.local/share), where the
        desktop keeps the home trash. */
    juce::File userDataFolder();

    //==============================================================================
    /** The last-write time of a file or folder (of what a link leads to) in milliseconds since
        1970-01-01 UTC, at millisecond resolution. False (and ms untouched) when the attributes
        cannot be read. */
    bool lastWriteTimeMs (const juce::File& f, juce::int64& ms);

    /** The name of a directory entry as text, from its bytes as the system gives them. True
        only when the bytes are strict UTF-8 (no overlong form, no surrogate, nothing above
        U+10FFFF, no sequence cut short, no NUL) and the text names one entry of a folder: not
        empty, not "." or "..", no "/". Otherwise false and name empty: such an entry is left out
        of every listing here, never shown, compared or joined into a path. (JUCE's own decoder
        reads an overlong form as the character it stands for, so "\xc0\xaf" would become a "/",
        and it sizes its copy from the decoded text, which overflows on such bytes.) */
    bool entryNameFromBytes (const char* bytes, size_t size, juce::String& name);

    /** True when the bytes are strict UTF-8 in the sense of entryNameFromBytes, NUL excluded. */
    bool isStrictUtf8 (const char* bytes, size_t size) noexcept;

    /** True when something that is not a folder is at f (a link counts as what it leads to),
        as juce::File::existsAsFile answers. */
    bool existsAsFile (const juce::File& f);

    /** True when a folder is at f (a link counts as what it leads to). */
    bool isFolder (const juce::File& f);

    /** What a directory entry is by itself, a link being a link (what it leads to is not
        looked at). */
    struct EntryInfo
    {
        enum class Kind
        {
            file,     // a regular file
            folder,
            link,     // a symbolic link, whatever it leads to (or not)
            other     // a pipe, socket or device
        };

        Kind kind = Kind::other;
        juce::int64 sizeBytes = 0;
        juce::int64 modifiedMs = 0;   // last-write time, milliseconds since 1970-01-01 UTC
    };

    /** The entry at f, never following a link, so a walk of a folder tree can leave links out
        (a link loop cannot trap it, and a link cannot lead it out of the tree). False (and info
        untouched) when its attributes cannot be read. */
    bool entryInfo (const juce::File& f, EntryInfo& info);

    /** Calls visit for every entry of folder but "." and ".." and those whose name is no usable
        text (entryNameFromBytes), in the order the system lists them, with its name and what it is by itself (never following a link); info is null for
        an entry whose attributes cannot be read. Stops early when visit returns false. False
        when the folder cannot be listed. One system call per entry: for walking large trees. */
    bool forEachEntry (const juce::File& folder,
                       const std::function<bool (const juce::String& name, const EntryInfo* info)>& visit);

    /** Like forEachEntry, but tells only what each entry is by itself (never following a
        link), and costs no system call for the entries whose kind the listing already names
        (on most file systems, all of them; a mount point is then never looked at, so a hung
        mount cannot block the listing of the folder that holds it): for listing folders on the
        message thread. Kind::other also
        stands for an entry whose attributes cannot be read. */
    bool forEachEntryKind (const juce::File& folder,
                           const std::function<bool (const juce::String& name, EntryInfo::Kind kind)>& visit);

    /** True when both name one and the same object on disk (same device and inode), whatever
        their spelling. A link and what it leads to are different objects. False when either
        does not exist. */
    bool isSameFile (const juce::File& a, const juce::File& b);

    /** Unicode case mapping and white space that never depend on the process locale (a host's
        is usually "C", which maps ASCII only, and a plug-in must not change it). */
    juce::juce_wchar toLowerCase (juce::juce_wchar c) noexcept;
    juce::juce_wchar toUpperCase (juce::juce_wchar c) noexcept;
    bool isWhiteSpace (juce::juce_wchar c) noexcept;

    /** True when a and b are equal ignoring letter case (the full Unicode case mapping, not the
        process locale's). */
    bool equalsIgnoringCase (const juce::String& a, const juce::String& b);

    /** Every entry (file or folder) in f's folder whose name equals f's name ignoring letter
        case, the exact spelling first when it exists. Empty when the folder cannot be read. */
    juce::Array<juce::File> entriesIgnoringCase (const juce::File& f);

    /** True when something exists at f under any letter case. */
    bool existsIgnoringCase (const juce::File& f);

    /** True when a file (not a folder) exists at f under any letter case. */
    bool existsAsFileIgnoringCase (const juce::File& f);

    //==============================================================================
    enum class RenameResult
    {
        renamed,
        targetExists,   // something is at the target: nothing was changed
        failed
    };

    /** Renames a file or folder, never replacing anything at the target (also not on a race
        with another program). */
    RenameResult renameNoReplace (const juce::File& from, const juce::File& to);

    enum class CreateResult
    {
        created,
        exists,     // something is at that path: it was not touched
        failed
    };

    /** Creates one folder whose parent exists. Never takes over what is already there, also not
        a folder that another program created a moment before. */
    CreateResult createFolderNoReplace (const juce::File& folder);

    /** What identifies the object at f at this moment (FileIdentity of the entry itself, links
        not followed), as text; empty when nothing is there. Two equal texts mean nothing
        replaced or rewrote it in between (FileIdentity::toString). */
    juce::String identityOf (const juce::File& f);

    /** Puts a completely written file in the target's place in one step (the target, when
        there is one, is replaced atomically), without the mark of an unfinished write that
        writeCompleteFile gave it. Never falls back to copying. */
    bool replaceAtomically (const juce::File& source, const juce::File& target, juce::String* reason = nullptr);

    //==============================================================================
    /** A file counts as read-only when its owner may not write it. This is the attribute the
        user sets; the process's own rights are not asked (a process running as root may write
        anything, yet a preset the user locked stays locked). */
    bool isReadOnly (const juce::File& f);

    /** Gives the owner write access again; other permission bits stay as they are. */
    bool clearReadOnly (const juce::File& f);

    //==============================================================================
    enum class ReadResult
    {
        read,
        missing,        // nothing at the path
        notARegularFile,// a folder, a device, a pipe or a socket (after following links)
        tooLarge,       // above the caller's limit
        failed          // could not be opened or read whole
    };

    /** Reads a whole regular file of at most maxBytes into data, taking its type, its size and
        its bytes from one open file (a file replaced meanwhile by another program is read
        either before or after, never half of each). Never blocks on a pipe and never reads
        from a device. On anything but read, data is empty. modifiedMs, when given, receives on
        read the last-write time (milliseconds since 1970-01-01 UTC) of the file that was read,
        from the same open, and identity, when given, the file's whole identity with the hash of
        the bytes read. */
    ReadResult readRegularFile (const juce::File& f, juce::int64 maxBytes, juce::MemoryBlock& data,
                                juce::int64* modifiedMs = nullptr, FileIdentity* identity = nullptr);

    /** What f leads to with every link followed (also to a file not yet there); f itself when
        it is no link, or when the links loop. */
    juce::File resolveLinks (const juce::File& f);

    /** Writes data into temp (a new file, created here), flushes it to the disk and checks its
        size; it takes modeOf's permission bits when modeOf is a file (the usual ones otherwise),
        always with the owner's write access, and where the system allows it modeOf's owner
        and group. Empty on success; otherwise the system's reason
        ("No space left on device"), with temp removed. Until replaceAtomically puts it in
        place, temp carries the mark of an unfinished write (where the file system keeps
        extended attributes), by which what a stopped process left behind is told from anybody's
        file of the same name (OpenedFolder::removeUnfinishedWrite). */
    juce::String writeCompleteFile (const juce::File& temp, const juce::File& modeOf, const void* data, size_t size);

    //==============================================================================
    enum class TrashResult
    {
        moved,
        alreadyGone,    // nothing was there to move
        failed          // the item is still where it was
    };

    /** Moves a file or folder (a link as the link itself) to the desktop's trash on its own
        file system, from its folder as opened by its path. Never deletes it instead, and never
        copies it to another file system. */
    TrashResult moveToTrash (const juce::File& f);

    //==============================================================================
    /** Opens a file, a folder or a web address with whatever the desktop uses for it. Returns
        whether the handler could be started. */
    bool openWithSystemHandler (const juce::String& pathOrUrl);

    using OpenFunction = std::function<bool (const juce::String& pathOrUrl)>;

    /** How messages name the desktop's file manager ("another instance, or ..."). */
    juce::String fileManagerName();

    /** Replaces what openWithSystemHandler does (tests); an empty function restores the
        system's handler. Message thread only. */
    void setOpenFunction (OpenFunction f);
}
