#pragma once

#include "support/ChildRun.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
    /** Runs body in a child process with a mount namespace of its own, so that what it mounts
        (a tmpfs, a bind mount, a FUSE file system) is seen by it alone and goes with it, and
        waits at most timeoutMs for it: a body held by a hung mount is killed rather than
        holding the test. Needs the right to make a mount namespace (root, as CI runs). */
    struct MountNamespace
    {
        struct Outcome
        {
            bool made = false;      // the child had a namespace of its own to mount in
            bool finished = false;  // body returned in time
            bool ok = false;        // what body returned
            std::string text;       // what body said, also when it did not finish
        };

        /** body may append to its text at any time; the parent keeps what arrived. */
        static Outcome run (const std::function<bool (int reportFd)>& body, int timeoutMs)
        {
            int fds[2];
            if (::pipe (fds) != 0)
                return {};

            const pid_t pid = ::fork();
            if (pid < 0)
            {
                ::close (fds[0]);
                ::close (fds[1]);
                return {};
            }

            if (pid == 0)
            {
                ::close (fds[0]);
                const bool made = ::unshare (CLONE_NEWNS) == 0
                                  && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
                say (fds[1], made ? "M" : "-");
                if (made)
                    say (fds[1], body (fds[1]) ? "\n#ok" : "\n#failed");
                ::_exit (0);
            }

            ::close (fds[1]);
            std::string report;
            const bool timedOut = ! readUntilClosed (fds[0], timeoutMs, report);
            ::close (fds[0]);

            if (timedOut)
                ::kill (pid, SIGKILL);

            // A child that even a kill cannot end (held by a mount for good) is left behind
            // rather than holding the test.
            int status = 0;
            for (int waited = 0; waited < 10000 && ::waitpid (pid, &status, WNOHANG) == 0; waited += 10)
                ::usleep (10000);

            Outcome o;
            o.made = ! report.empty() && report[0] == 'M';
            const auto end = report.rfind ("\n#");
            o.finished = ! timedOut && end != std::string::npos;
            o.ok = o.finished && report.compare (end, 5, "\n#ok") == 0;
            o.text = report.substr (report.empty() ? 0 : 1, end == std::string::npos ? std::string::npos : end - 1);
            return o;
        }

        /** Appends text to what the parent will see. */
        static void say (int reportFd, const std::string& text)
        {
            for (size_t done = 0; done < text.size();)
            {
                const auto n = ::write (reportFd, text.data() + done, text.size() - done);
                if (n <= 0)
                    return;
                done += (size_t) n;
            }
        }
    };
}
