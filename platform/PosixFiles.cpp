#include "platform/PosixFiles.h"

#include "platform/CommitGate.h"

#if JUCE_LINUX

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorn::Platform::PosixFiles
{
    EntryInfo entryInfoOf (const struct stat& st)
    {
        EntryInfo info;

        if (S_ISLNK (st.st_mode))
            info.kind = EntryInfo::Kind::link;
        else if (S_ISDIR (st.st_mode))
            info.kind = EntryInfo::Kind::folder;
        else if (S_ISREG (st.st_mode))
            info.kind = EntryInfo::Kind::file;
        else
            info.kind = EntryInfo::Kind::other;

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
                               const void* data, size_t size)
    {
        const int fd = ::openat (folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return reasonText (errno);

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

    void syncFolder (int folder, const juce::File& path)
    {
        beforeFlush (path);
        ::fsync (folder);
    }

    bool isEntryName (const juce::String& name)
    {
        return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
    }

    RenameResult renameNoReplace (int fromFolder, const char* from, int toFolder, const char* to)
    {
        const auto done = [&]
        {
            syncFolder (toFolder, {});
            syncFolder (fromFolder, {});
            return RenameResult::renamed;
        };

        if (::renameat2 (fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
            return done();

        if (errno == EEXIST)
            return RenameResult::targetExists;

        // File systems without the flag answer EINVAL (or ENOSYS on old kernels).
        if (errno != EINVAL && errno != ENOSYS)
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

        ::unlinkat (fromFolder, from, 0);
        return done();
    }
}

#endif
