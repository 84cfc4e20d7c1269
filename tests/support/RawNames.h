#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace TestSupport
{
    /** Files and folders whose names are raw bytes (not necessarily text), made with system
        calls and removed again, deepest first, when the object goes: JUCE's own listing
        (deleteRecursively, findChildFiles) must never meet them, so a test cleans them up
        even when it fails. */
    class RawEntries
    {
    public:
        RawEntries() = default;
        ~RawEntries()
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                if (::unlink (it->c_str()) != 0)
                    ::rmdir (it->c_str());
        }

        /** folder + "/" + name, as bytes. */
        static std::string path (const juce::File& folder, const std::string& name)
        {
            return std::string (folder.getFullPathName().toRawUTF8()) + "/" + name;
        }

        /** A file holding bytes; false when it could not be made. */
        bool file (const std::string& fullPath, const juce::MemoryBlock& bytes = {})
        {
            const int fd = ::open (fullPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return false;
            made.push_back (fullPath);
            const bool written = bytes.getSize() == 0
                                 || ::write (fd, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
            return ::close (fd) == 0 && written;
        }

        bool folder (const std::string& fullPath)
        {
            if (::mkdir (fullPath.c_str(), 0755) != 0)
                return false;
            made.push_back (fullPath);
            return true;
        }

    private:
        std::vector<std::string> made;

        JUCE_DECLARE_NON_COPYABLE (RawEntries)
    };

    /** Names that are not text, or not a name, in the bytes a file system may hold, each with
        what it is; JUCE's lenient decoder takes the overlong forms for the characters they
        stand for. */
    struct ByteName
    {
        const char* what;
        std::string bytes;
    };

    inline std::vector<ByteName> unusableNames()
    {
        std::string longOverlong;
        for (int i = 0; i < 100; ++i)
            longOverlong += "\xc1\x81";

        return {
            { "overlong A, 100 times", longOverlong + ".VORNPreset" },
            { "overlong slash and dots", "a\xc0\xaf..\xc0\xaf.." },
            { "overlong dot dot", "\xc0\xae\xc0\xae" },
            { "overlong slash, three bytes", "x\xe0\x80\xaf" "y.VORNPreset" },
            { "surrogate", "\xed\xa0\x80.VORNPreset" },
            { "above U+10FFFF", "\xf4\x90\x80\x80.VORNPreset" },
            { "cut short", "x\xe2\x82" },
            { "cut short at the start", "\xe2\x82x.VORNPreset" },
            { "stray continuation", "\x80.VORNPreset" },
            { "FF", "\xff.VORNPreset" },
            { "five bytes", "\xf8\x88\x80\x80\x80.VORNPreset" },
        };
    }
}
