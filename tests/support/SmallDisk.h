#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
    /** A full disk or a read-only folder, made by real means in a child process: a small tmpfs
        mounted over a folder in a mount namespace of the child's own (nobody else sees it, and
        it goes with the child), or, where mounting is not allowed, a limit on the size of the
        files the child may write (RLIMIT_FSIZE), which fails writes the same way. */
    struct SmallDisk
    {
        enum class Means { none, tmpfs, fileSizeLimit };

        struct Outcome
        {
            Means means = Means::none;
            bool ok = false;            // what body returned
            std::string text;           // what body said
        };

        /** What the child sees at folder. */
        enum class Kind { fullDisk, readOnly };

        /** Runs body in a child process in which folder is a tmpfs with freeBytes left (or, for
            readOnly, a read-only one), holding the files that prepare writes into it first.
            Without mounting, a file size limit of limitBytes stands in for a full disk (a
            read-only folder has no stand-in: means none). body's text reaches the parent. */
        static Outcome run (const juce::File& folder, Kind kind, juce::int64 freeBytes, rlim_t limitBytes,
                            const std::function<void()>& prepare,
                            const std::function<bool (std::string&)>& body)
        {
            int fds[2];
            if (::pipe (fds) != 0)
                return {};

            const pid_t pid = ::fork();
            if (pid < 0)
                return {};

            if (pid == 0)
            {
                ::close (fds[0]);
                Means means = Means::none;

                if (::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
                {
                    folder.createDirectory();
                    const auto size = "size=" + std::to_string (256 * 1024);
                    if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, size.c_str()) == 0)
                    {
                        means = Means::tmpfs;
                        prepare();

                        if (kind == Kind::readOnly)
                        {
                            ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr,
                                     MS_REMOUNT | MS_RDONLY, nullptr);
                        }
                        else
                        {
                            fill (folder, freeBytes);
                        }
                    }
                }

                if (means == Means::none && kind == Kind::fullDisk)
                {
                    prepare();
                    std::signal (SIGXFSZ, SIG_IGN);   // a write past the limit fails instead of killing
                    rlimit rl { limitBytes, limitBytes };
                    if (::setrlimit (RLIMIT_FSIZE, &rl) == 0)
                        means = Means::fileSizeLimit;
                }

                std::string text;
                const bool ok = means != Means::none && body (text);
                const std::string report = std::to_string ((int) means) + (ok ? "1" : "0") + text;
                [[maybe_unused]] const auto written = ::write (fds[1], report.data(), report.size());
                ::_exit (0);
            }

            ::close (fds[1]);
            std::string report;
            char buffer[4096];
            for (;;)
            {
                const auto n = ::read (fds[0], buffer, sizeof (buffer));
                if (n <= 0)
                    break;
                report.append (buffer, (size_t) n);
            }
            ::close (fds[0]);

            int status = 0;
            ::waitpid (pid, &status, 0);

            Outcome o;
            if (report.size() >= 2)
            {
                o.means = (Means) (report[0] - '0');
                o.ok = report[1] == '1';
                o.text = report.substr (2);
            }
            return o;
        }

        static const char* describe (Means m)
        {
            return m == Means::tmpfs ? "a small tmpfs" : m == Means::fileSizeLimit ? "a file size limit" : "nothing";
        }

    private:
        /** Fills the tmpfs at folder until about freeBytes are left. */
        static void fill (const juce::File& folder, juce::int64 freeBytes)
        {
            const auto filler = folder.getChildFile (".filler");
            juce::FileOutputStream out (filler);
            const juce::MemoryBlock page (4096, true);
            while (folder.getBytesFreeOnVolume() > freeBytes)
                if (! out.write (page.getData(), page.getSize()) || (out.flush(), out.getStatus().failed()))
                    break;
        }
    };
}
