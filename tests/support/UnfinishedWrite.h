#pragma once

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
    /** Runs write in a child process that the system ends part-way through it, as a crash or a
        kill ends a save: the child may make no file longer than limitBytes (RLIMIT_FSIZE), and
        the signal for going past that (SIGXFSZ, not ignored, no core) ends it on the spot,
        inside the write. Whatever the writer had made by then stays as it was. True when the
        child ended by that signal; false when write ran to its end, or no child could run. */
    inline bool unfinishedWrite (const std::function<void()>& write, rlim_t limitBytes = 16)
    {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;

        if (pid == 0)
        {
            const rlimit noCore { 0, 0 };
            ::setrlimit (RLIMIT_CORE, &noCore);
            std::signal (SIGXFSZ, SIG_DFL);
            sigset_t signals;
            sigemptyset (&signals);
            sigaddset (&signals, SIGXFSZ);
            ::sigprocmask (SIG_UNBLOCK, &signals, nullptr);

            const rlimit limit { limitBytes, limitBytes };
            if (::setrlimit (RLIMIT_FSIZE, &limit) == 0)
                write();
            ::_exit (0);
        }

        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        return WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ;
    }
}
