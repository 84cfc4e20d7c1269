#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport
{
    /** A real FUSE file system that never answers: mounted at a folder, it answers the
        kernel's first handshake and then nothing more, as a network file system's process that
        hangs does. Every call that asks it (a plain stat, an open, a listing) waits until the
        process that mounted it ends. The requests it got are counted, so a test can show that
        nothing asked it at all. Only inside a mount namespace of a test's own
        (MountNamespace): the mount and the hang go with that process. */
    class HungFuseMount
    {
    public:
        HungFuseMount() = default;

        /** Ends the connection: every call still waiting on the file system fails at once. (One
            whose request was read here would otherwise wait for its answer even when killed,
            and the process holding the device could never end.) */
        ~HungFuseMount()
        {
            if (device >= 0)
                ::close (device);
        }

        /** Mounts at folder (which must exist); empty on success, otherwise why not. */
        std::string mount (const juce::File& folder)
        {
            device = ::open ("/dev/fuse", O_RDWR | O_CLOEXEC);
            if (device < 0)
                return "no /dev/fuse: " + std::string (std::strerror (errno));

            const auto options = "fd=" + std::to_string (device) + ",rootmode=40000,user_id="
                                 + std::to_string (::geteuid()) + ",group_id=" + std::to_string (::getegid());
            if (::mount ("vorn-hung", folder.getFullPathName().toRawUTF8(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
                return "FUSE mount refused: " + std::string (std::strerror (errno));

            // The handshake: after it, every request waits for an answer that never comes.
            std::vector<char> buffer (bufferBytes);
            const auto n = ::read (device, buffer.data(), buffer.size());
            const auto* in = reinterpret_cast<const fuse_in_header*> (buffer.data());
            if (n < (ssize_t) sizeof (fuse_in_header) || in->opcode != FUSE_INIT)
                return "no FUSE handshake";

            const auto* init = reinterpret_cast<const fuse_init_in*> (buffer.data() + sizeof (fuse_in_header));
            struct
            {
                fuse_out_header header;
                fuse_init_out body;
            } reply {};
            reply.header.len = sizeof (reply);
            reply.header.unique = in->unique;
            reply.body.major = FUSE_KERNEL_VERSION;
            reply.body.minor = juce::jmin (init->minor, (uint32_t) FUSE_KERNEL_MINOR_VERSION);
            reply.body.max_readahead = init->max_readahead;
            reply.body.max_write = 4096;
            if (::write (device, &reply, sizeof (reply)) != (ssize_t) sizeof (reply))
                return "FUSE handshake not taken";

            ::fcntl (device, F_SETFL, ::fcntl (device, F_GETFL) | O_NONBLOCK);
            return {};
        }

        /** Requests that reached the file system since the last call (none is ever answered);
            waits up to waitMs for the first one. */
        int requestsSince (int waitMs = 0)
        {
            int count = 0;
            std::vector<char> buffer (bufferBytes);
            for (;;)
            {
                pollfd p { device, POLLIN, 0 };
                if (::poll (&p, 1, count == 0 ? waitMs : 0) <= 0)
                    return count;
                if (::read (device, buffer.data(), buffer.size()) <= 0)
                    return count;
                ++count;
            }
        }

    private:
        static constexpr size_t bufferBytes = 256 * 1024;
        int device = -1;

        JUCE_DECLARE_NON_COPYABLE (HungFuseMount)
    };
}
