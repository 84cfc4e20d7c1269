#include "platform/PosixFiles.h"

#include "platform/CommitGate.h"

#if JUCE_LINUX

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace vorn::Platform::PosixFiles
{
    namespace
    {
        const char* const temporaryMarkName = "user.vorn.unfinished-write";

        /** What the mark of the open file fd, entry name, says: its inode and birth time, which a
            copy (cp -a, tar --xattrs, rsync -X) never keeps, and the name it was created under.
            The device number is left out: it is not the same from one mount to the next on
            every system. False where the file system gives no birth time: without one a copy
            could not be told from the file. */
        bool temporaryMarkFor (int fd, const char* name, std::string& mark)
        {
            struct statx st;
            if (::statx (fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &st) != 0
                || (st.stx_mask & (STATX_INO | STATX_BTIME)) != (STATX_INO | STATX_BTIME))
                return false;

            const char* slash = std::strrchr (name, '/');
            mark = std::to_string (st.stx_ino) + ":" + std::to_string (st.stx_btime.tv_sec) + "."
                   + std::to_string (st.stx_btime.tv_nsec) + ":" + (slash != nullptr ? slash + 1 : name);
            return true;
        }

        bool isMissingAttribute (int error)
        {
            return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
        }
    }

    EntryInfo::Kind kindOf (mode_t mode)
    {
        if (S_ISLNK (mode)) return EntryInfo::Kind::link;
        if (S_ISDIR (mode)) return EntryInfo::Kind::folder;
        if (S_ISREG (mode)) return EntryInfo::Kind::file;
        return EntryInfo::Kind::other;
    }

    EntryInfo entryInfoOf (const struct stat& st)
    {
        EntryInfo info;
        info.kind = kindOf (st.st_mode);
        info.sizeBytes = (juce::int64) st.st_size;
        info.modifiedMs = (juce::int64) st.st_mtim.tv_sec * 1000 + (juce::int64) (st.st_mtim.tv_nsec / 1000000);
        return info;
    }

    FileIdentity identityOf (const struct stat& st)
    {
        const auto ns = [] (const struct timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; };

        FileIdentity id;
        id.device = (juce::uint64) st.st_dev;
        id.inode = (juce::uint64) st.st_ino;
        id.sizeBytes = (juce::int64) st.st_size;
        id.modifiedNs = ns (st.st_mtim);
        return id;
    }

    FileIdentity identityOfRead (const struct stat& st, const juce::MemoryBlock& data)
    {
        auto id = identityOf (st);
        id.contentHash = FileIdentity::hashOf (data.getData(), data.getSize());
        return id;
    }

    juce::String reasonText (int error)
    {
        return juce::String (juce::CharPointer_UTF8 (std::strerror (error)));
    }

    ReadResult readOpenFile (int fd, juce::int64 maxBytes, juce::MemoryBlock& data, struct stat& st)
    {
        data.reset();

        if (::fstat (fd, &st) != 0)
            return ReadResult::failed;

        if (! S_ISREG (st.st_mode))
            return ReadResult::notARegularFile;

        if ((juce::int64) st.st_size > maxBytes)
            return ReadResult::tooLarge;

        const auto size = (size_t) st.st_size;
        data.setSize (size + 1, false);
        auto* bytes = static_cast<char*> (data.getData());
        size_t got = 0;

        // One byte more than the size: a file that grew since fstat is not read in part.
        while (got < size + 1)
        {
            const auto n = ::read (fd, bytes + got, size + 1 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                data.reset();
                return ReadResult::failed;
            }
            if (n == 0)
                break;
            got += (size_t) n;
        }

        if (got != size)
        {
            data.reset();
            return ReadResult::failed;
        }

        data.setSize (size, false);
        return ReadResult::read;
    }

    juce::String writeNewFile (int folder, const char* name, const juce::File& path, const struct stat* model,
                               const void* data, size_t size, bool markUnfinished)
    {
        const int fd = ::openat (folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return reasonText (errno);

        // Marked before anything is written, so that wherever the write stops, what it leaves
        // is known as ours. A file system without extended attributes keeps no mark: what a
        // write there leaves behind stays.
        if (std::string mark; markUnfinished && temporaryMarkFor (fd, name, mark))
            ::fsetxattr (fd, temporaryMarkName, mark.data(), mark.size(), XATTR_CREATE);

        const auto failed = [&] (int error)
        {
            ::close (fd);
            ::unlinkat (folder, name, 0);
            return reasonText (error);
        };

        const auto* bytes = static_cast<const char*> (data);
        size_t written = 0;
        while (written < size)
        {
            const auto n = ::write (fd, bytes + written, size - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed (errno);
            if (n == 0)
                return failed (ENOSPC);
            written += (size_t) n;
        }

        beforeFlush (path);
        if (::fsync (fd) != 0)
            return failed (errno);

        // A short write is not always reported as an error: the size on disk decides.
        struct stat info;
        if (::fstat (fd, &info) != 0)
            return failed (errno);
        if ((size_t) info.st_size != size)
            return failed (ENOSPC);

        const bool replacesFile = model != nullptr && S_ISREG (model->st_mode);

        // A file that replaces another stays its owner's: a save by a process running as root
        // must not take another user's preset away from them. Only root may give a file away;
        // anyone else keeps their own file, as they always did.
        if (replacesFile && (info.st_uid != model->st_uid || info.st_gid != model->st_gid))
            if (::fchown (fd, model->st_uid, model->st_gid) == 0)
                ::fstat (fd, &info);

        // It keeps the permission bits too (set after the owner: a change of owner clears the
        // set-user bits); the owner may always write it, so that the next save is not refused
        // as locked.
        const auto mode = (mode_t) (((replacesFile ? model->st_mode : info.st_mode) & 07777) | S_IWUSR);
        if ((info.st_mode & 07777) != mode && ::fchmod (fd, mode) != 0)
            return failed (errno);

        if (::close (fd) != 0)
        {
            const int error = errno;
            ::unlinkat (folder, name, 0);
            return reasonText (error);
        }

        return {};
    }

    int clearTemporaryMark (int folder, const char* name)
    {
        // For writing: removing an attribute needs that right whatever the descriptor is open
        // for, and a file that writeNewFile made always gives it to its writer. What cannot be
        // opened so is no such file, and the rename that follows tells what is wrong with it.
        const int fd = ::openat (folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return 0;

        const int error = ::fremovexattr (fd, temporaryMarkName) == 0 || isMissingAttribute (errno) ? 0 : errno;
        ::close (fd);
        return error;
    }

    bool isMarkedTemporary (int fd, const char* name)
    {
        std::string expected;
        if (! temporaryMarkFor (fd, name, expected))
            return false;

        // One byte more than expected: a longer mark is not this one.
        std::string found (expected.size() + 1, '\0');
        const auto n = ::fgetxattr (fd, temporaryMarkName, found.data(), found.size());
        return n == (ssize_t) expected.size() && found.compare (0, expected.size(), expected) == 0;
    }

    bool attributesNoWait (int folder, const char* name, struct statx& st)
    {
        const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (*name == 0 ? AT_EMPTY_PATH : 0);
        return ::statx (folder, name, flags, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &st) == 0;
    }

    bool onSameMount (const struct statx& folder, const struct statx& entry)
    {
        if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
            return false;

        // Systems too old to name the mount compare the file system instead.
        if ((folder.stx_mask & entry.stx_mask & STATX_MNT_ID) != 0)
            return folder.stx_mnt_id == entry.stx_mnt_id;

        return folder.stx_dev_major == entry.stx_dev_major && folder.stx_dev_minor == entry.stx_dev_minor;
    }

    void syncFolder (int folder, const juce::File& path)
    {
        beforeFlush (path);
        ::fsync (folder);
    }

    bool isEntryName (const juce::String& name)
    {
        return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
    }

    juce::File literalChild (const juce::File& folder, const juce::String& name)
    {
        auto path = folder.getFullPathName();
        if (! path.endsWithChar ('/'))
            path << '/';
        return juce::File (path + name);
    }

    bool renameUnsupported (int error)
    {
        return error == EINVAL || error == ENOSYS;
    }

    RenameResult renameNoReplace (int fromFolder, const char* from, int toFolder, const char* to)
    {
        // Opened folders are flushed; a path (AT_FDCWD) names none.
        const auto done = [&]
        {
            if (toFolder >= 0)
                syncFolder (toFolder, {});
            if (fromFolder >= 0)
                syncFolder (fromFolder, {});
            return RenameResult::renamed;
        };

        if (::renameat2 (fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
            return done();

        if (errno == EEXIST)
            return RenameResult::targetExists;

        if (! renameUnsupported (errno))
            return RenameResult::failed;

        struct stat st;
        if (::fstatat (fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return RenameResult::failed;

        if (S_ISDIR (st.st_mode))
        {
            // Reserves the name with an empty folder of our own, which the plain rename may replace.
            if (::mkdirat (toFolder, to, 0700) != 0)
                return errno == EEXIST ? RenameResult::targetExists : RenameResult::failed;

            if (::renameat (fromFolder, from, toFolder, to) != 0)
            {
                ::unlinkat (toFolder, to, AT_REMOVEDIR);
                return RenameResult::failed;
            }
            return done();
        }

        if (::linkat (fromFolder, from, toFolder, to, 0) != 0)
            return errno == EEXIST ? RenameResult::targetExists : RenameResult::failed;

        // Two names for one file is no rename: the new one goes again.
        if (::unlinkat (fromFolder, from, 0) != 0)
        {
            ::unlinkat (toFolder, to, 0);
            return RenameResult::failed;
        }
        return done();
    }
}

#endif
