// Recursive mutexes and the global lock that stands for "interrupts disabled".
#include "Console/OS/AsymmetricFence.h"
#include "Console/OS/OSInternal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A mutex is taken without touching a host lock while nobody else holds it:
// the owner is claimed in the record's lock word with one compare-exchange
// and let go with a plain release store, and only a thread that finds the
// mutex held sleeps, on a condition, until the owner lets go.
struct OSMutexImpl
{
    std::mutex sleepLock;
    std::condition_variable released;
};

namespace {

std::mutex g_mutexCreateLock; // host locks made on first need

// Unique among live threads, for every host thread.
thread_local char t_identity;

std::atomic_ref<const void*> Owner(OSMutex* m) { return std::atomic_ref<const void*>(m->owner); }
std::atomic_ref<int32_t> Sleepers(OSMutex* m) { return std::atomic_ref<int32_t>(m->sleepers); }

// The owner's release and its look for sleepers must not be reordered
// (store, then load), or a sleeper that counted itself a moment before could
// miss its wake-up. A full fence there would cost the uncontended path as much
// as a second compare-exchange, so the owner uses the light half of an
// asymmetric fence and the sleeper, after counting itself, the heavy half: an
// owner whose look came before the sleeper's barrier had its release drained
// by it, and the sleeper's next try sees the mutex free; one whose look came
// after sees the sleeper. Under ThreadSanitizer the owner's store and load are
// sequentially consistent.
using AsymmetricFence::SANITIZED_THREADS;

// The owner lets go and tells whether anyone sleeps on the mutex.
inline bool ReleaseAndLookForSleepers(OSMutex* m)
{
    if constexpr (SANITIZED_THREADS)
    {
        Owner(m).store(nullptr, std::memory_order_seq_cst);
        return Sleepers(m).load(std::memory_order_seq_cst) > 0;
    }
    Owner(m).store(nullptr, std::memory_order_release);
    AsymmetricFence::Light();
    return Sleepers(m).load(std::memory_order_relaxed) > 0;
}

// The sleeper's side, between counting itself and its last try.
void SleeperBarrier()
{
    if constexpr (SANITIZED_THREADS)
        return; // the count's read-modify-write is sequentially consistent
    AsymmetricFence::Heavy();
}

// The host lock of a mutex, made on first need.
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

// ---- Unlocks still looking at a mutex ----------------------------------------
// After letting go, the last unlock still reads the record (its sleepers) and
// may wake one, while the next holder may already destroy the mutex. Each
// thread names in a slot of its own the mutex whose unlock it is finishing
// (plain stores: the slot is set before the owner word is let go, so whoever
// takes the word next sees it), and OSDestroyMutex waits until no slot names
// the mutex. Slots are few (one per thread) and destruction is rare.
struct LeavingSlot
{
    std::atomic<const OSMutex*> mutex{nullptr};
    LeavingSlot* next = nullptr;
};

std::mutex g_slotsLock;
LeavingSlot* g_slots = nullptr; // guarded by g_slotsLock

constinit thread_local LeavingSlot* t_slot = nullptr;
constinit thread_local bool t_slotsClosed = false; // this thread's slot was released at its exit

void RemoveSlot(LeavingSlot* slot)
{
    std::lock_guard<std::mutex> guard(g_slotsLock);
    for (LeavingSlot** at = &g_slots; *at; at = &(*at)->next)
        if (*at == slot)
        {
            *at = slot->next;
            break;
        }
    OSInternal::HostDelete(slot);
}

// Releases the thread's slot when the thread ends.
struct SlotRelease
{
    bool armed = false;
    ~SlotRelease()
    {
        if (armed && t_slot)
            RemoveSlot(t_slot);
        t_slot = nullptr;
        t_slotsClosed = true;
    }
};
thread_local SlotRelease t_slotRelease;

__attribute__((noinline)) LeavingSlot* NewSlot()
{
    LeavingSlot* slot = OSInternal::HostNew<LeavingSlot>();
    {
        std::lock_guard<std::mutex> guard(g_slotsLock);
        slot->next = g_slots;
        g_slots = slot;
    }
    // Unlocks after the thread's own end (static destructors) keep theirs.
    if (!t_slotsClosed)
        t_slotRelease.armed = true;
    t_slot = slot;
    return slot;
}

// Waits until no unlock is still looking at the mutex.
void WaitForLeavingUnlocks(const OSMutex* mutex)
{
    std::lock_guard<std::mutex> guard(g_slotsLock);
    for (LeavingSlot* slot = g_slots; slot; slot = slot->next)
        while (slot->mutex.load(std::memory_order_acquire) == mutex)
            std::this_thread::yield();
}

// Takes the mutex when it is free or already ours. The exchange comes first:
// a free mutex is the common case, and a failed exchange reads the owner.
inline bool TryTake(OSMutex* m)
{
    const void* self = &t_identity;
    const void* owner = nullptr;
    if (Owner(m).compare_exchange_strong(owner, self, std::memory_order_acquire, std::memory_order_relaxed))
    {
        m->count = 1;
        return true;
    }
    if (owner != self)
        return false;
    ++m->count;
    return true;
}

// Waits until the mutex is ours. The sleeper is counted before its last try,
// and the owner lets go before it looks for sleepers (the barriers above order
// both): either the try sees the mutex free or the owner sees the sleeper and
// wakes it.
__attribute__((noinline)) void Sleep(OSMutex* m)
{
    OSMutexImpl* impl = ImplOf(m);
    std::unique_lock<std::mutex> sleep(impl->sleepLock);
    Sleepers(m).fetch_add(1, std::memory_order_seq_cst);
    SleeperBarrier();
    impl->released.wait(sleep, [m] { return TryTake(m); });
    Sleepers(m).fetch_sub(1, std::memory_order_relaxed);
}

__attribute__((noinline)) void Wake(OSMutex* m)
{
    OSMutexImpl* impl = ImplOf(m);
    std::lock_guard<std::mutex> sleep(impl->sleepLock);
    impl->released.notify_one();
}

// The interrupt lock: each thread knows whether it holds it, so nested
// disable/restore pairs work without counting.
std::mutex g_interruptLock;
thread_local bool t_interruptsOff = false;

} // namespace

void OSInitMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    AsymmetricFence::Prepare();
    ImplOf(mutex);
}

namespace {

// The ends of a lock or unlock that wait or wake, out of line: the common
// ones then call nothing and keep no frame.
__attribute__((noinline)) void LockWaiting(OSMutex* mutex)
{
    OSInternal::SuspendCheckpoint();
    if (!TryTake(mutex))
        Sleep(mutex);
}

__attribute__((noinline)) void WakeAndLeave(OSMutex* mutex, LeavingSlot* slot)
{
    Wake(mutex);
    slot->mutex.store(nullptr, std::memory_order_release);
}

inline void Release(OSMutex* mutex, LeavingSlot* slot)
{
    slot->mutex.store(mutex, std::memory_order_relaxed);
    if (ReleaseAndLookForSleepers(mutex)) [[unlikely]]
        return WakeAndLeave(mutex, slot);
    slot->mutex.store(nullptr, std::memory_order_release);
}

__attribute__((noinline)) void ReleaseWithNewSlot(OSMutex* mutex)
{
    Release(mutex, NewSlot());
}

} // namespace

void OSLockMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    // A suspended thread stops before it takes the mutex.
    const std::atomic<int32_t>* suspend = OSInternal::t_suspendCount;
    if ((suspend && suspend->load(std::memory_order_acquire) > 0) || !TryTake(mutex)) [[unlikely]]
        LockWaiting(mutex);
}

void OSUnlockMutex(OSMutex* mutex)
{
    // Only the holder unlocks; anyone else's unlock does nothing.
    if (!mutex || Owner(mutex).load(std::memory_order_relaxed) != &t_identity)
        return;
    if (--mutex->count > 0)
        return;
    if (!t_slot) [[unlikely]]
        return ReleaseWithNewSlot(mutex);
    Release(mutex, t_slot);
}

bool OSTryLockMutex(OSMutex* mutex)
{
    if (!mutex)
        return false;
    return TryTake(mutex);
}

void OSDestroyMutex(OSMutex* mutex)
{
    if (!mutex)
        return;
    // The last unlock may still be finishing (the caller may have taken the
    // mutex a moment after it let go).
    WaitForLeavingUnlocks(mutex);
    std::lock_guard<std::mutex> guard(g_mutexCreateLock);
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
