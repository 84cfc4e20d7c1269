#pragma once

#include "support/IsolatedHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
    /** Homes of their own, each with a preset bank of a kind that a user's can be and that takes
        the start-up tidy-up long to walk: each built once per test process, when first asked
        for, inside the isolated home (the large bank takes a few seconds). */
    class LargeBanks
    {
    public:
        static constexpr int deepFolders = 1500;
        static constexpr int largeFolders = 100;
        static constexpr int presetsPerLargeFolder = 1000;
        static constexpr const char* hungFolderName = "hung-mount";

        /** A bank of deepFolders folders, each inside the one before. */
        static juce::File deepHome()
        {
            static const auto home = makeHome ("deep", buildDeep);
            static const DeepRemoval removal { bankIn (home) };
            return home;
        }

        /** A bank of largeFolders folders of presetsPerLargeFolder presets each (100,000). */
        static juce::File largeHome()
        {
            static const auto home = makeHome ("large", buildLarge);
            return home;
        }

        /** A bank with nothing in it but the root. */
        static juce::File emptyHome()
        {
            static const auto home = makeHome ("empty", [] (const juce::File&) {});
            return home;
        }

        /** A bank with one folder, hungFolderName, for a host that makes every open of it hang. */
        static juce::File hungHome()
        {
            static const auto home = makeHome ("hung", [] (const juce::File& root)
            {
                if (! root.getChildFile (hungFolderName).createDirectory())
                    std::abort();
            });
            return home;
        }

        /** A home's bank root, as the plug-in finds it ($HOME/Documents/Orvane/Vorn/Presets). */
        static juce::File bankIn (const juce::File& home)
        {
            return home.getChildFile ("Documents/Orvane/Vorn/Presets");
        }

    private:
        template <typename Build>
        static juce::File makeHome (const char* name, Build build)
        {
            const auto home = isolatedHome().getChildFile ("large-banks").getChildFile (name);
            if (! bankIn (home).createDirectory())
                std::abort();
            build (bankIn (home));
            return home;
        }

        /** Removes the deep folders at exit, before the isolated home goes: one level at a time
            from the top, each time moving the rest up, which takes a few calls per level
            (removing it by paths from the bottom takes seconds). */
        struct DeepRemoval
        {
            juce::File root;

            ~DeepRemoval()
            {
                const int fd = ::open (root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    return;

                for (;;)
                {
                    const int top = ::openat (fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (top < 0)
                        break;
                    const bool movedUp = ::renameat (top, "d", fd, "next") == 0;
                    ::close (top);
                    if (::unlinkat (fd, "d", AT_REMOVEDIR) != 0 || ! movedUp || ::renameat (fd, "next", fd, "d") != 0)
                        break;
                }
                ::close (fd);
            }
        };

        // Built through opened folders: the deepest path is longer than some calls take.
        static void buildDeep (const juce::File& root)
        {
            int fd = ::open (root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int i = 0; i < deepFolders && fd >= 0; ++i)
            {
                if (::mkdirat (fd, "d", 0755) != 0)
                    std::abort();
                const int next = ::openat (fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close (fd);
                fd = next;
            }
            if (fd < 0)
                std::abort();
            ::close (fd);
        }

        // Empty files: the tidy-up looks at every entry's attributes, never at its bytes, and a
        // file without data blocks costs the disk a tenth to make and remove.
        static void buildLarge (const juce::File& root)
        {
            for (int f = 0; f < largeFolders; ++f)
            {
                const auto folder = root.getChildFile ("Folder " + juce::String (f + 1).paddedLeft ('0', 3));
                if (! folder.createDirectory())
                    std::abort();

                const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    std::abort();

                for (int p = 0; p < presetsPerLargeFolder; ++p)
                {
                    const auto name = "Preset " + std::to_string (p + 1) + ".VORNPreset";
                    const int file = ::openat (fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (file < 0)
                        std::abort();
                    ::close (file);
                }
                ::close (fd);
            }
        }
    };
}
