#pragma once
// A thread that runs a delegate on its own 8 KB stack. It is created
// suspended; Start runs it; the body runs until it returns (normally after
// IsTerminating() turns true); Join or the destructor ends it; Restart runs a
// joined thread again.

#include "Library/Events/Delegate.h"
#include "Library/Threads/OSHandleStorage.h"

#include <atomic>

class Thread
{
public:
    enum Priority
    {
        PRIORITY_HIGHEST = 0,
        PRIORITY_HIGH = 1,
        PRIORITY_NORMAL = 2,
        PRIORITY_LOW = 3,
        PRIORITY_LOWEST = 4,
        PRIORITY_COUNT = 5, // not a priority
    };

    static constexpr unsigned STACK_SIZE = 8192;

    explicit Thread(const Delegate<void, void, NullType, NullType>& body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start();
    void Suspend();
    void Resume();
    void Join();
    void Restart();
    void SetPriority(Priority priority);
    Priority GetPriority() const { return priority; }
    // Host addition: the OS priority the thread runs at.
    int GetOSPriority();

    bool IsRunning();
    bool IsSuspended();
    bool IsTerminating() const { return isTerminated.load(std::memory_order_acquire); }

    // The time in milliseconds; below the float epsilon the thread yields.
    static void Sleep(float milliseconds);
    // Host: whether the OS clock is the virtual one, and moving it on by a
    // time without waiting for it (nothing on the real clock).
    static bool IsClockVirtual();
    static void AdvanceVirtualClock(float milliseconds);
    // Host: a wait for work another thread does in host time. On the virtual
    // clock it takes host time and leaves the clock alone, so that how long
    // the host took for that work does not move the clock; else as Sleep.
    static void SleepOffClock(float milliseconds);
    // The OS priority of a Thread::Priority (16 for an unknown value).
    static int ToOSPriority(Priority priority);

private:
    static void* Entry(void* argument);
    void Create();

    Delegate<void, void, NullType, NullType> delegate;
    Priority priority = PRIORITY_NORMAL;
    std::atomic<bool> isTerminated{false};
    OSHandleStorage hThread;
    unsigned char* stack = nullptr;
    std::atomic<bool> threadFunctionFinished{false};
    bool everStarted = false;
};
