#include "platform/OpenedFolder.h"

#if JUCE_LINUX

#include "platform/CommitGate.h"
#include "platform/DesktopTrash.h"
#include "platform/DirectoryReader.h"
#include "platform/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace vorn::Platform
{

namespace
{
    /** The elements of path below root, taken literally; false when path is not root itself
        or strictly inside it. */
    bool elementsBelow (const juce::String& path, const juce::File& root, juce::StringArray& elements)
    {
        elements.clear();
        auto base = root.getFullPathName();
        if (base.isEmpty() || path.isEmpty())
            return false;

        if (path == base)
            return true;

        if (! base.endsWithChar ('/'))
            base << '/';

        if (path.length() <= base.length() || ! path.startsWith (base))
            return false;

        elements.addTokens (path.substring (base.length()), "/", {});
        for (const auto& e : elements)
            if (e.isEmpty() || e == "." || e == "..")
                return false;

        return true;
    }

    using PosixFiles::isEntryName;

    std::function<void (const juce::File&)>& beforeSwapHook()
    {
        static std::function<void (const juce::File&)> hook;
        return hook;
    }

    bool statAt (int folder, const juce::String& name, struct stat& st)
    {
        return isEntryName (name) && ::fstatat (folder, name.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
}

OpenedFolder::OpenedFolder (const juce::File& root, const juce::File& f)
    : folder (f)
{
    juce::StringArray elements;
    if (! elementsBelow (f.getFullPathName(), root, elements))
        return;

    int fd = ::open (root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    for (const auto& e : elements)
    {
        if (fd < 0)
            break;

        const int next = ::openat (fd, e.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close (fd);
        fd = next;
        errno = error;
    }

    if (fd < 0)
        openError = errno;

    handle = fd;
}

juce::String OpenedFolder::failureReason() const
{
    return openError != 0 ? PosixFiles::reasonText (openError) : juce::String();
}

OpenedFolder::~OpenedFolder()
{
    if (handle >= 0)
        ::close (handle);
}

OpenedFolder::OpenedFolder (OpenedFolder&& other) noexcept
    : handle (std::exchange (other.handle, -1)), openError (other.openError), folder (std::move (other.folder))
{
}

OpenedFolder& OpenedFolder::operator= (OpenedFolder&& other) noexcept
{
    if (this != &other)
    {
        if (handle >= 0)
            ::close (handle);
        handle = std::exchange (other.handle, -1);
        openError = other.openError;
        folder = std::move (other.folder);
    }
    return *this;
}

bool OpenedFolder::entryInfo (const juce::String& name, EntryInfo& info) const
{
    struct stat st;
    if (! isOpen() || ! statAt (handle, name, st))
        return false;

    info = PosixFiles::entryInfoOf (st);
    return true;
}

bool OpenedFolder::identityOf (const juce::String& name, FileIdentity& identity) const
{
    struct stat st;
    if (! isOpen() || ! statAt (handle, name, st))
        return false;

    identity = PosixFiles::identityOf (st);
    return true;
}

bool OpenedFolder::forEachEntry (const std::function<bool (const juce::String& name, const EntryInfo* info)>& visit) const
{
    if (! isOpen())
        return false;

    // The listing reads through a descriptor of its own (the reader closes it).
    DirectoryReader reader (::openat (handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (! reader.isOpen())
        return false;

    DirectoryReader::Entry entry;
    while (reader.next (entry))
    {
        struct stat st;
        const bool known = ::fstatat (reader.descriptor(), entry.name.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const auto info = known ? PosixFiles::entryInfoOf (st) : EntryInfo();
        if (! visit (entry.name, known ? &info : nullptr))
            break;
    }

    return true;
}

ReadResult OpenedFolder::readRegularFile (const juce::String& name, juce::int64 maxBytes, juce::MemoryBlock& data,
                                          FileIdentity* identity) const
{
    data.reset();
    if (! isOpen() || ! isEntryName (name))
        return ReadResult::failed;

    const int fd = ::openat (handle, name.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;

    struct stat st;
    const auto result = PosixFiles::readOpenFile (fd, maxBytes, data, st);
    ::close (fd);

    if (result == ReadResult::read && identity != nullptr)
        *identity = PosixFiles::identityOfRead (st, data);

    return result;
}

juce::String OpenedFolder::writeCompleteFile (const juce::String& tempName, const juce::String& ownerOf,
                                              const void* data, size_t size) const
{
    if (! isOpen() || ! isEntryName (tempName))
        return "No file name";

    const auto path = PosixFiles::literalChild (folder, tempName);
    if (! beginChange (path))
        return PosixFiles::reasonText (ECANCELED);

    struct stat model;
    const bool hasModel = statAt (handle, ownerOf, model);
    return PosixFiles::writeNewFile (handle, tempName.toRawUTF8(), path, hasModel ? &model : nullptr, data, size);
}

bool OpenedFolder::removeFile (const juce::String& name) const
{
    return isOpen() && isEntryName (name) && ::unlinkat (handle, name.toRawUTF8(), 0) == 0;
}

bool OpenedFolder::removeUnfinishedWrite (const juce::String& name, juce::int64 writtenBeforeMs) const
{
    if (! isOpen() || ! isEntryName (name))
        return false;

    const char* entry = name.toRawUTF8();
    struct statx here, seen;
    if (! PosixFiles::attributesNoWait (handle, "", here) || ! PosixFiles::attributesNoWait (handle, entry, seen)
        || ! PosixFiles::onSameMount (here, seen))
        return false;

    const auto isCandidate = [writtenBeforeMs] (const struct statx& st)
    {
        const auto modifiedMs = (juce::int64) st.stx_mtime.tv_sec * 1000 + st.stx_mtime.tv_nsec / 1000000;
        return S_ISREG (st.stx_mode) && st.stx_uid == ::geteuid() && st.stx_nlink == 1 && modifiedMs < writtenBeforeMs;
    };

    const auto sameObject = [] (const struct statx& a, const struct statx& b)
    {
        return a.stx_ino == b.stx_ino && a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
    };

    // Only a file that looks like one is opened (its owner's, so without touching its access
    // time); the mark is then read from the very file that was looked at.
    if (! isCandidate (seen))
        return false;

    const int fd = ::openat (handle, entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct statx opened;
    const bool ours = PosixFiles::attributesNoWait (fd, "", opened) && sameObject (opened, seen)
                      && isCandidate (opened) && PosixFiles::isMarkedTemporary (fd, entry);
    ::close (fd);

    // The name must still lead to that file when it goes.
    struct statx now;
    return ours && PosixFiles::attributesNoWait (handle, entry, now) && sameObject (now, opened)
           && ::unlinkat (handle, entry, 0) == 0;
}

OpenedFolder::CommitResult OpenedFolder::commit (const juce::String& tempName, const juce::String& targetName, Commit mode,
                                                 const FileIdentity& expected, FileIdentity* committedIdentity,
                                                 juce::String* reason) const
{
    const auto fail = [reason] (int error)
    {
        if (reason != nullptr)
            *reason = PosixFiles::reasonText (error);
        return CommitResult::failed;
    };

    if (! isOpen() || ! isEntryName (tempName) || ! isEntryName (targetName))
        return fail (EINVAL);

    const char* temp = tempName.toRawUTF8();
    const char* target = targetName.toRawUTF8();
    const auto targetFile = PosixFiles::literalChild (folder, targetName);

    if (! beginChange (targetFile))
        return fail (ECANCELED);

    // A finished file never carries the mark: given a temporary file's name by a user later,
    // it must not pass for what an unfinished write left behind.
    if (const int error = PosixFiles::clearTemporaryMark (handle, temp); error != 0)
        return fail (error);

    switch (mode)
    {
        case Commit::createNew:
        {
            if (::renameat2 (handle, temp, handle, target, RENAME_NOREPLACE) != 0)
            {
                if (errno == EEXIST)
                    return CommitResult::targetTaken;
                if (! PosixFiles::renameUnsupported (errno))
                    return fail (errno);

                // A second name that only a free name can take, then the temporary one goes.
                if (::linkat (handle, temp, handle, target, 0) != 0)
                    return errno == EEXIST ? CommitResult::targetTaken : fail (errno);
                ::unlinkat (handle, temp, 0);
            }
            break;
        }

        case Commit::replace:
        {
            if (::renameat (handle, temp, handle, target) != 0)
                return fail (errno);
            break;
        }

        case Commit::replaceExpected:
        {
            struct stat now;
            if (! statAt (handle, targetName, now) || PosixFiles::identityOf (now) != expected)
                return CommitResult::notExpected;

            if (auto& hook = beforeSwapHook())
                hook (targetFile);

            if (::renameat2 (handle, temp, handle, target, RENAME_EXCHANGE) == 0)
            {
                // What came out must be the file compared above. Another program's file that
                // landed in between goes back in its place; ours is then under the temporary
                // name again, for the caller to remove.
                struct stat out;
                if (! statAt (handle, tempName, out) || PosixFiles::identityOf (out) != expected)
                {
                    ::renameat2 (handle, temp, handle, target, RENAME_EXCHANGE);
                    return CommitResult::notExpected;
                }

                ::unlinkat (handle, temp, 0);
            }
            else if (PosixFiles::renameUnsupported (errno))
            {
                // No swap here: the comparison just made is the check.
                if (::renameat (handle, temp, handle, target) != 0)
                    return fail (errno);
            }
            else
            {
                return fail (errno);
            }
            break;
        }
    }

    PosixFiles::syncFolder (handle, folder);

    if (committedIdentity != nullptr)
    {
        struct stat st;
        *committedIdentity = statAt (handle, targetName, st) ? PosixFiles::identityOf (st) : FileIdentity();
    }

    return CommitResult::committed;
}

CreateResult OpenedFolder::createFolder (const juce::String& name) const
{
    if (! isOpen() || ! isEntryName (name) || ! beginChange (PosixFiles::literalChild (folder, name)))
        return CreateResult::failed;

    if (::mkdirat (handle, name.toRawUTF8(), 0777) == 0)
    {
        PosixFiles::syncFolder (handle, folder);
        return CreateResult::created;
    }

    return errno == EEXIST ? CreateResult::exists : CreateResult::failed;
}

RenameResult OpenedFolder::rename (const OpenedFolder& from, const juce::String& fromName,
                                   const OpenedFolder& to, const juce::String& toName)
{
    if (! from.isOpen() || ! to.isOpen() || ! isEntryName (fromName) || ! isEntryName (toName)
        || ! beginChange (PosixFiles::literalChild (to.folder, toName)))
        return RenameResult::failed;

    return PosixFiles::renameNoReplace (from.handle, fromName.toRawUTF8(), to.handle, toName.toRawUTF8());
}

RenameResult OpenedFolder::renameOntoSameFile (const OpenedFolder& from, const juce::String& fromName,
                                               const OpenedFolder& to, const juce::String& toName)
{
    if (! from.isOpen() || ! to.isOpen() || ! isEntryName (fromName) || ! isEntryName (toName))
        return RenameResult::failed;

    struct stat own, there;
    if (! statAt (from.handle, fromName, own))
        return RenameResult::failed;

    if (! statAt (to.handle, toName, there))
        return errno == ENOENT ? rename (from, fromName, to, toName) : RenameResult::failed;

    if (there.st_dev != own.st_dev || there.st_ino != own.st_ino)
        return RenameResult::targetExists;

    const auto isOwn = [&own] (const struct stat& st) { return st.st_dev == own.st_dev && st.st_ino == own.st_ino; };

    // A name of our own beside from: visible and readable, so that should the way back be
    // blocked, the file is still there to be found under a name that says what happened.
    const auto extension = juce::File ("/" + fromName).getFileExtension();
    const auto stem = fromName.dropLastCharacters (extension.length());
    juce::String parked;
    juce::Random random;
    for (int attempt = 0; attempt < 16 && parked.isEmpty(); ++attempt)
    {
        const auto candidate = stem + " (renaming " + juce::String::toHexString (random.nextInt()) + ")" + extension;
        switch (rename (from, fromName, from, candidate))
        {
            case RenameResult::renamed:      parked = candidate; break;
            case RenameResult::targetExists: break;
            case RenameResult::failed:       return RenameResult::failed;
        }
    }

    if (parked.isEmpty())
        return RenameResult::failed;

    const auto putBack = [&]
    {
        rename (from, parked, from, fromName);
    };

    // Another program may have put its own file under from's name between the look and the
    // rename: what was parked must be from's file.
    struct stat out;
    if (! statAt (from.handle, parked, out) || ! isOwn (out))
    {
        putBack();
        return RenameResult::failed;
    }

    // A file system that ignores case has freed the name with the first step.
    const auto direct = rename (from, parked, to, toName);
    if (direct == RenameResult::renamed)
        return RenameResult::renamed;

    if (direct == RenameResult::failed)
    {
        putBack();
        return RenameResult::failed;
    }

    // The name is still taken: another link to the file, or whatever another program put
    // there meanwhile. Swap, then look at what came out.
    if (::renameat2 (from.handle, parked.toRawUTF8(), to.handle, toName.toRawUTF8(), RENAME_EXCHANGE) != 0)
    {
        putBack();
        return RenameResult::failed;
    }

    if (statAt (from.handle, parked, out) && isOwn (out) && ! S_ISDIR (out.st_mode))
    {
        // Another link to our own file, which is under to's name now: dropping this one loses nothing.
        ::unlinkat (from.handle, parked.toRawUTF8(), 0);
        PosixFiles::syncFolder (to.handle, to.folder);
        PosixFiles::syncFolder (from.handle, from.folder);
        return RenameResult::renamed;
    }

    ::renameat2 (from.handle, parked.toRawUTF8(), to.handle, toName.toRawUTF8(), RENAME_EXCHANGE);
    putBack();
    return RenameResult::targetExists;
}

TrashResult OpenedFolder::moveToTrash (const juce::String& name) const
{
    return DesktopTrash::moveEntry (*this, name);
}

void OpenedFolder::setBeforeSwapHook (std::function<void (const juce::File&)> hook)
{
    beforeSwapHook() = std::move (hook);
}

//==============================================================================
bool resolvesInside (const juce::File& f, const juce::File& root)
{
    juce::StringArray elements;
    if (! elementsBelow (f.getFullPathName(), root, elements) || elements.isEmpty())
        return false;

    const OpenedFolder parent (root, f.getParentDirectory());
    if (! parent.isOpen())
        return false;

    // The entry itself may be anything, a link too: what is done to it (a rename, the trash, a
    // file put in its place) acts on the entry and never follows it.
    struct stat st;
    return statAt (parent.handle, f.getFileName(), st) || errno == ENOENT;
}

bool leadsThroughLink (const juce::File& f, const juce::File& root)
{
    juce::StringArray elements;
    if (! elementsBelow (f.getFullPathName(), root, elements) || elements.isEmpty())
        return false;

    OpenedFolder current (root, root);
    for (int i = 0; i < elements.size() && current.isOpen(); ++i)
    {
        struct stat st;
        if (! statAt (current.handle, elements[i], st))
            return false;

        if (S_ISLNK (st.st_mode))
            return true;

        if (! S_ISDIR (st.st_mode))
            return false;

        const int next = ::openat (current.handle, elements[i].toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close (std::exchange (current.handle, next));
    }

    return false;
}

TrashResult moveToTrashInside (const juce::File& f, const juce::File& root)
{
    juce::StringArray elements;
    if (! elementsBelow (f.getFullPathName(), root, elements) || elements.isEmpty())
        return TrashResult::failed;

    // The entry is taken from the folder as opened, so whatever another program renames or
    // swaps along the path meanwhile, only what is inside the bank can go.
    return OpenedFolder (root, f.getParentDirectory()).moveToTrash (f.getFileName());
}

TrashResult moveToTrash (const juce::File& f)
{
    const auto parent = f.getParentDirectory();
    if (f.getFullPathName().isEmpty() || parent == f)
        return TrashResult::failed;

    const OpenedFolder folder (parent, parent);
    if (! folder.isOpen())
        return folder.openError == ENOENT || folder.openError == ENOTDIR ? TrashResult::alreadyGone : TrashResult::failed;

    return folder.moveToTrash (f.getFileName());
}

} // namespace vorn::Platform

#endif
