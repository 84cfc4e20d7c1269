/*
 * Linux implementation of the Platform services, built directly on POSIX calls: base folders from
 * the environment and the user database, stat-based queries, case mapping through a private UTF-8
 * locale, no-replace renames and folder creation, atomic replacement, and starting xdg-open. Any
 * text that comes from the system passes the strict UTF-8 check before it becomes a juce::String,
 * and folder listings go through forEachDirectoryEntry and its DirectoryReader. Most queries call
 * beforeQuery first. Each change here calls beginChange first, and when that refuses, nothing on
 * disk is touched. Writing takes two steps: writeCompleteFile makes a marked temporary file, then
 * replaceAtomically clears the mark, renames it over the target and syncs the folder.
 */
#include "platform/Platform.h"
#include "platform/CommitGate.h"
#include "platform/DirectoryReader.h"
#include "platform/PosixFiles.h"
#include "platform/QueryHook.h"

#if JUCE_LINUX

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace vorn
{

namespace
{
    /** Text from the system (the environment, the user database, a link's target): empty
        unless it is strict UTF-8, which JUCE's own decoder does not check. */
    juce::String fromUtf8 (const char* s, size_t size)
    {
        // The strict check runs before JUCE's decoder sees the bytes, so an overlong or cut-short
        // sequence yields empty text instead of a decoded character.
        return s != nullptr && Platform::isStrictUtf8 (s, size) ? juce::String::fromUTF8 (s, (int) size) : juce::String();
    }

    juce::String fromUtf8 (const char* s)
    {
        // A null pointer, such as an unset environment variable, gives empty text, which
        // isAbsolute then rejects.
        return s != nullptr ? fromUtf8 (s, std::strlen (s)) : juce::String();
    }

    using vorn::Platform::PosixFiles::literalChild;

    // Only a leading slash counts, so empty text is never absolute; callers use this as the test
    // for a usable value too.
    bool isAbsolute (const juce::String& path)
    {
        return path.startsWithChar ('/');
    }

    // HOME wins when it is absolute UTF-8; otherwise the user database entry for the real uid is
    // used, and an empty File results when neither gives an absolute path.
    juce::File homeFolder()
    {
        const auto home = fromUtf8 (std::getenv ("HOME"));
        if (isAbsolute (home))
            return juce::File (home);

        // Storage for the strings of the passwd entry; when 16384 bytes are too few, getpwuid_r
        // returns ERANGE and the function falls through to an empty File.
        std::vector<char> buffer (16384);
        passwd entry {};
        passwd* result = nullptr;
        if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr)
        {
            const auto dir = fromUtf8 (result->pw_dir);
            if (isAbsolute (dir))
                return juce::File (dir);
        }

        return {};
    }

    /** The value of one entry of the desktop's user-dirs.dirs: a shell-quoted path that is either
        absolute or begins with $HOME. Empty when absent or in another form. */
    juce::String userDirEntry (const juce::File& configFile, const juce::String& key, const juce::File& home)
    {
        juce::StringArray lines;
        configFile.readLines (lines);

        juce::String found;
        // Every line is read and a later valid entry overrides an earlier one, while an invalid
        // later line leaves found as it was. Example: XDG_DOCUMENTS_DIR="$HOME/Docs" with home
        // /home/u gives /home/u/Docs.
        for (const auto& raw : lines)
        {
            const auto line = raw.trim();
            // The key must be followed directly by "=", so a longer key that merely starts with
            // the same letters does not match.
            if (line.startsWithChar ('#') || ! line.startsWith (key + "="))
                continue;

            auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
            // Quotes are stripped only as a pair; a lone '"' of length 1 stays as it is.
            if (value.length() >= 2 && value.startsWithChar ('"') && value.endsWithChar ('"'))
                value = value.substring (1, value.length() - 1);

            // Shell escapes: a backslash takes the next character literally.
            juce::String unescaped;
            for (auto p = value.getCharPointer(); ! p.isEmpty();)
            {
                auto c = p.getAndAdvance();
                // A backslash at the very end has nothing to escape and is kept as itself.
                if (c == '\\' && ! p.isEmpty())
                    c = p.getAndAdvance();
                unescaped << juce::String::charToString (c);
            }

            // substring (5) drops "$HOME" and keeps the "/..." part, so exactly "$HOME" yields
            // home itself; relative values and other variables are ignored.
            if (unescaped == "$HOME" || unescaped.startsWith ("$HOME/"))
                found = home.getFullPathName() + unescaped.substring (5);
            else if (isAbsolute (unescaped))
                found = unescaped;
        }

        return found;
    }

    /** A C.UTF-8 locale object of our own. Should no UTF-8 locale exist on the machine, only
        ASCII is mapped. */
    class CaseLocale
    {
    public:
        // The names are tried in order and the first one newlocale accepts is kept. Only LC_CTYPE
        // is needed, and the locale is never installed with setlocale or uselocale, so the host's
        // locale stays untouched.
        CaseLocale()
        {
            for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
                if ((locale = newlocale (LC_CTYPE_MASK, name, nullptr)) != nullptr)
                    return;
        }

        ~CaseLocale()
        {
            if (locale != nullptr)
                freelocale (locale);
        }

        locale_t get() const noexcept { return locale; }

        // Copying is deleted because two copies would free the same locale twice.
        CaseLocale (const CaseLocale&) = delete;
        CaseLocale& operator= (const CaseLocale&) = delete;

    private:
        locale_t locale = nullptr;
    };

    locale_t caseLocale()
    {
        // A function-local static, created once on first use (initialization is thread-safe in
        // C++11) and freed at exit.
        static const CaseLocale instance;
        return instance.get();
    }

    /** The attributes of what f leads to (links followed); false when they cannot be read. */
    bool statFollowing (const juce::File& f, struct stat& info)
    {
        // An empty path is answered false without asking the system.
        const auto path = f.getFullPathName();
        if (path.isEmpty())
            return false;

        Platform::beforeQuery (f);
        return ::stat (path.toRawUTF8(), &info) == 0;
    }

    // Follows no link. It does not call beforeQuery itself; entryInfo and identityOf call it
    // before using this.
    bool lstatOf (const juce::File& f, struct stat& info)
    {
        const auto path = f.getFullPathName();
        return path.isNotEmpty() && ::lstat (path.toRawUTF8(), &info) == 0;
    }

    using vorn::Platform::PosixFiles::entryInfoOf;

    // True for anything at all, a dangling link included.
    bool somethingAt (const juce::File& f)
    {
        struct stat info;
        return lstatOf (f, info);
    }

    // Holds the replacement set by setOpenFunction; empty means xdg-open is used.
    Platform::OpenFunction& openFunction()
    {
        static Platform::OpenFunction f;
        return f;
    }

    /** Starts xdg-open with the target as its one argument (no shell sees the name, so quotes,
        "$" or backquotes in a folder name stay text). The handler runs in a grandchild that init
        adopts, so no zombie is left behind. */
    bool spawnXdgOpen (const juce::String& target)
    {
        // A target starting with '-' is refused because xdg-open would read it as an option rather
        // than a path.
        if (target.isEmpty() || target.startsWithChar ('-'))
            return false;

        // Copied into std::string because execvp takes non-const char pointers.
        std::string program ("xdg-open");
        std::string argument (target.toRawUTF8());
        char* const argv[] = { program.data(), argument.data(), nullptr };

        // Opened before forking, so a failure is seen without creating a process. O_CLOEXEC keeps
        // this descriptor out of xdg-open; the dup2 copies are not close-on-exec.
        const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
        if (devNull < 0)
            return false;

        // The child starts a new session, forks the grandchild and exits at once, so the waitpid
        // below returns quickly and the grandchild is adopted by init.
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::setsid();
            // The grandchild gets /dev/null as stdin, stdout and stderr, then execs; 127 marks a
            // failed exec. The child exits 1 when this fork failed and 0 otherwise.
            const pid_t grandchild = ::fork();
            if (grandchild == 0)
            {
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
                ::execvp (argv[0], argv);
                ::_exit (127);
            }
            ::_exit (grandchild < 0 ? 1 : 0);
        }

        ::close (devNull);

        // Checked after closing devNull so the descriptor is released on every path.
        if (child < 0)
            return false;

        int status = 0;
        // waitpid is retried when a signal interrupts it; any other error gives false.
        while (::waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return false;

        // True means the child exited 0, that is, the grandchild was forked; what execvp then does
        // is not waited for.
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // Lists a folder once, through the one reader of names (DirectoryReader): visit gets the
    // folder's descriptor (for lookups relative to it) and the entry, and returns false to stop.
    template <typename Visit>
    bool forEachDirectoryEntry (const juce::File& folder, Visit&& visit)
    {
        const auto path = folder.getFullPathName();
        if (path.isEmpty())
            return false;

        Platform::beforeQuery (folder);
        // O_DIRECTORY makes the open fail on anything that is not a folder, so listing a file
        // gives false.
        Platform::DirectoryReader reader (::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (! reader.isOpen())
            return false;

        Platform::DirectoryReader::Entry entry;
        while (reader.next (entry))
            if (! visit (reader.descriptor(), entry))
                break;

        // True even when visit stopped early; false only for an empty path or a folder that cannot
        // be opened.
        return true;
    }
}

namespace Platform
{
    // Needs a home folder. The path configured in user-dirs.dirs under the settings folder comes
    // first, else home/Documents; the configured path is not checked for existence.
    juce::File documentsFolder()
    {
        const auto home = homeFolder();
        if (home == juce::File())
            return {};

        const auto configured = userDirEntry (literalChild (userSettingsFolder(), "user-dirs.dirs"),
                                              "XDG_DOCUMENTS_DIR", home);
        if (configured.isNotEmpty())
            return juce::File (configured);

        return literalChild (home, "Documents");
    }

    juce::File userSettingsFolder()
    {
        // A relative XDG_CONFIG_HOME is ignored in favour of home/.config.
        const auto configHome = fromUtf8 (std::getenv ("XDG_CONFIG_HOME"));
        if (isAbsolute (configHome))
            return juce::File (configHome);

        const auto home = homeFolder();
        return home == juce::File() ? juce::File() : literalChild (home, ".config");
    }

    juce::File userDataFolder()
    {
        const auto dataHome = fromUtf8 (std::getenv ("XDG_DATA_HOME"));
        if (isAbsolute (dataHome))
            return juce::File (dataHome);

        const auto home = homeFolder();
        return home == juce::File() ? juce::File() : literalChild (literalChild (home, ".local"), "share");
    }

    bool lastWriteTimeMs (const juce::File& f, juce::int64& ms)
    {
        struct stat info;
        if (! statFollowing (f, info))
            return false;

        // Seconds times 1000 plus nanoseconds truncated to milliseconds: tv_sec 12 with tv_nsec
        // 345678901 gives 12345.
        ms = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
        return true;
    }

    bool existsAsFile (const juce::File& f)
    {
        struct stat info;
        return statFollowing (f, info) && ! S_ISDIR (info.st_mode);
    }

    bool isFolder (const juce::File& f)
    {
        struct stat info;
        return statFollowing (f, info) && S_ISDIR (info.st_mode);
    }

    bool entryInfo (const juce::File& f, EntryInfo& info)
    {
        // On failure info is untouched because the stat goes into a local st.
        beforeQuery (f);
        struct stat st;
        if (! lstatOf (f, st))
            return false;

        info = entryInfoOf (st);
        return true;
    }

    bool forEachEntry (const juce::File& folder,
                       const std::function<bool (const juce::String& name, const EntryInfo* info)>& visit)
    {
        // Each fstatat resolves the name relative to the opened folder's descriptor, so a rename
        // of the folder's path during the walk does not send it elsewhere. An entry gone since the
        // listing gets null info.
        return forEachDirectoryEntry (folder, [&visit] (int fd, const DirectoryReader::Entry& entry)
        {
            struct stat st;
            const bool known = ::fstatat (fd, entry.name.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            const auto info = known ? entryInfoOf (st) : EntryInfo();
            return visit (entry.name, known ? &info : nullptr);
        });
    }

    bool forEachEntryKind (const juce::File& folder,
                           const std::function<bool (const juce::String& name, EntryInfo::Kind kind)>& visit)
    {
        return forEachDirectoryEntry (folder, [&visit] (int fd, const DirectoryReader::Entry& entry)
        {
            // The listing itself names the kind on most file systems; only where it does not is
            // the entry looked at. Besides the system call per entry, this spares a folder that
            // is a mount point: looking at it asks the mounted file system, which may hang.
            auto kind = entry.kind;
            if (! entry.kindKnown)
            {
                struct stat st;
                if (::fstatat (fd, entry.name.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    kind = entryInfoOf (st).kind;
            }

            return visit (entry.name, kind);
        });
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        struct stat sa, sb;
        // lstat on both, so a link never equals what it leads to; a missing path on either side
        // gives false.
        return lstatOf (a, sa) && lstatOf (b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    juce::juce_wchar toLowerCase (juce::juce_wchar c) noexcept
    {
        // ASCII is mapped directly, independent of any locale. Beyond ASCII, the private locale
        // maps one code point to one, e.g. U+00C4 to U+00E4; without a UTF-8 locale the character
        // is returned unchanged.
        if (c < 0x80)
            return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        const auto l = caseLocale();
        return l != nullptr ? (juce::juce_wchar) towlower_l ((wint_t) c, l) : c;
    }

    juce::juce_wchar toUpperCase (juce::juce_wchar c) noexcept
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
        const auto l = caseLocale();
        return l != nullptr ? (juce::juce_wchar) towupper_l ((wint_t) c, l) : c;
    }

    bool isWhiteSpace (juce::juce_wchar c) noexcept
    {
        // Space plus tab, line feed, vertical tab, form feed and carriage return (0x09 to 0x0D).
        if (c < 0x80)
            return c == ' ' || (c >= 0x09 && c <= 0x0d);
        const auto l = caseLocale();
        return l != nullptr && iswspace_l ((wint_t) c, l) != 0;
    }

    // Both strings are walked one code point at a time with one-to-one mapping, so strings whose
    // lengths differ never compare equal.
    bool equalsIgnoringCase (const juce::String& a, const juce::String& b)
    {
        auto p = a.getCharPointer();
        auto q = b.getCharPointer();

        for (;;)
        {
            const auto c = p.getAndAdvance();
            const auto d = q.getAndAdvance();

            // Exact equality skips the locale lookups. The check for the end comes after this
            // comparison, so a terminator facing a letter already returns false.
            if (c != d && toLowerCase (c) != toLowerCase (d))
                return false;

            if (c == 0)
                return true;
        }
    }

    juce::Array<juce::File> entriesIgnoringCase (const juce::File& f)
    {
        juce::Array<juce::File> found;
        const auto name = f.getFileName();
        const auto folder = f.getParentDirectory();
        // A root path has no file name; it and a file without a parent path give an empty array.
        if (name.isEmpty() || folder.getFullPathName().isEmpty())
            return found;

        forEachDirectoryEntry (folder, [&] (int, const DirectoryReader::Entry& entry)
        {
            // The exact spelling is put first, and case variants follow in listing order; a failed
            // listing leaves the array empty.
            if (entry.name == name)
                found.insert (0, literalChild (folder, entry.name));
            else if (equalsIgnoringCase (entry.name, name))
                found.add (literalChild (folder, entry.name));
            return true;
        });

        return found;
    }

    bool existsIgnoringCase (const juce::File& f)
    {
        // The cheap lstat answers first, so the folder is listed only when the exact spelling is
        // absent.
        return somethingAt (f) || ! entriesIgnoringCase (f).isEmpty();
    }

    bool existsAsFileIgnoringCase (const juce::File& f)
    {
        // The exact spelling is checked first so the folder is only listed when it is missing.
        if (f.existsAsFile())
            return true;

        for (const auto& e : entriesIgnoringCase (f))
            if (e.existsAsFile())
                return true;

        return false;
    }

    RenameResult renameNoReplace (const juce::File& from, const juce::File& to)
    {
        const auto fromPath = from.getFullPathName();
        const auto toPath = to.getFullPathName();
        // When beginChange refuses the target, no rename is tried and the result is failed.
        if (fromPath.isEmpty() || toPath.isEmpty() || ! beginChange (to))
            return RenameResult::failed;

        return PosixFiles::renameNoReplace (AT_FDCWD, fromPath.toRawUTF8(), AT_FDCWD, toPath.toRawUTF8());
    }

    CreateResult createFolderNoReplace (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        if (path.isEmpty() || ! beginChange (folder))
            return CreateResult::failed;

        // mkdir fails with EEXIST for anything at the path, a dangling link included, so an
        // existing folder is never adopted; 0777 is narrowed by the process umask.
        if (::mkdir (path.toRawUTF8(), 0777) == 0)
            return CreateResult::created;

        // errno is read right after mkdir, before another call can change it.
        return errno == EEXIST ? CreateResult::exists : CreateResult::failed;
    }

    juce::String identityOf (const juce::File& f)
    {
        beforeQuery (f);
        struct stat info;
        // lstat, so the identity is that of the entry itself, even when it is a link.
        return lstatOf (f, info) ? PosixFiles::identityOf (info).toString() : juce::String();
    }

    bool replaceAtomically (const juce::File& source, const juce::File& target, juce::String* reason)
    {
        const auto s = source.getFullPathName();
        const auto t = target.getFullPathName();
        if (s.isEmpty() || t.isEmpty() || ! beginChange (target))
            return false;

        // The strerror text goes through the strict UTF-8 check, so a message that is not UTF-8
        // gives an empty reason.
        const auto fail = [reason] (int error)
        {
            if (reason != nullptr)
                *reason = fromUtf8 (std::strerror (error));
            return false;
        };

        // What takes the target's place is finished: it no longer carries the mark of an
        // unfinished write.
        if (const int error = PosixFiles::clearTemporaryMark (AT_FDCWD, s.toRawUTF8()); error != 0)
            return fail (error);

        // rename replaces the target in one step within a file system; across file systems it
        // fails with EXDEV, and no copy is tried.
        if (::rename (s.toRawUTF8(), t.toRawUTF8()) != 0)
            return fail (errno);

        // The new name is on the disk too; a failure here loses nothing that was there.
        const auto folder = target.getParentDirectory();
        // Syncing the folder puts the new name on disk; when the folder cannot be opened the
        // rename still counts as done.
        if (const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
        {
            PosixFiles::syncFolder (dir, folder);
            ::close (dir);
        }

        return true;
    }

    bool isReadOnly (const juce::File& f)
    {
        const auto path = f.getFullPathName();
        struct stat info;
        // stat follows links, so this is the state of what a link leads to; a missing file gives
        // false.
        return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
    }

    bool clearReadOnly (const juce::File& f)
    {
        const auto path = f.getFullPathName();
        struct stat info;
        if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
            return false;

        // Already writable: true without asking beginChange, so no change is requested.
        if ((info.st_mode & S_IWUSR) != 0)
            return true;

        if (! beginChange (f))
            return false;

        // Keeps all permission bits, setuid, setgid and sticky included, and adds owner write:
        // mode 0444 becomes 0644.
        return ::chmod (path.toRawUTF8(), (info.st_mode & 07777) | S_IWUSR) == 0;
    }

    ReadResult readRegularFile (const juce::File& f, juce::int64 maxBytes, juce::MemoryBlock& data,
                                juce::int64* modifiedMs, FileIdentity* identity)
    {
        // Cleared first so that every result other than read leaves data empty.
        data.reset();
        const auto path = f.getFullPathName();
        if (path.isEmpty())
            return ReadResult::missing;

        beforeQuery (f);

        // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // ENOTDIR, a path component that is no folder, counts as missing as well; anything else,
        // such as EACCES, is failed.
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing : ReadResult::failed;

        struct stat info;
        const auto result = PosixFiles::readOpenFile (fd, maxBytes, data, info);
        ::close (fd);

        if (result == ReadResult::read)
        {
            // Time and identity come from the same info that readOpenFile filled for the
            // descriptor whose bytes were read.
            if (modifiedMs != nullptr)
                *modifiedMs = entryInfoOf (info).modifiedMs;
            if (identity != nullptr)
                *identity = PosixFiles::identityOfRead (info, data);
        }

        return result;
    }

    juce::File resolveLinks (const juce::File& f)
    {
        auto path = f.getFullPathName();
        if (path.isEmpty())
            return f;

        // Followed by hand, so that a link to a file not yet there leads to where it will be.
        for (int hop = 0; hop < 40; ++hop)
        {
            struct stat info;
            // Stops at the first path that is missing or no link, so a link to a file not yet
            // there resolves to where that file would be.
            if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return juce::File (path);

            std::vector<char> target ((size_t) juce::jmax ((off_t) 256, info.st_size + 1));
            const auto n = ::readlink (path.toRawUTF8(), target.data(), target.size() - 1);
            // When the link cannot be read, f is returned unchanged.
            if (n <= 0)
                return f;

            // A target that is no text is not followed.
            const auto next = fromUtf8 (target.data(), (size_t) n);
            if (next.isEmpty())
                return f;

            // A relative target counts from the link's own folder: link /a/b/l with target c gives
            // /a/b/c.
            path = isAbsolute (next) ? next : juce::File (path).getParentDirectory().getFullPathName() + "/" + next;
        }

        // More than 40 hops counts as a loop, and f is returned.
        return f;
    }

    juce::String writeCompleteFile (const juce::File& temp, const juce::File& modeOf, const void* data, size_t size)
    {
        const auto tempPath = temp.getFullPathName();
        if (tempPath.isEmpty())
            return "No file name";

        // A refused change is reported with the reason text for ECANCELED.
        if (! beginChange (temp))
            return PosixFiles::reasonText (ECANCELED);

        struct stat old;
        const auto modePath = modeOf.getFullPathName();
        // stat follows links; when modeOf is empty or missing, writeNewFile gets no model and uses
        // its defaults.
        const bool hasModel = modePath.isNotEmpty() && ::stat (modePath.toRawUTF8(), &old) == 0;
        return PosixFiles::writeNewFile (AT_FDCWD, tempPath.toRawUTF8(), temp, hasModel ? &old : nullptr, data, size);
    }

    bool openWithSystemHandler (const juce::String& pathOrUrl)
    {
        // A function set through setOpenFunction takes precedence over xdg-open.
        if (auto& f = openFunction())
            return f (pathOrUrl);

        return spawnXdgOpen (pathOrUrl);
    }

    juce::String fileManagerName()
    {
        return "the file manager";
    }

    void setOpenFunction (OpenFunction f)
    {
        // Moved into the static slot; an empty function brings xdg-open back.
        openFunction() = std::move (f);
    }
}

} // namespace vorn

#endif
