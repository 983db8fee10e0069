#pragma once
// The two process-wide locks. The main thread holds globalLock from its first
// SetSafeState on, releasing it only while it sleeps inside SetSafeState (the
// window in which the loader thread may take it) and after OnExit. Extra draw
// threads take renderLock around each frame they draw.

class CriticalSection;

class GlobalSyncPoint
{
public:
    // Main thread only: lends the loader thread a window of the given seconds.
    static void SetSafeState(float seconds);
    static void AcquireSafeState();
    static void ReleaseSafeState();
    static void AcquireRenderLock();
    static void ReleaseRenderLock();
    static void OnInit();
    static void OnExit();
    static bool OnExitCalled();

    // Host: a thread that works in the main thread's windows (the loader)
    // says when it starts and stops working. On the virtual clock a window
    // then takes host time only while such a thread works: the main thread
    // waits until they are all idle, at most what a virtual sleep takes.
    static void SetHelperWorking(bool working);
    static int GetWorkingHelperCount();
    // Host: the most host time a window on the virtual clock waits for
    // working helpers (by default as long as a virtual sleep gives the other
    // threads). A deterministic run raises it far above what any helper's
    // work takes, so that the helpers finish in the same window however slow
    // the host is; it stays bounded so that a helper stuck at work cannot
    // stop the program.
    static void SetHelperWindowHostSeconds(float seconds);

    // Host additions for tests and diagnostics.
    static bool IsInGlobalLock();
    static CriticalSection& GetGlobalLock();
    static CriticalSection& GetRenderLock();
};
