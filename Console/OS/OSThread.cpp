// Threads of the stand-in: host threads with the console's suspend counts.
// A thread is created suspended and its host thread starts on the resume that
// brings the count to 0. Suspension of a running thread is honoured at its
// next OS call; a thread never spins while suspended, it waits on a condition.
#include "Console/OS/OSInternal.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

// State shared by the record and its host thread; freed by whichever lets go last.
struct ThreadCore
{
    std::mutex lock;
    std::condition_variable changed;
    // Written under `lock`; read without it by the checkpoint's fast path.
    std::atomic<int32_t> suspendCount{1};
    bool started = false;
    bool terminated = false;
    bool detached = false;
    void* result = nullptr;
    std::atomic<OSPriority> priority{16};
    std::atomic<int> references{1};
    OSThreadFunc func = nullptr;
    void* arg = nullptr;
    void* stackTop = nullptr;
    uint32_t stackSize = 0;
};

void Release(ThreadCore* core)
{
    if (core->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OSInternal::HostDelete(core);
}

// Unwinds a thread's stack from OSExitThread to its entry function.
struct ThreadExit
{
    void* result;
};

thread_local OSThread* t_currentThread = nullptr;
thread_local ThreadCore* t_currentCore = nullptr;

void ThreadEntry(OSThread* record, ThreadCore* core)
{
    t_currentThread = record;
    t_currentCore = core;
    OSInternal::t_suspendCount = &core->suspendCount;
    void* result = nullptr;
    try
    {
        result = core->func(core->arg);
    }
    catch (const ThreadExit& exit)
    {
        result = exit.result;
    }
    {
        std::lock_guard<std::mutex> lock(core->lock);
        core->terminated = true;
        core->result = result;
        core->changed.notify_all();
    }
    t_currentThread = nullptr;
    t_currentCore = nullptr;
    OSInternal::t_suspendCount = nullptr;
    Release(core);
}

bool ValidPriority(OSPriority p) { return p >= OS_PRIORITY_MIN && p <= OS_PRIORITY_MAX; }

} // namespace

// A host thread made with the host's own calls: std::thread keeps its start
// state in operator new's memory, which the game routes into its heaps, and
// frees it on the thread when it ends, at whatever moment that is.
class HostThread
{
public:
    // 0, or the host's error number.
    int Start(OSThread* record, ThreadCore* core)
    {
        auto* args = static_cast<Args*>(std::malloc(sizeof(Args)));
        if (args == nullptr)
            return ENOMEM;
        *args = Args{record, core};
        const int error = pthread_create(&id, nullptr, &Run, args);
        if (error != 0)
            std::free(args);
        running = error == 0;
        return error;
    }
    bool joinable() const { return running; }
    void join()
    {
        pthread_join(id, nullptr);
        running = false;
    }
    void detach()
    {
        pthread_detach(id);
        running = false;
    }

private:
    struct Args
    {
        OSThread* record;
        ThreadCore* core;
    };
    static void* Run(void* p)
    {
        const Args args = *static_cast<Args*>(p);
        std::free(p);
        ThreadEntry(args.record, args.core);
        return nullptr;
    }
    pthread_t id{};
    bool running = false;
};

struct OSThreadImpl
{
    ThreadCore* core = nullptr;
    std::mutex hostLock; // guards `host`
    HostThread host;
};

namespace OSInternal {

constinit thread_local const std::atomic<int32_t>* t_suspendCount = nullptr;

void SuspendWait()
{
    ThreadCore* core = t_currentCore;
    if (!core)
        return;
    std::unique_lock<std::mutex> lock(core->lock);
    core->changed.wait(lock, [core] { return core->suspendCount <= 0; });
}

} // namespace OSInternal

bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* arg, void* stackTop, uint32_t stackSize,
                    OSPriority priority, uint16_t attr)
{
    if (!thread || !func || !ValidPriority(priority))
        return false;
    if (thread->impl)
    {
        ThreadCore* old = thread->impl->core;
        bool busy;
        {
            std::lock_guard<std::mutex> lock(old->lock);
            busy = old->started && !old->terminated;
        }
        if (busy)
        {
            std::fprintf(stderr, "OSCreateThread: the thread record is still running\n");
            return false;
        }
        OSDestroyThread(thread);
    }
    OSThreadImpl* impl = OSInternal::HostNew<OSThreadImpl>();
    impl->core = OSInternal::HostNew<ThreadCore>();
    ThreadCore* core = impl->core;
    core->func = func;
    core->arg = arg;
    core->stackTop = stackTop;
    core->stackSize = stackSize;
    core->priority.store(priority);
    core->detached = (attr & OS_THREAD_ATTR_DETACH) != 0;
    thread->impl = impl;
    return true;
}

int32_t OSResumeThread(OSThread* thread)
{
    if (!thread || !thread->impl)
        return 0;
    OSThreadImpl* impl = thread->impl;
    ThreadCore* core = impl->core;
    std::lock_guard<std::mutex> hostLock(impl->hostLock);
    int32_t previous;
    bool start = false;
    bool detached = false;
    {
        std::lock_guard<std::mutex> lock(core->lock);
        previous = core->suspendCount;
        if (core->suspendCount > 0)
            --core->suspendCount;
        if (core->suspendCount == 0)
        {
            if (!core->started && !core->terminated)
            {
                core->started = true;
                core->references.fetch_add(1, std::memory_order_relaxed);
                start = true;
                detached = core->detached;
            }
            core->changed.notify_all();
        }
    }
    if (!start)
        return previous;
    // The host thread is made outside the record's lock: making it allocates,
    // and the engine's allocator locks mutexes whose lock path takes that
    // lock (SuspendCheckpoint).
    if (const int error = impl->host.Start(thread, core); error == 0)
    {
        if (detached)
            impl->host.detach();
    }
    else
    {
        // The host is out of threads: the record stays created and unstarted.
        std::fprintf(stderr, "OSResumeThread: cannot start a host thread: %s\n", std::strerror(error));
        std::lock_guard<std::mutex> lock(core->lock);
        core->started = false;
        core->suspendCount = 1;
        core->references.fetch_sub(1, std::memory_order_relaxed);
    }
    return previous;
}

int32_t OSSuspendThread(OSThread* thread)
{
    if (!thread || !thread->impl)
        return 0;
    ThreadCore* core = thread->impl->core;
    std::unique_lock<std::mutex> lock(core->lock);
    const int32_t previous = core->suspendCount++;
    if (core == t_currentCore)
        core->changed.wait(lock, [core] { return core->suspendCount <= 0; });
    return previous;
}

bool OSJoinThread(OSThread* thread, void** result)
{
    if (!thread || !thread->impl)
        return false;
    OSThreadImpl* impl = thread->impl;
    ThreadCore* core = impl->core;
    if (core == t_currentCore)
        return false;
    {
        std::unique_lock<std::mutex> lock(core->lock);
        if (!core->started || core->detached)
            return false;
        core->changed.wait(lock, [core] { return core->terminated; });
        if (result)
            *result = core->result;
    }
    std::lock_guard<std::mutex> hostLock(impl->hostLock);
    if (impl->host.joinable())
        impl->host.join();
    return true;
}

void OSDetachThread(OSThread* thread)
{
    if (!thread || !thread->impl)
        return;
    OSThreadImpl* impl = thread->impl;
    std::lock_guard<std::mutex> hostLock(impl->hostLock);
    {
        std::lock_guard<std::mutex> lock(impl->core->lock);
        impl->core->detached = true;
        impl->core->changed.notify_all();
    }
    if (impl->host.joinable())
        impl->host.detach();
}

bool OSIsThreadTerminated(OSThread* thread)
{
    if (!thread || !thread->impl)
        return true;
    ThreadCore* core = thread->impl->core;
    std::lock_guard<std::mutex> lock(core->lock);
    return core->terminated;
}

bool OSIsThreadSuspended(OSThread* thread) { return OSGetSuspendCount(thread) > 0; }

int32_t OSGetSuspendCount(OSThread* thread)
{
    if (!thread || !thread->impl)
        return 0;
    ThreadCore* core = thread->impl->core;
    std::lock_guard<std::mutex> lock(core->lock);
    return core->suspendCount;
}

bool OSSetThreadPriority(OSThread* thread, OSPriority priority)
{
    if (!thread || !thread->impl || !ValidPriority(priority))
        return false;
    thread->impl->core->priority.store(priority);
    return true;
}

OSPriority OSGetThreadPriority(OSThread* thread)
{
    if (!thread || !thread->impl)
        return -1;
    return thread->impl->core->priority.load();
}

OSThread* OSGetCurrentThread() { return t_currentThread; }

void OSYieldThread()
{
    OSInternal::SuspendCheckpoint();
    std::this_thread::yield();
}

void OSExitThread(void* result)
{
    if (!t_currentCore)
    {
        std::fprintf(stderr, "OSExitThread: not called on a thread made by OSCreateThread\n");
        return;
    }
    throw ThreadExit{result};
}

void OSDestroyThread(OSThread* thread)
{
    if (!thread || !thread->impl)
        return;
    OSThreadImpl* impl = thread->impl;
    if (impl->core == t_currentCore)
    {
        std::fprintf(stderr, "OSDestroyThread: a thread cannot destroy its own record\n");
        return;
    }
    {
        std::lock_guard<std::mutex> hostLock(impl->hostLock);
        if (impl->host.joinable())
        {
            bool terminated;
            {
                std::lock_guard<std::mutex> lock(impl->core->lock);
                terminated = impl->core->terminated;
            }
            // A running thread keeps its own share of the state and carries on alone.
            if (terminated)
                impl->host.join();
            else
                impl->host.detach();
        }
    }
    Release(impl->core);
    thread->impl = nullptr;
    OSInternal::HostDelete(impl);
}
