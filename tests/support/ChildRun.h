#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace TestSupport
{
    /** How a second process ended, as a shell reports it: its exit status, or 128 + the signal
        that ended it (134 for an abort, 139 for a segmentation fault). JUCE's ChildProcess
        reports a process that a signal ended as exit code 0, so a crash would pass for success. */
    struct ChildOutcome
    {
        int exitCode = -1;      // -1: it could not be started, or did not end in time (then killed)
        bool timedOut = false;
        juce::String output;    // stdout and stderr together
    };

    /** Reads fd into text until its other end is closed, for at most timeoutMs; false when the
        time ran out first. */
    inline bool readUntilClosed (int fd, int timeoutMs, std::string& text)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        for (;;)
        {
            const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
            if (left <= 0)
                return false;

            pollfd p { fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, left);
            if (ready <= 0)
                continue;

            char buffer[4096];
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return true;
            text.append (buffer, (size_t) n);
        }
    }

    /** Runs args (no shell) with the environment of this process and waits up to timeoutMs,
        reading its output meanwhile. */
    inline ChildOutcome runChild (const juce::StringArray& args, int timeoutMs)
    {
        ChildOutcome outcome;
        if (args.isEmpty())
            return outcome;

        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return outcome;

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);

        std::vector<std::string> strings;
        for (const auto& a : args)
            strings.emplace_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        pid_t pid = 0;
        const int spawned = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (spawned != 0)
        {
            ::close (fds[0]);
            outcome.output = "could not start " + args.joinIntoString (" ");
            return outcome;
        }

        std::string text;
        outcome.timedOut = ! readUntilClosed (fds[0], timeoutMs, text);
        if (outcome.timedOut)
            ::kill (pid, SIGKILL);
        ::close (fds[0]);

        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

        outcome.output = juce::String::fromUTF8 (text.data(), (int) text.size());
        if (outcome.timedOut)
            outcome.output << "\n(timed out after " << timeoutMs << " ms)";
        else
            outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        return outcome;
    }
}
