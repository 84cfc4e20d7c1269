#include "platform/ThreadRegistry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn
{
    namespace
    {
        struct Registry
        {
            std::mutex lock;
            std::vector<std::shared_ptr<ThreadRegistry::Member>> members;
            std::atomic<bool> pinned { false };

            /** Allocated once and never destroyed: a thread that ends during the process's own
                shutdown must still find it. */
            static Registry& get();

            /** Lets go of the members that have ended and that nobody else holds. */
            void reapLocked()
            {
                members.erase (std::remove_if (members.begin(), members.end(),
                                               [] (const auto& m) { return m.use_count() == 1 && m->hasEnded(); }),
                               members.end());
            }
        };

        /** The second line: the module's unload (dlclose runs the destructors of its statics
            before it unmaps it) stops what is still running, such as a thread started without an
            instance. A module kept loaded never gets here before the process ends. */
        struct StopAtUnload
        {
            ~StopAtUnload() { ThreadRegistry::stopAll(); }
        };

        Registry& Registry::get()
        {
            static auto* registry = new Registry();
            static StopAtUnload stopAtUnload;
            return *registry;
        }

        /** Marks the loaded object that holds this code as never to be unloaded: the host's
            dlclose then leaves it mapped, and a thread held in a system call returns into it
            safely. (In a program whose code is not a loadable module there is nothing to do.) */
        void keepModuleLoaded()
        {
            Dl_info info {};
            if (::dladdr (reinterpret_cast<void*> (&keepModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
            {
                // The handle is never closed: it holds a reference of its own besides the flag.
                [[maybe_unused]] void* handle = ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
        }
    }

    bool ThreadRegistry::Member::waitForEnd (Clock::time_point deadline)
    {
        for (;;)
        {
            if (hasEnded())
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void ThreadRegistry::add (std::shared_ptr<Member> member)
    {
        auto& registry = Registry::get();
        const std::lock_guard<std::mutex> l (registry.lock);
        registry.reapLocked();
        registry.members.push_back (std::move (member));
    }

    int ThreadRegistry::stopAll (int timeoutMs)
    {
        auto& registry = Registry::get();

        std::vector<std::shared_ptr<Member>> stopping;
        {
            const std::lock_guard<std::mutex> l (registry.lock);
            stopping = registry.members;
        }

        for (const auto& member : stopping)
            member->requestStop();

        const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
        int left = 0;
        for (const auto& member : stopping)
            if (! member->waitForEnd (deadline))
                ++left;

        stopping.clear();
        {
            const std::lock_guard<std::mutex> l (registry.lock);
            registry.reapLocked();
        }

        if (left > 0 && ! registry.pinned.exchange (true))
            keepModuleLoaded();

        return left;
    }

    int ThreadRegistry::getRunning()
    {
        auto& registry = Registry::get();
        const std::lock_guard<std::mutex> l (registry.lock);
        return (int) std::count_if (registry.members.begin(), registry.members.end(),
                                    [] (const auto& m) { return ! m->hasEnded(); });
    }

    bool ThreadRegistry::wasModulePinned()
    {
        return Registry::get().pinned.load();
    }

    int ThreadRegistry::currentThreadId()
    {
        return (int) ::syscall (SYS_gettid);
    }

    bool ThreadRegistry::hasThreadLeft (int threadId)
    {
        if (threadId <= 0)
            return true;

        // Signal 0 only asks whether the thread is there; it has left once the system says no.
        return ::syscall (SYS_tgkill, ::getpid(), threadId, 0) != 0 && errno == ESRCH;
    }
}
