// Thread over the OS's threads. The OS records the 8 KB stack the engine
// gives it; the host thread runs on a stack of its own.
#include "Console/OS/OS.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Random.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/Thread.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <thread>

namespace
{

static_assert(sizeof(OSThread) <= sizeof(OSHandleStorage), "an OS thread record must fit its storage");

constexpr OSPriority OS_PRIORITIES[Thread::PRIORITY_COUNT] = {0, 8, 16, 24, 31};
constexpr OSPriority DEFAULT_OS_PRIORITY = 16;

OSThread* ThreadRecord(OSHandleStorage& storage)
{
    return std::launder(reinterpret_cast<OSThread*>(storage.bytes));
}

} // namespace

Thread::Thread(const Delegate<void, void, NullType, NullType>& body) : delegate(body)
{
    new (hThread.bytes) OSThread();
    stack = new unsigned char[STACK_SIZE];
    Create();
}

Thread::~Thread()
{
    Join();
    OSDestroyThread(ThreadRecord(hThread));
    ThreadRecord(hThread)->~OSThread();
    delete[] stack;
}

void Thread::Create()
{
    everStarted = false;
    if (!OSCreateThread(ThreadRecord(hThread), &Thread::Entry, this, stack + STACK_SIZE, STACK_SIZE,
                        DEFAULT_OS_PRIORITY, 0))
        Error("Thread: the OS thread could not be created\n");
}

void* Thread::Entry(void* argument)
{
    Thread* self = static_cast<Thread*>(argument);
    {
        // The game's shared sequence belongs to the main thread: a draw here
        // would shift it by when this thread happened to run.
        Random::PrivateSequence sequence(1);
        if (self->delegate.IsBound())
            self->delegate.Call();
    }
    UnregisterCurrentThread();
    self->threadFunctionFinished.store(true, std::memory_order_release);
    return nullptr;
}

void Thread::Start()
{
    Resume();
}

void Thread::Suspend()
{
    if (!IsSuspended())
        OSSuspendThread(ThreadRecord(hThread));
}

void Thread::Resume()
{
    if (IsSuspended())
    {
        everStarted = true;
        OSResumeThread(ThreadRecord(hThread));
    }
}

void Thread::Join()
{
    isTerminated.store(true, std::memory_order_release);
    // A thread that was never started has no body to wait for (the console
    // would have waited for ever).
    if (!everStarted)
        return;
    OSJoinThread(ThreadRecord(hThread), nullptr);
    // The body sets its flag before the thread ends, so after the OS join this
    // loop ends at once; it stays for a join that the OS refused.
    while (!threadFunctionFinished.load(std::memory_order_acquire) &&
           !OSIsThreadTerminated(ThreadRecord(hThread)))
        Sleep(0.0f);
    threadFunctionFinished.store(false, std::memory_order_relaxed);
    everStarted = false;
}

void Thread::Restart()
{
    isTerminated.store(false, std::memory_order_release);
    Create();
    SetPriority(priority);
    everStarted = true;
    OSResumeThread(ThreadRecord(hThread));
}

int Thread::ToOSPriority(Priority p)
{
    if (p < PRIORITY_HIGHEST || p >= PRIORITY_COUNT)
        return DEFAULT_OS_PRIORITY;
    return OS_PRIORITIES[p];
}

void Thread::SetPriority(Priority p)
{
    if (p < PRIORITY_HIGHEST || p >= PRIORITY_COUNT)
    {
        Error("Unknown thread priority\n");
        p = PRIORITY_NORMAL;
    }
    OSSetThreadPriority(ThreadRecord(hThread), ToOSPriority(p));
    priority = p;
}

int Thread::GetOSPriority()
{
    return OSGetThreadPriority(ThreadRecord(hThread));
}

bool Thread::IsRunning()
{
    return !OSIsThreadTerminated(ThreadRecord(hThread));
}

bool Thread::IsSuspended()
{
    return OSGetSuspendCount(ThreadRecord(hThread)) > 0;
}

void Thread::Sleep(float milliseconds)
{
    if (milliseconds < 1.1920929e-07f)
    {
        OSYieldThread();
        return;
    }
    const int microseconds = static_cast<int>(milliseconds * 1000.0f);
    OSSleepTicks(OSMicrosecondsToTicks(microseconds));
}

void Thread::SleepOffClock(float milliseconds)
{
    if (!OSIsVirtualClock())
    {
        Sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(milliseconds * 1000.0f)));
}

bool Thread::IsClockVirtual()
{
    return OSIsVirtualClock();
}

void Thread::AdvanceVirtualClock(float milliseconds)
{
    if (milliseconds > 0.0f)
        OSAdvanceVirtualClock(OSMicrosecondsToTicks(static_cast<int>(milliseconds * 1000.0f)));
    OSYieldThread();
}
