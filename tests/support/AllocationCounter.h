#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations made by the calling thread between start() and stop().
    Replaces the global operator new/delete for the whole test program. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Allocations so far (on the constructing thread, while this counter lives). */
    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;
};
