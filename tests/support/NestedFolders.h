#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
    /** A folder nested without end, as a folder made in a loop leaves it: levels folders named
        "d", one in the other below folder, each holding an empty file named file (none when
        file is empty). Made from each folder's descriptor (the deeper paths would be too long
        to name), and removed again at the end by the system's own rm, which handles any depth
        (JUCE's removal takes seconds at a few thousand levels). */
    class NestedFolders
    {
    public:
        NestedFolders (const juce::File& folder, int levels, const char* file = "f") : top (folder.getChildFile ("d"))
        {
            int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int level = 1; level <= levels && fd >= 0; ++level)
            {
                const bool made = ::mkdirat (fd, "d", 0755) == 0;
                const int next = made ? ::openat (fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
                ::close (fd);
                fd = next;

                if (fd >= 0 && *file != 0)
                {
                    const int f = ::openat (fd, file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    ok = ok && f >= 0;
                    if (f >= 0)
                        ::close (f);
                }

                ok = ok && fd >= 0;
            }

            if (fd >= 0)
                ::close (fd);
        }

        ~NestedFolders()
        {
            [[maybe_unused]] const int status = std::system (("rm -rf '" + top.getFullPathName() + "'").toRawUTF8());
        }

        /** True when every level was made. */
        bool isComplete() const { return ok; }

        /** The folder at level (1 for the outermost). */
        juce::File at (int level) const
        {
            auto path = top.getFullPathName();
            for (int i = 2; i <= level; ++i)
                path << "/d";
            return juce::File (path);
        }

    private:
        juce::File top;
        bool ok = true;

        JUCE_DECLARE_NON_COPYABLE (NestedFolders)
    };
}
