// Turns arbitrary bytes into real files and folders in the preset bank, named by those bytes as
// the file system holds them, then runs the first use of the bank (its tidy-up included) and
// every walk and listing of the bank over them. Besides the sanitizers' own checks it insists
// that the tidy-up removes none of them, that everything the walks hand on is a real entry
// inside the bank, named in strict UTF-8, with no "." or ".." in its path, and that the walks
// agree.
//
// Input: entries separated by NUL bytes; an entry's first byte says file (even) or folder (odd),
// the rest is its path below the bank root, with "/" between the names of nested folders.

#include "presets/BankIndex.h"
#include "presets/BankWalker.h"
#include "platform/FolderTreeWalk.h"
#include "platform/OpenedFolder.h"
#include "platform/Platform.h"
#include "presets/BankFolders.h"
#include "presets/SettingsFile.h"
#include "presets/SavePlanning.h"

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    [[noreturn]] void fail (const char* what, const juce::String& path = {})
    {
        std::fprintf (stderr, "bank names property violated: %s %s\n", what, path.toRawUTF8());
        std::abort();
    }

    std::string rootBytes;

    struct Harness
    {
        std::string home;

        Harness()
        {
            const char* base = ::access ("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
            home = std::string (base) + "/vorn-names-XXXXXX";
            if (::mkdtemp (home.data()) == nullptr)
                std::abort();

            ::setenv ("HOME", home.c_str(), 1);
            ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

            const auto root = PresetStore::bankRoot();
            if (! root.isDirectory())
                std::abort();
            rootBytes = root.getFullPathName().toStdString();
        }

        ~Harness()
        {
            empty (home.c_str(), true);
        }

        /** Removes everything below path by its bytes (and path itself when asked); JUCE's own
            removal would list the names with its lenient decoder. */
        static void empty (const char* path, bool itself)
        {
            const int fd = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
            {
                if (DIR* dir = ::fdopendir (fd))
                {
                    std::vector<std::string> names;
                    while (const auto* e = ::readdir (dir))
                        if (std::strcmp (e->d_name, ".") != 0 && std::strcmp (e->d_name, "..") != 0)
                            names.emplace_back (e->d_name);
                    ::closedir (dir);

                    for (const auto& n : names)
                    {
                        const auto child = std::string (path) + "/" + n;
                        if (::unlink (child.c_str()) != 0)
                            empty (child.c_str(), true);
                    }
                }
                else
                {
                    ::close (fd);
                }
            }

            if (itself)
                ::rmdir (path);
        }
    };

    Harness* harness = nullptr;

    /** What a walk handed on must be: inside the bank, in strict UTF-8, no "." or ".." or empty
        name on the way, and there on disk as an entry that is no link. */
    void checkPath (const juce::String& path, const char* what)
    {
        const std::string bytes (path.toRawUTF8());
        if (! Platform::isStrictUtf8 (bytes.data(), bytes.size()))
            fail ("not strict UTF-8:", what);

        if (bytes.compare (0, rootBytes.size() + 1, rootBytes + "/") != 0)
            fail ("outside the bank:", path);

        for (size_t start = rootBytes.size() + 1; start <= bytes.size();)
        {
            auto end = bytes.find ('/', start);
            if (end == std::string::npos)
                end = bytes.size();
            const auto name = bytes.substr (start, end - start);
            if (name.empty() || name == "." || name == "..")
                fail ("a path through \".\", \"..\" or an empty name:", path);
            start = end + 1;
        }

        struct stat st;
        if (::lstat (bytes.c_str(), &st) != 0 || S_ISLNK (st.st_mode))
            fail ("no such entry in the bank:", path);
    }

    /** Lists an opened folder into names, each of which must be text that names one entry;
        false when it cannot be listed. */
    bool listOpened (const Platform::OpenedFolder& folder, juce::StringArray& names)
    {
        return folder.forEachEntry ([&] (const juce::String& entry, const Platform::EntryInfo*)
        {
            const std::string bytes (entry.toRawUTF8());
            if (! Platform::isStrictUtf8 (bytes.data(), bytes.size()) || entry.containsChar ('/'))
                fail ("an opened folder lists a name that is no text:", folder.getFolder().getFullPathName());
            names.add (entry);
            return true;
        });
    }

    void sortPaths (juce::StringArray& paths)
    {
        std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) { return PresetStore::pathLess (a, b); });
    }

    /** Makes the entries that the input names; names the system refuses are left out. */
    void makeEntries (const uint8_t* data, size_t size, std::vector<std::string>& made)
    {
        size_t start = 0;
        while (start < size && made.size() < 64)
        {
            auto end = start;
            while (end < size && data[end] != 0)
                ++end;

            if (end > start)
            {
                const bool folder = (data[start] & 1) != 0;
                const std::string relative (reinterpret_cast<const char*> (data + start + 1), end - start - 1);

                // Every folder on the way, then the entry itself.
                std::string path = rootBytes;
                size_t from = 0;
                for (;;)
                {
                    const auto slash = relative.find ('/', from);
                    const auto last = slash == std::string::npos;
                    const auto name = relative.substr (from, last ? std::string::npos : slash - from);
                    if (! name.empty() && name != "." && name != "..")
                    {
                        path += "/" + name;
                        if (last && ! folder)
                        {
                            const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                            if (fd >= 0)
                            {
                                ::close (fd);
                                made.push_back (path);
                            }
                        }
                        else if (::mkdir (path.c_str(), 0755) == 0)
                        {
                            made.push_back (path);
                        }
                    }

                    if (last)
                        break;
                    from = slash + 1;
                }
            }

            start = end + 1;
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();
    std::atexit ([] { delete harness; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<std::string> made;
    makeEntries (data, size, made);

    const auto root = PresetStore::bankRoot();

    // What the first use of a bank does in each new process, here over these entries, with a
    // clock a day ahead so that every file counts as old enough to be looked at. Nothing the
    // harness made is a temporary file of ours (it never marks its files), whatever its name.
    PresetStore::prepareBankRoot (root, PresetStore::globalSettingsFile(), juce::Time::currentTimeMillis() + 24 * 60 * 60 * 1000);
    for (const auto& path : made)
    {
        struct stat st;
        if (::lstat (path.c_str(), &st) != 0)
            fail ("the tidy-up removed an entry it did not write:", juce::String::fromUTF8 (path.data(), (int) path.size()));
    }

    BankIndex index;
    if (! BankWalker::buildIndex (root, nullptr, &index, nullptr))
        fail ("the bank root could not be walked");

    for (const auto& e : index.entries)
    {
        checkPath (e.path, "an indexed preset");
        if (! e.path.endsWithIgnoreCase (".VORNPreset"))
            fail ("an indexed file is no preset:", e.path);
    }
    for (const auto& f : index.folders)
        checkPath (f, "a walked folder");

    juce::StringArray listed;
    BankWalker::listSubfolders (root, listed);
    for (const auto& f : listed)
        checkPath (f, "a listed folder");
    sortPaths (listed);
    if (listed != index.folders)
        fail ("the folder list differs from the walk's folders");

    BankIndex listing;
    if (! BankWalker::listBank (root, nullptr, listing) || listing.folders != index.folders
        || listing.fingerprint != index.fingerprint || BankWalker::bankFingerprint() != index.fingerprint)
        fail ("the walks disagree");

    // The walk of the tidy-up, by opened folders: the same folders as the bank's walks, down to
    // the same depth (the bank's walks leave out names beginning with ".").
    juce::StringArray opened;
    const auto outcome = Platform::FolderTreeWalk::walk (root, BankWalker::maxFolderDepth, {},
        [&] (const Platform::OpenedFolder& folder, const juce::String& name, Platform::EntryInfo::Kind kind, int depth)
        {
            const auto path = folder.getFolder().getFullPathName() + "/" + name;
            checkPath (path, "an entry of the opened-folder walk");
            if (kind == Platform::EntryInfo::Kind::folder && depth < BankWalker::maxFolderDepth
                && ! path.substring (root.getFullPathName().length()).contains ("/."))
                opened.add (path);
        });
    if (outcome != Platform::FolderTreeWalk::Outcome::walked)
        fail ("the opened-folder walk did not walk the bank");
    sortPaths (opened);
    if (opened != index.folders)
        fail ("the opened-folder walk differs from the walk's folders");

    int presets = 0, others = 0;
    PresetStore::countFolderContents (root, presets, others);
    if (presets < (int) index.entries.size())
        fail ("fewer presets counted than indexed");

    // Every entry the system holds is either seen by name, or its name is no usable text.
    for (const auto& path : made)
    {
        const auto slash = path.rfind ('/');
        const auto nameBytes = path.substr (slash + 1);
        juce::String name;
        const bool usable = Platform::entryNameFromBytes (nameBytes.data(), nameBytes.size(), name);

        // Its folder can be listed as text only when every name on the way is text.
        const auto folderBytes = path.substr (0, slash);
        if (! usable || ! Platform::isStrictUtf8 (folderBytes.data(), folderBytes.size()))
            continue;

        const auto file = juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
        const auto found = Platform::entriesIgnoringCase (file);
        if (found.isEmpty() || found.getFirst() != file)
            fail ("an entry with a usable name is not found by it:", file.getFullPathName());

        // Its folder opened through the file system lists it by the same name.
        juce::StringArray names;
        if (listOpened (Platform::OpenedFolder (root, file.getParentDirectory()), names) && ! names.contains (file.getFileName()))
            fail ("an opened folder does not list an entry with a usable name:", file.getFullPathName());

        // A folder the harness made opens and lists.
        struct stat st;
        names.clear();
        if (::lstat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode) && ! listOpened (Platform::OpenedFolder (root, file), names))
            fail ("a folder with a usable path does not open and list:", file.getFullPathName());
    }

    Harness::empty (rootBytes.c_str(), false);
    return 0;
}
