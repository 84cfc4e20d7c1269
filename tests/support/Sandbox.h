/*
 * Records every entry below the added folders into a map from prefixed relative path to a
 * description string, and compares two such maps. add registers the folders, and take walks each
 * one recursively, using lstat so that links are described by their target rather than followed. A
 * test takes a snapshot before and after the code under test, passes both to compare, and prints
 * describe() when the Diff is not empty.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
    /** Every entry below a folder (links not followed) with its kind, mode and whole contents:
        two snapshots differ exactly where something was added, removed or changed. */
    class Sandbox
    {
    public:
        using Snapshot = std::map<juce::String, juce::String>;

        /** names: a short prefix per folder ("bank/", "trash/") so that differences read well. */
        void add (const juce::String& prefix, const juce::File& folder) { places.push_back ({ prefix, folder }); }

        /* All places go into one map, so two folders given the same prefix and holding the same
           relative path would overwrite each other's entry. */
        Snapshot take() const
        {
            Snapshot s;
            for (const auto& [prefix, folder] : places)
                walk (s, prefix, folder, folder);
            return s;
        }

        struct Diff
        {
            juce::StringArray added, removed, changed;

            juce::String describe() const
            {
                return "added: [" + added.joinIntoString (", ") + "] removed: [" + removed.joinIntoString (", ")
                       + "] changed: [" + changed.joinIntoString (", ") + "]";
            }
        };

        /* Two passes: before yields removed and changed paths, and after yields added ones; both
           come out in path order, because std::map is sorted. */
        static Diff compare (const Snapshot& before, const Snapshot& after)
        {
            Diff d;
            for (const auto& [path, digest] : before)
            {
                const auto it = after.find (path);
                if (it == after.end())
                    d.removed.add (path);
                else if (it->second != digest)
                    d.changed.add (path);
            }
            for (const auto& [path, digest] : after)
                if (before.find (path) == before.end())
                    d.added.add (path);
            return d;
        }

    private:
        static void walk (Snapshot& s, const juce::String& prefix, const juce::File& base, const juce::File& folder)
        {
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories,
                                                        false, "*", juce::File::FollowSymlinks::no))
            {
                const auto rel = prefix + f.getRelativePathFrom (base);
                struct stat info;
                if (::lstat (f.getFullPathName().toRawUTF8(), &info) != 0)
                    continue;

                /* Permission bits plus the setuid, setgid and sticky bits, in hex: a mode of 0755
                   becomes "1ed". */
                const auto mode = juce::String::toHexString ((int) (info.st_mode & 07777));

                if (S_ISLNK (info.st_mode))
                {
                    /* readlink does not write a terminating zero, so the buffer starts zeroed and
                       the length is clamped: a failed readlink returns -1 and gives an empty
                       target. */
                    char target[4096] = {};
                    const auto n = ::readlink (f.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
                    s[rel] = "link:" + juce::String (juce::CharPointer_UTF8 (target), (size_t) juce::jmax ((ssize_t) 0, n));
                }
                else if (S_ISDIR (info.st_mode))
                {
                    s[rel] = "folder:" + mode;
                    /* The recursion keeps the same base, so deeper entries are named relative to
                       the added folder, not to their parent. */
                    walk (s, prefix, base, f);
                }
                else
                {
                    juce::MemoryBlock m;
                    f.loadFileAsData (m);
                    /* Whole contents, as base64, go into the digest, so a change of one byte or of
                       the mode marks the path as changed. */
                    s[rel] = "file:" + mode + ":" + m.toBase64Encoding();
                }
            }
        }

        std::vector<std::pair<juce::String, juce::File>> places;
    };
}
