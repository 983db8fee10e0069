// Recursive mutexes and the global lock that stands for "interrupts disabled".
#include "Console/OS/OSInternal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A mutex is taken without touching a host lock while nobody else holds it:
// the owner is claimed with one atomic exchange, and only a thread that finds
// the mutex held sleeps, on a condition, until the owner lets go.
struct OSMutexImpl
{
    std::atomic<const void*> owner{nullptr}; // the holder's thread identity
    int count = 0;                           // the holder's nesting; only the holder touches it
    std::atomic<int> sleepers{0};
    // Unlocks still looking at the record after letting go of the owner:
    // the next holder may destroy the mutex at once, and waits for them.
    std::atomic<int> leaving{0};
    std::mutex sleepLock;
    std::condition_variable released;
};

namespace {

std::mutex g_mutexCreateLock; // records made on first use of an uninitialised mutex

// Unique among live threads, for every host thread.
thread_local char t_identity;

OSMutexImpl* ImplOf(OSMutex* mutex)
{
    std::atomic_ref<OSMutexImpl*> impl(mutex->impl);
    if (OSMutexImpl* existing = impl.load(std::memory_order_acquire))
        return existing;
    std::lock_guard<std::mutex> guard(g_mutexCreateLock);
    if (!impl.load(std::memory_order_relaxed))
        impl.store(OSInternal::HostNew<OSMutexImpl>(), std::memory_order_release);
    return impl.load(std::memory_order_relaxed);
}

// Takes the mutex when it is free or already ours.
bool TryTake(OSMutexImpl* m)
{
    const void* self = &t_identity;
    if (m->owner.load(std::memory_order_relaxed) == self)
    {
        ++m->count;
        return true;
    }
    const void* expected = nullptr;
    if (!m->owner.compare_exchange_strong(expected, self, std::memory_order_seq_cst))
        return false;
    m->count = 1;
    return true;
}

// The interrupt lock: each thread knows whether it holds it, so nested
// disable/restore pairs work without counting.
std::mutex g_interruptLock;
thread_local bool t_interruptsOff = false;

} // namespace

void OSInitMutex(OSMutex* mutex)
{
    if (mutex)
        ImplOf(mutex);
}

void OSLockMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    OSInternal::SuspendCheckpoint();
    OSMutexImpl* m = ImplOf(mutex);
    if (TryTake(m))
        return;
    // The sleeper is counted before its last try, and the owner lets go
    // before it looks for sleepers (both in one total order): either the try
    // sees the mutex free or the owner sees the sleeper and wakes it.
    std::unique_lock<std::mutex> sleep(m->sleepLock);
    m->sleepers.fetch_add(1, std::memory_order_seq_cst);
    m->released.wait(sleep, [m] { return TryTake(m); });
    m->sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void OSUnlockMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    OSMutexImpl* m = std::atomic_ref<OSMutexImpl*>(mutex->impl).load(std::memory_order_acquire);
    // Only the holder unlocks; anyone else's unlock does nothing.
    if (!m || m->owner.load(std::memory_order_relaxed) != &t_identity)
        return;
    if (--m->count > 0)
        return;
    m->leaving.fetch_add(1, std::memory_order_seq_cst);
    m->owner.store(nullptr, std::memory_order_seq_cst);
    if (m->sleepers.load(std::memory_order_seq_cst) > 0)
    {
        std::lock_guard<std::mutex> sleep(m->sleepLock);
        m->released.notify_one();
    }
    m->leaving.fetch_sub(1, std::memory_order_release);
}

bool OSTryLockMutex(OSMutex* mutex)
{
    if (!mutex)
        return false;
    return TryTake(ImplOf(mutex));
}

void OSDestroyMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    std::lock_guard<std::mutex> guard(g_mutexCreateLock);
    std::atomic_ref<OSMutexImpl*> impl(mutex->impl);
    OSMutexImpl* m = impl.exchange(nullptr);
    // A few instructions of the last unlock may still be running.
    while (m && m->leaving.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
    OSInternal::HostDelete(m);
}

bool OSDisableInterrupts()
{
    const bool wasEnabled = !t_interruptsOff;
    if (wasEnabled)
    {
        g_interruptLock.lock();
        t_interruptsOff = true;
    }
    return wasEnabled;
}

bool OSRestoreInterrupts(bool level)
{
    const bool wasEnabled = !t_interruptsOff;
    if (level && !wasEnabled)
    {
        t_interruptsOff = false;
        g_interruptLock.unlock();
    }
    else if (!level && wasEnabled)
    {
        g_interruptLock.lock();
        t_interruptsOff = true;
    }
    return wasEnabled;
}

bool OSEnableInterrupts() { return OSRestoreInterrupts(true); }
