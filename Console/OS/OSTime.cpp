// Time base of the stand-in: a monotonic tick counter at OS_TIMER_CLOCK, or a
// virtual clock that moves only when told to, so that runs repeat exactly.
#include "Console/OS/OSInternal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> g_virtual{false};
std::atomic<OSTime> g_virtualNow{0};
// Added to the host clock so that leaving the virtual clock never runs time backwards.
std::atomic<OSTime> g_realOffset{0};
std::mutex g_modeLock;
// The one thread whose sleeps move the virtual clock; none: every thread's.
std::atomic<bool> g_owned{false};
std::atomic<std::thread::id> g_owner{};
// The most host time a sleep on the virtual clock gives the other threads.
constexpr int64_t VIRTUAL_SLEEP_HOST_NS = 1000000;

OSTime HostTicks()
{
    static const auto start = std::chrono::steady_clock::now();
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    // OS_TIMER_CLOCK / 1e9 = 243 / 4000 exactly.
    return ns / 4000 * 243 + (ns % 4000) * 243 / 4000;
}

OSTime RealTime() { return HostTicks() + g_realOffset.load(std::memory_order_relaxed); }

} // namespace

namespace OSInternal {

void RaiseVirtualTime(OSTime t)
{
    OSTime current = g_virtualNow.load();
    while (current < t && !g_virtualNow.compare_exchange_weak(current, t)) {}
}

int64_t TicksToNanoseconds(OSTime ticks)
{
    if (ticks <= 0)
        return 0;
    // Rounded up, so that a sleep never ends before the tick it was meant for.
    return ticks / 243 * 4000 + ((ticks % 243) * 4000 + 242) / 243;
}

} // namespace OSInternal

OSTime OSGetTime()
{
    if (g_virtual.load(std::memory_order_acquire))
        return g_virtualNow.load();
    return RealTime();
}

void OSSleepTicks(OSTime ticks)
{
    OSInternal::SuspendCheckpoint();
    if (g_virtual.load(std::memory_order_acquire))
    {
        if (ticks > 0)
        {
            // Threads that work meanwhile need host time to do it: a thread
            // polling another with short sleeps would otherwise run the clock
            // far ahead of the work it waits for.
            std::this_thread::sleep_for(std::chrono::nanoseconds(
                std::min<int64_t>(OSInternal::TicksToNanoseconds(ticks), VIRTUAL_SLEEP_HOST_NS)));
            if (!g_owned.load(std::memory_order_acquire) || g_owner.load() == std::this_thread::get_id())
                OSAdvanceVirtualClock(ticks);
        }
        std::this_thread::yield();
    }
    else if (ticks > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(OSInternal::TicksToNanoseconds(ticks)));
    else
        std::this_thread::yield();
    OSInternal::SuspendCheckpoint();
}

void OSSetVirtualClock(bool on)
{
    {
        std::lock_guard<std::mutex> lock(g_modeLock);
        if (on == g_virtual.load())
            return;
        if (on)
        {
            OSInternal::RaiseVirtualTime(RealTime());
        }
        else
        {
            const OSTime needed = g_virtualNow.load() - HostTicks();
            g_realOffset.store(std::max(g_realOffset.load(), needed));
        }
        g_virtual.store(on, std::memory_order_release);
    }
    OSInternal::NotifyClockModeChanged();
}

void OSHostStartVirtualClockAt(OSTime start)
{
    OSInternal::RaiseVirtualTime(std::max(start, RealTime()));
    OSSetVirtualClock(true);
}

void OSHostSetVirtualClockOwner(bool callerOwns)
{
    g_owner.store(std::this_thread::get_id());
    g_owned.store(callerOwns, std::memory_order_release);
}

bool OSHostIsVirtualClockOwned()
{
    return g_virtual.load(std::memory_order_acquire) && g_owned.load(std::memory_order_acquire);
}

bool OSIsVirtualClock() { return g_virtual.load(std::memory_order_acquire); }

void OSAdvanceVirtualClock(OSTime ticks)
{
    if (!g_virtual.load(std::memory_order_acquire) || ticks < 0)
        return;
    // Alarm handlers run as if interrupts were off; taking the lock here also
    // keeps concurrent advances from interleaving their handlers.
    const bool level = OSDisableInterrupts();
    const OSTime until = g_virtualNow.load() + ticks;
    OSInternal::RunVirtualAlarms(until);
    OSInternal::RaiseVirtualTime(until);
    OSRestoreInterrupts(level);
}
