#pragma once

#include <cstddef>

/** Counts the heap allocations that the constructing thread makes while this object lives.
    The test program replaces malloc, calloc, realloc, the aligned allocators, free and the global
    operator new/delete with counting versions, so allocations through JUCE's HeapBlock count too. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

    /** The bytes those allocations asked for, in all (a buffer that is reallocated as it grows
        counts each time). */
    std::size_t bytesAllocated() const noexcept;
};
