#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace TestSupport
{
    /** Another program that swaps two entries of one file system over and over, each swap one
        atomic step (renameat2 with RENAME_EXCHANGE), as someone racing an operation of ours
        would swap a folder of the bank for a link to a folder elsewhere. It runs in a process
        of its own, from construction until stop() or destruction, and at most a minute should
        the test die first. pauseMicroseconds: a rest between swaps (none: as fast as it can),
        so that an operation with many steps also meets the folders still for a moment. */
    class FolderSwapper
    {
    public:
        FolderSwapper (const juce::File& a, const juce::File& b, long pauseMicroseconds = 0)
            : pathA (a.getFullPathName().toStdString()), pathB (b.getFullPathName().toStdString())
        {
            void* shared = ::mmap (nullptr, sizeof (std::atomic<long>), PROT_READ | PROT_WRITE,
                                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            if (shared == MAP_FAILED)
                return;

            swaps = new (shared) std::atomic<long> (0);

            pid = ::fork();
            if (pid == 0)
            {
                // Only system calls from here: the parent may have had other threads.
                ::alarm (60);
                const timespec pause { 0, pauseMicroseconds * 1000 };
                for (;;)
                {
                    if (::renameat2 (AT_FDCWD, pathA.c_str(), AT_FDCWD, pathB.c_str(), RENAME_EXCHANGE) == 0)
                        swaps->fetch_add (1, std::memory_order_relaxed);
                    if (pauseMicroseconds > 0)
                        ::nanosleep (&pause, nullptr);
                }
            }
        }

        ~FolderSwapper()
        {
            stop();
            if (swaps != nullptr)
                ::munmap (swaps, sizeof (std::atomic<long>));
        }

        bool isRunning() const noexcept { return pid > 0; }

        /** Ends the process; the two entries stay as the last swap left them. */
        void stop()
        {
            if (pid <= 0)
                return;

            ::kill (pid, SIGKILL);
            int status = 0;
            ::waitpid (pid, &status, 0);
            pid = -1;
        }

        /** How many swaps the process made so far. */
        long swapCount() const noexcept
        {
            return swaps != nullptr ? swaps->load (std::memory_order_relaxed) : 0;
        }

        FolderSwapper (const FolderSwapper&) = delete;
        FolderSwapper& operator= (const FolderSwapper&) = delete;

    private:
        std::string pathA, pathB;
        std::atomic<long>* swaps = nullptr;
        pid_t pid = -1;
    };
}
