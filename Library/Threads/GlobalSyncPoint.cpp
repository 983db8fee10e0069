#include "Library/Threads/GlobalSyncPoint.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{

// Never destroyed: the main thread may still hold the global lock at exit.
NeverDestroyed<CriticalSection>& GlobalLockObject()
{
    static NeverDestroyed<CriticalSection> lock;
    return lock;
}

NeverDestroyed<CriticalSection>& RenderLockObject()
{
    static NeverDestroyed<CriticalSection> lock;
    return lock;
}

// Used only by the thread that calls SetSafeState and OnExit.
bool isInGlobalLock = false;
// Loader tasks read it without the lock.
std::atomic<bool> onExitCalled{false};

// The most host time a window on the virtual clock waits for working helpers:
// by default as long as a virtual sleep gives the other threads.
constexpr float DEFAULT_WINDOW_HOST_SECONDS = 0.001f;
std::atomic<float> windowHostSeconds{DEFAULT_WINDOW_HOST_SECONDS};

std::mutex helperMutex;
std::condition_variable helpersIdle;
int workingHelpers = 0;

} // namespace

CriticalSection& GlobalSyncPoint::GetGlobalLock()
{
    return GlobalLockObject().Get();
}

CriticalSection& GlobalSyncPoint::GetRenderLock()
{
    return RenderLockObject().Get();
}

void GlobalSyncPoint::SetSafeState(float seconds)
{
    if (seconds > 0.5f)
        Warning("SafeState time > %f s (%f s)\n", 0.5, static_cast<double>(seconds));
    if (isInGlobalLock)
        GetGlobalLock().Unlock();
    // The loader thread may take the lock while the main thread sleeps.
    if (Thread::IsClockVirtual())
    {
        // Host time only for helpers at work: a run with an idle loader is
        // bound by its own work, not by sleeps.
        const float most = windowHostSeconds.load(std::memory_order_relaxed);
        const auto wait = std::chrono::duration<float>(most > DEFAULT_WINDOW_HOST_SECONDS ? most
                                                                                           : std::min(seconds, most));
        bool idle;
        {
            std::unique_lock<std::mutex> lock(helperMutex);
            idle = helpersIdle.wait_for(lock, wait, [] { return workingHelpers <= 0; });
        }
        // A raised window that runs out means a helper waits for something
        // the window cannot give: what it did no longer repeats.
        if (!idle && most > DEFAULT_WINDOW_HOST_SECONDS)
            Warning("SafeState: a helper was still at work after %f s of host time\n", static_cast<double>(most));
        Thread::AdvanceVirtualClock(1000.0f * seconds);
    }
    else
    {
        Thread::Sleep(1000.0f * seconds);
    }
    GetGlobalLock().Lock();
    isInGlobalLock = true;
}

void GlobalSyncPoint::AcquireSafeState()
{
    GetGlobalLock().Lock();
}

void GlobalSyncPoint::ReleaseSafeState()
{
    GetGlobalLock().Unlock();
}

void GlobalSyncPoint::AcquireRenderLock()
{
    GetRenderLock().Lock();
}

void GlobalSyncPoint::ReleaseRenderLock()
{
    GetRenderLock().Unlock();
}

void GlobalSyncPoint::OnInit()
{
    onExitCalled.store(false, std::memory_order_release);
}

void GlobalSyncPoint::OnExit()
{
    onExitCalled.store(true, std::memory_order_release);
    if (isInGlobalLock)
    {
        GetGlobalLock().Unlock();
        isInGlobalLock = false;
    }
}

bool GlobalSyncPoint::OnExitCalled()
{
    return onExitCalled.load(std::memory_order_acquire);
}

bool GlobalSyncPoint::IsInGlobalLock()
{
    return isInGlobalLock;
}

void GlobalSyncPoint::SetHelperWorking(bool working)
{
    {
        std::lock_guard<std::mutex> lock(helperMutex);
        workingHelpers += working ? 1 : -1;
    }
    if (!working)
        helpersIdle.notify_all();
}

void GlobalSyncPoint::SetHelperWindowHostSeconds(float seconds)
{
    windowHostSeconds.store(seconds > 0.0f ? seconds : DEFAULT_WINDOW_HOST_SECONDS, std::memory_order_relaxed);
}

int GlobalSyncPoint::GetWorkingHelperCount()
{
    std::lock_guard<std::mutex> lock(helperMutex);
    return workingHelpers;
}
