#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/stat.h>

namespace TestSupport
{
    /** Points HOME and the XDG folders of this process at a fresh temporary folder, so that the
        preset bank, the settings file and the trash of the code under test never touch the
        user's own. Call it before anything reads them (the bank root is computed once per
        process); later calls return the same folder. The folder is removed at exit. */
    inline juce::File isolatedHome()
    {
        struct Home
        {
            juce::File folder;

            Home()
            {
                const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
                auto pattern = (base.getFullPathName() + "/vorn-home-XXXXXX").toStdString();
                if (::mkdtemp (pattern.data()) == nullptr)
                    std::abort();

                folder = juce::File (pattern);
                auto set = [] (const char* name, const juce::String& value) { ::setenv (name, value.toRawUTF8(), 1); };
                set ("HOME", folder.getFullPathName());
                set ("XDG_CONFIG_HOME", folder.getFullPathName() + "/.config");
                set ("XDG_DATA_HOME", folder.getFullPathName() + "/.local/share");
                set ("XDG_CACHE_HOME", folder.getFullPathName() + "/.cache");
                set ("XDG_STATE_HOME", folder.getFullPathName() + "/.local/state");
            }

            ~Home()
            {
                folder.deleteRecursively();
            }
        };

        static const Home home;
        return home.folder;
    }

    /** Empties the isolated home: the bank, the settings and the trash go, whatever a test left
        there and whatever modes it set. */
    inline void wipeIsolatedHome()
    {
        for (const auto& f : isolatedHome().findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                            juce::File::FollowSymlinks::no))
        {
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);
            if (f.isDirectory() && ! f.isSymbolicLink())
                f.deleteRecursively();
            else
                f.deleteFile();
        }
    }
}
