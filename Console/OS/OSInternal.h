#pragma once
// Shared pieces of the OS stand-in's source files; not for use outside Console/OS.

#include "Console/OS/OS.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace OSInternal {

// Records of the stand-in live outside the engine's heaps: the engine routes
// operator new through heaps that themselves lock OS mutexes, so taking the
// records from operator new could recurse into the routing being set up.
template <class T, class... Args>
T* HostNew(Args&&... args)
{
    void* memory = std::malloc(sizeof(T));
    if (!memory)
        std::abort();
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void HostDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    std::free(object);
}

// The suspend count of the calling thread when the OS made it, else null.
extern constinit thread_local const std::atomic<int32_t>* t_suspendCount;

// Waits while another thread has suspended the calling thread.
void SuspendWait();

// Blocks the calling thread while another thread has suspended it. Called at
// the stand-in's own entry points (yield, sleep, mutex lock); a thread that is
// not suspended pays one load.
inline void SuspendCheckpoint()
{
    const std::atomic<int32_t>* count = t_suspendCount;
    if (count && count->load(std::memory_order_acquire) > 0)
        SuspendWait();
}

// Runs, on the calling thread and in time order, every alarm due at or before
// `until` on the virtual clock, moving the virtual clock to each alarm's time
// before its handler runs. The caller holds the interrupt lock.
void RunVirtualAlarms(OSTime until);

// Wakes the timer thread after the clock mode changed.
void NotifyClockModeChanged();

// The virtual clock's current value; moved forward only (never back).
void RaiseVirtualTime(OSTime t);

// Host nanoseconds for a tick count (>= 0).
int64_t TicksToNanoseconds(OSTime ticks);

} // namespace OSInternal
