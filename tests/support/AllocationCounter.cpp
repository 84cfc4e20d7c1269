/*
 * Counts the heap allocations, bytes and releases that one thread makes while an AllocationCounter
 * lives, by defining the C allocator entry points over glibc's __libc_ functions. Global operator
 * new and delete route through malloc, aligned_alloc and free, so one set of per-thread counters
 * sees both C and C++ allocations. Construction resets the counters and turns counting on,
 * destruction turns it off, and the getters read the counters at any time. Threads that never
 * construct a counter are never counted.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Every heap allocation of the test program is counted where it happens, in the C allocator:
// JUCE's HeapBlock (AudioBuffer::setSize, for one) calls malloc directly, so hooking only
// operator new would miss it. The definitions below take the place of glibc's entry points for
// the whole process and hand the work to glibc's own implementation.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // Initial-exec TLS: reading it never allocates, so the allocator itself may use it.
    thread_local bool counting __attribute__ ((tls_model ("initial-exec"))) = false;
    // These counters are per thread, like the flag, so other threads' allocations never mix in.
    thread_local std::size_t allocs __attribute__ ((tls_model ("initial-exec"))) = 0;
    thread_local std::size_t frees __attribute__ ((tls_model ("initial-exec"))) = 0;
    thread_local std::size_t bytes __attribute__ ((tls_model ("initial-exec"))) = 0;

    inline void noteAllocation (std::size_t size) noexcept
    {
        // The note comes before the real call, so a request that then fails is still counted.
        if (counting)
        {
            ++allocs;
            bytes += size;
        }
    }

    inline void noteRelease (void* p) noexcept
    {
        // free(nullptr) releases nothing, so it is not counted.
        if (p != nullptr && counting)
            ++frees;
    }
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        // calloc counts as one allocation of count times size bytes: 4 elements of 8 bytes add 32.
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // realloc counts as one allocation of the full new size, even when it shrinks; the old
        // block's release is not counted as a free.
        noteAllocation (size);
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        // Alignment must be a power of two and at least a pointer's size. A bad one, such as 4 on
        // a 64-bit system, returns EINVAL with nothing counted and *out untouched.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation (size);
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;

        *out = p;
        return 0;
    }

    void free (void* p)
    {
        noteRelease (p);
        __libc_free (p);
    }
}

AllocationCounter::AllocationCounter()
{
    // A second counter on the same thread resets these totals for the first.
    allocs = frees = bytes = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    // This turns counting off for the thread, even while an outer counter is still alive.
    counting = false;
}

std::size_t AllocationCounter::allocations() const noexcept { return allocs; }
std::size_t AllocationCounter::deallocations() const noexcept { return frees; }
std::size_t AllocationCounter::bytesAllocated() const noexcept { return bytes; }

// operator new and delete go through the counted C allocator above.
namespace
{
    void* allocate (std::size_t size)
    {
        // A zero-byte request asks for one byte, so new never returns null for it.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t align)
    {
        const auto a = (std::size_t) align;
        // The size is rounded up to a multiple of the alignment: 20 bytes at alignment 16 becomes
        // 32, and 32 is the number counted.
        const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
        if (void* p = std::aligned_alloc (a, rounded))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse the throwing path and turn bad_alloc into null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Every delete form ignores its size and alignment and goes to free, where the release is counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
