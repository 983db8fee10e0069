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

    // Host additions for tests and diagnostics.
    static bool IsInGlobalLock();
    static CriticalSection& GetGlobalLock();
    static CriticalSection& GetRenderLock();
};
