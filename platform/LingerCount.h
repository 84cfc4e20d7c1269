#pragma once

#include <condition_variable>
#include <mutex>

namespace vorn
{
    /** How many threads of one kind were left to end by themselves (blocked in the system when
        their owner went), so that a test can wait until none is left. Any thread.

        Each kind keeps one that is allocated once and never destroyed (forKind): a thread that
        ends during the process's own shutdown must still find it. */
    class LingerCount
    {
    public:
        void add (int delta);
        int get() const;

        /** False when some are still left after timeoutMs. */
        bool waitUntilNone (int timeoutMs) const;

        /** The count of the kind that Tag names. */
        template <typename Tag>
        static LingerCount& forKind()
        {
            static auto* count = new LingerCount();
            return *count;
        }

    private:
        mutable std::mutex lock;
        mutable std::condition_variable changed;
        int count = 0;
    };
}
