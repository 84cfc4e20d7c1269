#include "platform/QueryHook.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn::Platform
{
    namespace
    {
        /** Every hook of one kind ever installed: a thread may still be inside one that was just
            replaced, so none is freed before the process ends. Allocated once and never
            destroyed, for a call made during the process's own shutdown. */
        template <typename Hook>
        struct Installed
        {
            std::atomic<const Hook*> current { nullptr };
            std::mutex lock;
            std::vector<std::unique_ptr<Hook>> hooks;

            static Installed& get()
            {
                static auto* all = new Installed();
                return *all;
            }

            void install (Hook f)
            {
                if (f == nullptr)
                {
                    current.store (nullptr);
                    return;
                }

                const std::lock_guard<std::mutex> l (lock);
                hooks.push_back (std::make_unique<Hook> (std::move (f)));
                current.store (hooks.back().get());
            }
        };
    }

    void setQueryHook (QueryHook f)
    {
        Installed<QueryHook>::get().install (std::move (f));
    }

    void beforeQuery (const juce::File& target)
    {
        if (const auto* hook = Installed<QueryHook>::get().current.load())
            (*hook) (target);
    }

    void setChangeHook (ChangeHook f)
    {
        Installed<ChangeHook>::get().install (std::move (f));
    }

    void beforeChange (const juce::File& target, Change change)
    {
        if (const auto* hook = Installed<ChangeHook>::get().current.load())
            (*hook) (target, change);
    }
}
