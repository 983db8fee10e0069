// Recursive mutexes and the global lock that stands for "interrupts disabled".
#include "Console/OS/OSInternal.h"

#include <atomic>
#include <mutex>

struct OSMutexImpl
{
    std::recursive_mutex lock;
};

namespace {

std::mutex g_createLock; // records made on first use of an uninitialised mutex

OSMutexImpl* ImplOf(OSMutex* mutex)
{
    std::atomic_ref<OSMutexImpl*> impl(mutex->impl);
    if (OSMutexImpl* existing = impl.load(std::memory_order_acquire))
        return existing;
    std::lock_guard<std::mutex> guard(g_createLock);
    if (!impl.load(std::memory_order_relaxed))
        impl.store(OSInternal::HostNew<OSMutexImpl>(), std::memory_order_release);
    return impl.load(std::memory_order_relaxed);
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
    ImplOf(mutex)->lock.lock();
}

void OSUnlockMutex(OSMutex* mutex)
{
    if (!mutex || !mutex->impl)
        return;
    mutex->impl->lock.unlock();
}

bool OSTryLockMutex(OSMutex* mutex)
{
    if (!mutex)
        return false;
    return ImplOf(mutex)->lock.try_lock();
}

void OSDestroyMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    std::lock_guard<std::mutex> guard(g_createLock);
    std::atomic_ref<OSMutexImpl*> impl(mutex->impl);
    OSInternal::HostDelete(impl.exchange(nullptr));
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
