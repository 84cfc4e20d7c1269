#include "platform/FileLock.h"

#include "platform/MillisecondClock.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorn
{
    namespace
    {
        /** Between two tries while another process holds the lock: its change takes a few
            milliseconds. */
        constexpr int retryMs = 2;
    }

    const juce::String FileLock::busyReason { "another instance kept the settings file busy" };

    FileLock::FileLock (const juce::File& lockFile, const juce::File& guarded, int timeoutMs)
    {
        const auto path = lockFile.getFullPathName();
        if (path.isEmpty())
        {
            failure = "the lock file has no path";
            return;
        }

        // Never through a link: the lock file is this program's own, beside the file it guards.
        const int file = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (file < 0)
        {
            failure = "the lock file could not be opened: " + juce::String (std::strerror (errno));
            return;
        }

        // flock hands the lock to no one in particular (a process that lets go and takes it
        // again for its next change usually wins), and on a busy machine one turn can take a
        // second: a waiter may watch dozens of turns go by. What bounds the wait is whether the
        // turns end, each one with a change of the guarded file.
        const bool watched = guarded.getFullPathName().isNotEmpty();
        std::optional<juce::String> seen;   // looked at only once there is a wait
        const auto timeout = juce::jmax (0, timeoutMs);
        auto deadline = MillisecondClock::deadlineAfter (timeout);
        const auto last = MillisecondClock::deadlineAfter (juce::jmax (timeout, longestWaitMs));
        for (;;)
        {
            if (::flock (file, LOCK_EX | LOCK_NB) == 0)
            {
                fd = file;
                return;
            }

            if (errno != EWOULDBLOCK && errno != EINTR)
            {
                failure = "the lock file could not be locked: " + juce::String (std::strerror (errno));
                break;
            }

            if (watched)
            {
                auto identity = Platform::identityOf (guarded);
                if (seen.has_value() && identity != *seen)
                    deadline = MillisecondClock::deadlineAfter (timeout);
                seen = std::move (identity);
            }

            const auto now = MillisecondClock::now();
            if (! MillisecondClock::isPending (deadline, now) || ! MillisecondClock::isPending (last, now))
            {
                failure = busyReason;
                break;
            }

            juce::Thread::sleep (retryMs);
        }

        ::close (file);
    }

    FileLock::~FileLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }
}
