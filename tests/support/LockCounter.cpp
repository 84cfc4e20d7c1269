/*
 * Replaces four pthread lock entry points with versions that bump a per-thread count and then call
 * glibc's own, reached through versioned aliases. LockCounter resets the count and turns counting
 * on for its constructing thread, its destructor turns it off, and locks() reads the count; other
 * threads are never counted, since both values are thread_local.
 */
#include "support/LockCounter.h"

#include <pthread.h>

// glibc keeps its implementations under these names (exported for compatibility); the
// replacements below count and then call them.
extern "C"
{
    int vornRealMutexLock (pthread_mutex_t*);
    int vornRealMutexTrylock (pthread_mutex_t*);
    int vornRealRwlockRdlock (pthread_rwlock_t*);
    int vornRealRwlockWrlock (pthread_rwlock_t*);
}

__asm__ (".symver vornRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver vornRealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver vornRealRwlockRdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver vornRealRwlockWrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

namespace
{
    // The initial-exec model makes reading these a fixed offset from the thread pointer, with no
    // call into the dynamic loader's lookup from inside a lock call.
    thread_local bool counting __attribute__ ((tls_model ("initial-exec"))) = false;
    thread_local std::size_t count __attribute__ ((tls_model ("initial-exec"))) = 0;

    inline void noteLock() noexcept
    {
        if (counting)
            ++count;
    }
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        noteLock();
        return vornRealMutexLock (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        noteLock();
        return vornRealMutexTrylock (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        noteLock();
        return vornRealRwlockRdlock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        noteLock();
        return vornRealRwlockWrlock (l);
    }
}

LockCounter::LockCounter()
{
    // Reset before counting starts, so locks() counts only acquisitions made after construction.
    count = 0;
    counting = true;
}

LockCounter::~LockCounter()
{
    counting = false;
}

std::size_t LockCounter::locks() const noexcept
{
    return count;
}
