#include "platform/QueryHook.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn::Platform
{
    namespace
    {
        std::atomic<const QueryHook*> installed { nullptr };

        /** Every hook ever installed: a thread may still be inside one that was just replaced,
            so none is freed before the process ends. Allocated once and never destroyed, for a
            query made during the process's own shutdown. */
        struct Installed
        {
            std::mutex lock;
            std::vector<std::unique_ptr<QueryHook>> hooks;

            static Installed& get()
            {
                static auto* all = new Installed();
                return *all;
            }
        };
    }

    void setQueryHook (QueryHook f)
    {
        if (f == nullptr)
        {
            installed.store (nullptr);
            return;
        }

        auto& all = Installed::get();
        const std::lock_guard<std::mutex> l (all.lock);
        all.hooks.push_back (std::make_unique<QueryHook> (std::move (f)));
        installed.store (all.hooks.back().get());
    }

    void beforeQuery (const juce::File& target)
    {
        if (const auto* hook = installed.load())
            (*hook) (target);
    }
}
