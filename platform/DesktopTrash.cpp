#include "platform/DesktopTrash.h"

#if JUCE_LINUX

#include "platform/CommitGate.h"
#include "platform/PosixFiles.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn::Platform
{

namespace
{
    constexpr size_t maxNameBytes = 255;
    const std::string recordExtension (".trashinfo");

    // Numbered names first ("Pad.2.VORNPreset"), as the desktops make them; then random ones,
    // so that a trash full of one name still takes another in a few steps.
    constexpr int numberedNames = 100;
    constexpr int attempts = 200;

    std::function<void (const juce::File&)>& beforeMoveHook()
    {
        static std::function<void (const juce::File&)> hook;
        return hook;
    }

    class Descriptor
    {
    public:
        explicit Descriptor (int d = -1) noexcept : fd (d) {}
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        Descriptor (Descriptor&& o) noexcept : fd (std::exchange (o.fd, -1)) {}
        Descriptor& operator= (Descriptor&& o) noexcept
        {
            if (this != &o)
            {
                if (fd >= 0)
                    ::close (fd);
                fd = std::exchange (o.fd, -1);
            }
            return *this;
        }

        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        int get() const noexcept { return fd; }
        bool isOpen() const noexcept { return fd >= 0; }

    private:
        int fd;
    };

    bool sameObject (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    Descriptor openFolderAt (int parent, const char* name)
    {
        return Descriptor (::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    /** The folder name in parent, created for the user alone when missing; never a link. */
    Descriptor openOrCreateFolderAt (int parent, const char* name)
    {
        ::mkdirat (parent, name, 0700);
        return openFolderAt (parent, name);
    }

    bool isUsersOwnFolder (int folder)
    {
        struct stat st;
        return ::fstat (folder, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == ::getuid();
    }

    /** Creates path and the folders above it that are missing, for the user alone. */
    bool makeFolders (const std::string& path)
    {
        struct stat st;
        if (::stat (path.c_str(), &st) == 0)
            return S_ISDIR (st.st_mode);

        const auto slash = path.rfind ('/');
        if (slash != std::string::npos && slash > 0 && ! makeFolders (path.substr (0, slash)))
            return false;

        return ::mkdir (path.c_str(), 0700) == 0 || errno == EEXIST;
    }

    std::string parentPath (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
    }

    /** Where the opened folder (folder, whose attributes are opened) is now, as an absolute
        path without links: what the kernel names it, or else the path it was opened by; either
        only while it still leads to the folder. Empty when neither does. */
    std::string currentPath (int folder, const struct stat& opened, const juce::File& given)
    {
        const auto leadsThere = [&opened] (const std::string& path)
        {
            struct stat now;
            return ! path.empty() && path[0] == '/' && ::stat (path.c_str(), &now) == 0 && sameObject (now, opened);
        };

        std::vector<char> buffer (PATH_MAX + 1);
        const auto link = "/proc/self/fd/" + std::to_string (folder);
        const auto n = ::readlink (link.c_str(), buffer.data(), buffer.size() - 1);
        if (n > 0)
            if (std::string path (buffer.data(), (size_t) n); leadsThere (path))
                return path;

        std::string path (given.getFullPathName().toRawUTF8());
        return leadsThere (path) ? path : std::string();
    }

    /** The top folder of the mount that holds path: the highest folder on the way up that is
        still on device. */
    std::string mountTop (std::string path, dev_t device)
    {
        while (path != "/")
        {
            const auto up = parentPath (path);
            struct stat st;
            if (::stat (up.c_str(), &st) != 0 || st.st_dev != device)
                break;
            path = up;
        }
        return path;
    }

    /** One trash folder, opened: its files/ and info/, and the folder its records' paths are
        relative to (empty: absolute paths, as in the home trash). */
    struct TrashFolder
    {
        Descriptor files, info;
        std::string top;
    };

    bool openParts (const Descriptor& trash, dev_t device, TrashFolder& t)
    {
        if (! trash.isOpen())
            return false;

        t.files = openOrCreateFolderAt (trash.get(), "files");
        t.info = openOrCreateFolderAt (trash.get(), "info");

        struct stat files, info;
        return t.files.isOpen() && t.info.isOpen() && ::fstat (t.files.get(), &files) == 0
               && ::fstat (t.info.get(), &info) == 0 && files.st_dev == device && info.st_dev == device;
    }

    enum class HomeTrash
    {
        elsewhere,  // on another file system (or no home): the mount's own trash is the place
        opened,
        unusable    // on the entry's file system, but it cannot be used
    };

    HomeTrash openHomeTrash (dev_t device, TrashFolder& t)
    {
        const std::string dataHome (userDataFolder().getFullPathName().toRawUTF8());
        if (dataHome.empty() || dataHome[0] != '/')
            return HomeTrash::elsewhere;

        // Whose file system it is: the home trash's, or where that is missing, the nearest
        // folder above it.
        auto probe = dataHome + "/Trash";
        struct stat st;
        while (::stat (probe.c_str(), &st) != 0)
        {
            if (errno != ENOENT || probe == "/")
                return HomeTrash::unusable;
            probe = parentPath (probe);
        }

        if (st.st_dev != device)
            return HomeTrash::elsewhere;

        if (! makeFolders (dataHome))
            return HomeTrash::unusable;

        // The data folder as named (a user may keep it behind a link); the trash below it never
        // through one.
        const Descriptor base (::open (dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (! base.isOpen())
            return HomeTrash::unusable;

        t.top.clear();
        return openParts (openOrCreateFolderAt (base.get(), "Trash"), device, t) ? HomeTrash::opened : HomeTrash::unusable;
    }

    bool openTopTrash (const std::string& top, dev_t device, TrashFolder& t)
    {
        const Descriptor topFolder (::open (top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (! topFolder.isOpen() || ::fstat (topFolder.get(), &st) != 0 || st.st_dev != device)
            return false;

        t.top = top;
        const auto uid = std::to_string (::getuid());

        // A shared .Trash is used only as a real folder with the sticky bit, in which no user can
        // take another's folder away.
        if (const auto shared = openFolderAt (topFolder.get(), ".Trash"); shared.isOpen())
        {
            struct stat s;
            if (::fstat (shared.get(), &s) == 0 && (s.st_mode & S_ISVTX) != 0)
                if (const auto own = openOrCreateFolderAt (shared.get(), uid.c_str()); own.isOpen() && isUsersOwnFolder (own.get()))
                    if (openParts (own, device, t))
                        return true;
        }

        const auto own = openOrCreateFolderAt (topFolder.get(), (".Trash-" + uid).c_str());
        return own.isOpen() && isUsersOwnFolder (own.get()) && openParts (own, device, t);
    }

    /** A path as a record's Path= holds it: every byte but letters, digits, "-", ".", "_", "~"
        and "/" as %XX. */
    std::string escapedPath (const std::string& path)
    {
        static const char* hex = "0123456789ABCDEF";
        std::string escaped;
        for (const auto c : path)
        {
            const auto b = (unsigned char) c;
            if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
                || b == '-' || b == '.' || b == '_' || b == '~' || b == '/')
            {
                escaped += c;
            }
            else
            {
                escaped += '%';
                escaped += hex[b >> 4];
                escaped += hex[b & 15];
            }
        }
        return escaped;
    }

    std::string recordText (const std::string& original, const std::string& top)
    {
        // The home trash keeps absolute paths; a mount's trash keeps them relative to its top,
        // so that they still lead back when the disk is mounted elsewhere.
        auto path = original;
        if (top == "/")
            path = original.substr (1);
        else if (! top.empty())
            path = original.substr (top.size() + 1);

        const auto now = std::time (nullptr);
        std::tm local {};
        char date[32] = {};
        if (::localtime_r (&now, &local) != nullptr)
            std::strftime (date, sizeof (date), "%Y-%m-%dT%H:%M:%S", &local);

        return "[Trash Info]\nPath=" + escapedPath (path) + "\nDeletionDate=" + date + "\n";
    }

    /** The name under files/ for an attempt: the entry's own first, then numbered ones; always
        leaving room for the record's extension, by giving up the end of the stem (never half
        of a character). */
    std::string nameInTrash (const std::string& name, int attempt, juce::Random& random)
    {
        auto stem = name;
        std::string extension;
        if (const auto dot = name.rfind ('.'); dot != std::string::npos && dot > 0)
        {
            stem = name.substr (0, dot);
            extension = name.substr (dot);
        }

        std::string number;
        if (attempt > 0)
            number = "." + std::to_string (attempt < numberedNames ? attempt + 1 : (random.nextInt() & 0x7fffffff));

        const auto room = maxNameBytes - recordExtension.size();
        if (number.size() + extension.size() >= room)
            extension.clear();

        if (stem.size() + number.size() + extension.size() > room)
        {
            auto keep = room - number.size() - extension.size();
            while (keep > 0 && ((unsigned char) stem[keep] & 0xc0) == 0x80)
                --keep;
            stem.resize (keep);
        }

        return stem + number + extension;
    }

    /** Removes a file of ours in folder: only while name is still the object written. */
    void removeOwn (int folder, const std::string& name, const struct stat& written)
    {
        struct stat now;
        if (::fstatat (folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameObject (now, written))
            ::unlinkat (folder, name.c_str(), 0);
    }

    /** The record, complete and flushed, under a temporary name of its own in info/. It
        carries no mark of an unfinished write: no tidy-up looks in the Trash, and the record
        keeps whatever it carries when it takes its final name. */
    bool writeTemporaryRecord (int info, const std::string& record, juce::Random& random,
                               std::string& name, struct stat& written)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            name = ".record-" + juce::String::toHexString (random.nextInt64()).toStdString() + ".part";
            const auto error = PosixFiles::writeNewFile (info, name.c_str(), {}, nullptr, record.data(), record.size(), false);
            if (error.isEmpty())
                return ::fstatat (info, name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0;

            struct stat st;
            if (::fstatat (info, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                return false;   // not a clash of names: the folder refused
        }
        return false;
    }
}

TrashResult DesktopTrash::moveEntry (const OpenedFolder& folder, const juce::String& name)
{
    if (! folder.isOpen() || ! PosixFiles::isEntryName (name))
        return TrashResult::failed;

    const int parent = folder.handle;
    const std::string entry (name.toRawUTF8());

    struct stat seen, parentInfo;
    if (::fstatat (parent, entry.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? TrashResult::alreadyGone : TrashResult::failed;

    // The rename happens on the folder's file system: that decides which trash can take it.
    if (::fstat (parent, &parentInfo) != 0)
        return TrashResult::failed;

    const auto parentNow = currentPath (parent, parentInfo, folder.getFolder());
    if (parentNow.empty())
        return TrashResult::failed;

    // The trash's folders, its record and the move are changes: a job given up on makes none.
    const auto entryFile = PosixFiles::literalChild (folder.getFolder(), name);
    if (! beginChange (entryFile))
        return TrashResult::failed;

    TrashFolder trash;
    switch (openHomeTrash (parentInfo.st_dev, trash))
    {
        case HomeTrash::opened:
            break;
        case HomeTrash::unusable:
            return TrashResult::failed;
        case HomeTrash::elsewhere:
            if (! openTopTrash (mountTop (parentNow, parentInfo.st_dev), parentInfo.st_dev, trash))
                return TrashResult::failed;
            break;
    }

    const auto record = recordText ((parentNow == "/" ? std::string() : parentNow) + "/" + entry, trash.top);
    const int info = trash.info.get();
    const int files = trash.files.get();

    juce::Random random;
    std::string temporary;
    struct stat written {};
    bool haveTemporary = false;

    const auto result = [&] (TrashResult r)
    {
        if (haveTemporary)
            removeOwn (info, temporary, written);
        return r;
    };

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (! haveTemporary && ! (haveTemporary = writeTemporaryRecord (info, record, random, temporary, written)))
            return result (TrashResult::failed);

        // The record's name, taken without replacing, reserves the name in the trash.
        const auto trashName = nameInTrash (entry, attempt, random);
        const auto recordName = trashName + recordExtension;

        switch (PosixFiles::renameNoReplace (info, temporary.c_str(), info, recordName.c_str()))
        {
            case RenameResult::targetExists: continue;
            case RenameResult::failed:       return result (TrashResult::failed);
            case RenameResult::renamed:      haveTemporary = false; break;
        }

        if (auto& hook = beforeMoveHook())
            hook (entryFile);

        const auto moved = PosixFiles::renameNoReplace (parent, entry.c_str(), files, trashName.c_str());

        if (moved == RenameResult::renamed)
        {
            struct stat arrived;
            if (::fstatat (files, trashName.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) == 0 && sameObject (arrived, seen))
                return TrashResult::moved;

            // Something else came under the entry's name between the look and the move: it goes
            // back, and the trash is as it was. Should its name be taken by now, it stays in the
            // trash with its record, from where it can be put back.
            if (PosixFiles::renameNoReplace (files, trashName.c_str(), parent, entry.c_str()) == RenameResult::renamed)
                removeOwn (info, recordName, written);
            return TrashResult::failed;
        }

        removeOwn (info, recordName, written);

        // Something left in files/ without a record has the name: the next one.
        if (moved == RenameResult::targetExists)
            continue;

        struct stat now;
        const bool gone = ::fstatat (parent, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        return gone ? TrashResult::alreadyGone : TrashResult::failed;
    }

    return result (TrashResult::failed);
}

void DesktopTrash::setBeforeMoveHook (std::function<void (const juce::File&)> hook)
{
    beforeMoveHook() = std::move (hook);
}

} // namespace vorn::Platform

#endif
