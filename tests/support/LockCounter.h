#pragma once

#include <cstddef>

/** Counts the mutex and read-write lock acquisitions (pthread_mutex_lock and trylock,
    pthread_rwlock_rdlock and wrlock, and so every juce::CriticalSection, std::mutex and
    ReadWriteLock built on them) that the constructing thread makes while this object lives.
    The test program replaces those pthread entry points with counting versions that hand the
    work to glibc's own. Not built under ThreadSanitizer, which intercepts them itself. */
class LockCounter
{
public:
    LockCounter();
    ~LockCounter();

    std::size_t locks() const noexcept;
};
