#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestSupport
{
    /** Runs job in processes forked children at once (each child its own instance of the code
        under test, all released together when a pipe closes) and waits for every one of them.
        job receives the child's index; what it returns is the child's outcome. Returns how many
        children failed: job returned false, or the child did not exit by itself. -1 when the
        children could not be started. job runs in a forked child: no gtest assertion there. */
    inline int failuresOfProcessesAtOnce (int processes, const std::function<bool (int)>& job)
    {
        int go[2];
        if (::pipe (go) != 0)
            return -1;

        std::vector<pid_t> children;
        for (int index = 0; index < processes; ++index)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                ::close (go[1]);
                char byte = 0;
                const bool released = ::read (go[0], &byte, 1) == 0;
                ::_exit (released && job (index) ? 0 : 1);
            }

            if (pid < 0)
                break;

            children.push_back (pid);
        }

        ::close (go[0]);
        ::close (go[1]);

        int failures = processes - (int) children.size();
        for (const auto pid : children)
        {
            int status = 0;
            if (::waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
                ++failures;
        }

        return failures;
    }
}
