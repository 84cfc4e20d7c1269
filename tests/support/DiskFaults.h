#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

/** Real faults for the tests of the bank on disk: folders and files that refuse every change,
    a file system that is full, a file size limit, and a second process that changes the bank.
    Each says when this machine cannot give it, so the test can skip with the reason. */
namespace TestSupport
{
    /** Makes a file or folder refuse every change for the length of a scope. Root ignores
        modes, so as root this is the immutable attribute (chattr +i); as any other user it is
        the mode without write bits. With Means::mode it is the mode whoever runs it: what a
        user does to keep a file as it is, which holds root only in code that honours the mode. */
    class ReadOnly
    {
    public:
        enum class Means { fileSystem, mode };

        static const char* describe (Means m) { return m == Means::mode ? "its mode" : "the file system"; }

        explicit ReadOnly (const juce::File& f, Means means = Means::fileSystem) : path (f.getFullPathName())
        {
            if (::geteuid() != 0 || means == Means::mode)
            {
                struct stat info;
                if (::stat (path.toRawUTF8(), &info) == 0)
                {
                    oldMode = (int) (info.st_mode & 07777);
                    ok = ::chmod (path.toRawUTF8(), (mode_t) (oldMode & ~0222)) == 0;
                }
                if (! ok)
                    reason = "chmod failed: " + juce::String (std::strerror (errno));
                return;
            }

            immutable = true;
            const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            int flags = 0;
            if (fd < 0 || ::ioctl (fd, FS_IOC_GETFLAGS, &flags) != 0)
            {
                reason = "the immutable attribute (chattr +i) cannot be read here: " + juce::String (std::strerror (errno));
            }
            else
            {
                flags |= FS_IMMUTABLE_FL;
                ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
                if (! ok)
                    reason = "running as root, and the immutable attribute (chattr +i) cannot be set here "
                             "(it needs CAP_LINUX_IMMUTABLE and a file system that has it): "
                             + juce::String (std::strerror (errno));
            }
            if (fd >= 0)
                ::close (fd);
        }

        ~ReadOnly() { release(); }

        void release()
        {
            if (! ok)
                return;
            ok = false;

            if (! immutable)
            {
                ::chmod (path.toRawUTF8(), (mode_t) oldMode);
                return;
            }

            const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close (fd);
        }

        bool ok = false;
        juce::String reason;

    private:
        juce::String path;
        bool immutable = false;
        int oldMode = 0;
    };

    /** A small tmpfs over folder, seen only by this thread (a mount namespace of its own, so
        nothing of it reaches the machine or other tests), removed at the end of the scope. */
    class SmallFileSystem
    {
    public:
        SmallFileSystem (const juce::File& folder, const juce::String& options) : path (folder.getFullPathName())
        {
            static thread_local bool ownNamespace = false;
            if (! ownNamespace)
            {
                if (::unshare (CLONE_NEWNS) != 0)
                {
                    reason = "no mount namespace of our own (unshare: " + juce::String (std::strerror (errno)) + ")";
                    return;
                }
                ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
                ownNamespace = true;
            }

            ok = ::mount ("tmpfs", path.toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) == 0;
            if (! ok)
                reason = "tmpfs cannot be mounted here: " + juce::String (std::strerror (errno));
        }

        ~SmallFileSystem()
        {
            if (ok)
                ::umount2 (path.toRawUTF8(), MNT_DETACH);
        }

        bool ok = false;
        juce::String reason;

    private:
        juce::String path;
    };

    /** What a body run in a child process sent back. */
    struct ChildRun
    {
        bool finished = false;  // the child ran body and exited normally
        std::string text;       // what body returned
    };

    /** Runs body in a child process (fork) whose files may not grow beyond bytes (RLIMIT_FSIZE;
        a write past it fails with EFBIG instead of killing the child). The limit is the child's
        alone: the test process and its other threads go on writing freely. body's text comes
        back through a pipe. */
    inline ChildRun runWithFileSizeLimit (rlim_t bytes, const std::function<std::string()>& body)
    {
        ChildRun run;
        int fds[2];
        if (::pipe (fds) != 0)
            return run;

        const pid_t pid = ::fork();
        if (pid < 0)
        {
            ::close (fds[0]);
            ::close (fds[1]);
            return run;
        }

        if (pid == 0)
        {
            ::close (fds[0]);
            std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ::getrlimit (RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes < limit.rlim_max ? bytes : limit.rlim_max;
            if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                ::_exit (2);

            const auto text = body();
            for (size_t done = 0; done < text.size();)
            {
                const auto n = ::write (fds[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    ::_exit (3);
                done += (size_t) n;
            }
            ::_exit (0);
        }

        ::close (fds[1]);
        char buffer[4096];
        for (;;)
        {
            const auto n = ::read (fds[0], buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.text.append (buffer, (size_t) n);
        }
        ::close (fds[0]);

        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        run.finished = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return run;
    }

    /** Runs this test program again as the unprivileged user nobody (setpriv), with only the
        tests that filter names, and waits for it. Root ignores modes; nobody does not, so this is
        how the read-only groups run on a machine where root cannot set the immutable attribute.
        Empty when the run passed; otherwise why it could not run, or its output. */
    struct UnprivilegedRun
    {
        bool ran = false;       // false: the means is missing here (reason says which)
        bool passed = false;
        juce::String output;
    };

    inline UnprivilegedRun runSelfAsNobody (const juce::String& filter)
    {
        UnprivilegedRun run;
        const juce::File setpriv ("/usr/bin/setpriv");
        const auto self = juce::File ("/proc/self/exe").getLinkedTarget();

        if (! setpriv.existsAsFile())
        {
            run.output = "setpriv (util-linux) is not installed";
            return run;
        }

        juce::ChildProcess p;
        if (! p.start (juce::StringArray { setpriv.getFullPathName(), "--reuid=65534", "--regid=65534", "--clear-groups",
                                           "--inh-caps=-all", self.getFullPathName(), "--gtest_filter=" + filter },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            run.output = "setpriv could not be started";
            return run;
        }

        run.output = p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        const auto code = p.getExitCode();

        // setpriv itself failing (no right to change user) or nobody not reaching the program.
        if (run.output.contains ("setpriv:") || ! run.output.contains ("[==========]"))
            return run;

        run.ran = true;
        run.passed = code == 0 && run.output.contains ("[  PASSED  ]");
        return run;
    }

    /** Runs a program (no shell) as a second process and waits for it; its exit code, or -1. */
    inline int runProcess (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        if (! p.start (args, 0))
            return -1;
        p.waitForProcessToFinish (20000);
        return (int) p.getExitCode();
    }
}
