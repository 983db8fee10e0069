#include "Library/Streaming/RequestScheduler.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/FilePool.h"
#include "Library/Streaming/FileSystemPool.h"
#include "Library/Streaming/InterruptLock.h"
#include "Library/Streaming/LoadFileTask.h"
#include "Library/Streaming/MemoryBuffer.h"
#include "Library/Streaming/SchedulerTask.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Streaming/TaskList.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/Thread.h"
#include "Library/Util/PerformanceTimer.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

const int64_t RequestScheduler::busyTimeThreshold = PerformanceTimer::TICKS_PER_SECOND / 2;

namespace
{

// The scheduler whose task the calling thread is executing, if any.
thread_local RequestScheduler* t_executingScheduler = nullptr;
// The scheduler whose loader thread the calling thread is.
thread_local RequestScheduler* t_loaderThreadOf = nullptr;

constexpr int64_t NO_ACTIVITY = std::numeric_limits<int64_t>::min() / 2;

} // namespace

// What the loader thread waits on while no task can make progress. Every
// event that may let a task go on moves the epoch; the thread waits until the
// epoch differs from the one it saw before its last round, so no wake-up is
// lost between the round and the wait.
struct RequestScheduler::WakeSignal
{
    std::mutex mutex;
    std::condition_variable condition;
    uint64_t epoch = 0;
    bool stop = false;
    // Whether the loader thread counts as working in the main thread's
    // windows: from a wake-up until it waits with nothing left to do.
    bool working = false;

    ~WakeSignal() { SetWorking(false); }
    void SetWorking(bool value)
    {
        if (working == value)
            return;
        working = value;
        GlobalSyncPoint::SetHelperWorking(value);
    }
    void Start()
    {
        std::lock_guard<std::mutex> guard(mutex);
        SetWorking(true);
    }
    void Stopped()
    {
        std::lock_guard<std::mutex> guard(mutex);
        SetWorking(false);
    }

    uint64_t Epoch()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return epoch;
    }
    void Notify()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++epoch;
            SetWorking(!stop);
        }
        condition.notify_all();
    }
    // Returns false when the thread is to stop.
    bool WaitForChange(uint64_t seen)
    {
        std::unique_lock<std::mutex> guard(mutex);
        if (!stop && epoch == seen)
            SetWorking(false);
        condition.wait(guard, [&] { return stop || epoch != seen; });
        return !stop;
    }
    void SetStop(bool value)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stop = value;
            ++epoch;
        }
        condition.notify_all();
    }
    bool IsStopping()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return stop;
    }
    // Asleep with nothing left to do (or stopped).
    bool IsIdle()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return !working;
    }
};

RequestScheduler::RequestScheduler(const Callback& callback)
    : delegate(callback), lastActivityTime(NO_ACTIVITY), signal(new WakeSignal)
{
    BeginAllocGroup(ALLOCGROUP_STREAMING);
    runningSteps.reserve(MAX_NESTED_STEPS);
    lock = new CriticalSection;
    for (TaskList*& list : pendingTasks)
        list = new TaskList;
    thread = new Thread(Delegate<void, void, NullType, NullType>(this, &RequestScheduler::Execute));
    thread->SetPriority(Thread::PRIORITY_LOW);
    filePools.push_back(new FileSystemPool);
    EndAllocGroup();
}

RequestScheduler::~RequestScheduler()
{
    Flush();
    StopThread();
    delete thread;
    thread = nullptr;
    delete lock;
    lock = nullptr;
    for (FilePool* pool : filePools)
        delete pool;
    filePools.clear();
    for (RequestResult* result : finishedRequests)
        delete result;
    finishedRequests.clear();
    for (MemoryBuffer*& buffer : memBuffers)
    {
        delete buffer;
        buffer = nullptr;
    }
    for (MemoryBuffer* buffer : tempBuffers)
        delete buffer;
    tempBuffers.clear();
    for (TaskList*& list : pendingTasks)
    {
        delete list;
        list = nullptr;
    }
    TaskList::Exit();
}

void RequestScheduler::Start()
{
    isRunning = true;
    thread->Start();
}

// ---- The loader thread ---------------------------------------------------------------------

void RequestScheduler::Execute()
{
    t_loaderThreadOf = this;
    signal->Start();
    while (!thread->IsTerminating())
    {
        const uint64_t seen = signal->Epoch();
        if (signal->IsStopping())
            break;
        // Nothing finished: every queued task waits for something (or there
        // is none). Sleep until an event may have changed that.
        if (!ExecuteTasks(true) && !signal->WaitForChange(seen))
            break;
    }
    signal->Stopped();
}

void RequestScheduler::MarkActivity()
{
    lastActivityTime.store(PerformanceTimer::GetTicks(), std::memory_order_relaxed);
}

bool RequestScheduler::ExecuteTasks(bool onlyOne)
{
    RequestScheduler* const outerScheduler = t_executingScheduler;
    t_executingScheduler = this;
    bool finishedAny = false;
    for (int priority = 0; priority < REQUEST_PRIORITY_COUNT; ++priority)
    {
        TaskList* list = pendingTasks[priority];
        SchedulerTask* task = nullptr;
        {
            // Taking the task and marking it as executing is one step for
            // CancelGroup.
            ScopedInterruptLock guard;
            task = list->PopFront();
            if (task)
                BeginStep(task, priority);
        }
        if (!task)
            continue;
        MarkActivity();

        const bool done = task->Execute();
        if (done)
        {
            // The step is over before the result goes out: its delivery may
            // wait for the global lock, which a cancelling main thread holds.
            EndStep();
            FinishTask(task);
            delete task;
            pushedPriority.store(-1);
            pushedGroupId.store(0);
            finishedAny = true;
            if (onlyOne)
                break;
            continue;
        }
        // Not done: back to the front of its list, ahead of what queued behind
        // it; the lower lists get their turn meanwhile. A task whose group was
        // cancelled while it ran is not retried.
        SchedulerTask* cancelled = nullptr;
        {
            ScopedInterruptLock guard;
            if (runningSteps.back().cancelled)
                cancelled = task;
            else
                list->PushFront(task);
            pushedPriority.store(-1);
            pushedGroupId.store(0);
        }
        // A cancel waiting for this step waits for the task's deletion too.
        delete cancelled;
        EndStep();
    }
    t_executingScheduler = outerScheduler;
    return finishedAny;
}

// Called under the interrupt lock.
void RequestScheduler::BeginStep(SchedulerTask* task, int priority)
{
    if (runningSteps.size() >= MAX_NESTED_STEPS)
        FatalError("RequestScheduler: steps nested more than %u deep\n", static_cast<unsigned>(MAX_NESTED_STEPS));
    RunningStep step;
    step.id = ++lastStepId;
    step.groupId = task->groupId;
    step.cancelable = task->IsCancelable();
    step.cancelWaits = task->CancelWaitsForStep();
    runningSteps.push_back(step);
    pushedPriority.store(priority);
    pushedGroupId.store(task->groupId);
}

void RequestScheduler::EndStep()
{
    ScopedInterruptLock guard;
    runningSteps.pop_back();
}

bool RequestScheduler::IsStepRunning(uint64_t id) const
{
    ScopedInterruptLock guard;
    for (const RunningStep& step : runningSteps)
        if (step.id == id)
            return true;
    return false;
}

void RequestScheduler::FillResult(RequestResult& result, SchedulerTask* task)
{
    result.state = task->resultState;
    result.groupId = task->groupId;
    result.requestId = task->requestId;
    if (!task->isLoadFileTask)
        return;
    LoadFileTask* load = static_cast<LoadFileTask*>(task);
    // Failed loads hand no buffer on: the task gives it back when deleted.
    if (load->movable || result.state != REQUEST_STATE_SUCCESS)
        return;
    result.internal = load->TakeDestination();
    if (result.internal)
    {
        result.memory = result.internal->Lock();
        result.memoryLength = load->fileSize;
    }
}

void RequestScheduler::FinishTask(SchedulerTask* task)
{
    if (!task->IsFinalRequestTask())
        return;
    if (task->callbackInThread)
    {
        RequestResult result;
        result.tempFilename = task->filename.c_str();
        FillResult(result, task);
        InvokeCallback(result);
        return;
    }
    RequestResult* result = new RequestResult;
    result->filename = task->filename;
    FillResult(*result, task);
    ScopedInterruptLock guard;
    finishedRequests.push_back(result);
}

void RequestScheduler::InvokeCallback(RequestResult& result)
{
    if (delegate.IsBound())
        delegate.Call(result);
    // Whatever the state, the buffer is released: a buffer left locked would
    // stall every later load that needs it.
    if (result.internal)
    {
        result.internal->Unlock();
        ReleaseBuffer(result.internal);
        result.internal = nullptr;
        result.memory = nullptr;
    }
    signal->Notify();
}

void RequestScheduler::ReleaseBuffer(MemoryBuffer* buffer)
{
    if (!buffer || buffer == memBuffers[0] || buffer == memBuffers[1])
        return;
    bool found = false;
    {
        ScopedLock<CriticalSection> guard(*lock);
        auto it = std::find(tempBuffers.begin(), tempBuffers.end(), buffer);
        if (it != tempBuffers.end())
        {
            tempBuffers.erase(it);
            found = true;
        }
    }
    if (found)
        delete buffer;
}

// ---- Requests and tasks --------------------------------------------------------------------

unsigned RequestScheduler::AddRequest(const char* filename, RequestPriority priority, bool callbackInThread,
                                      MovableMemory* movable)
{
    ScopedLock<CriticalSection> guard(*lock);
    MarkActivity();
    Request request;
    request.filename = filename;
    request.movable = movable;
    request.callbackInThread = callbackInThread;
    return CreateTasksForRequest(request, priority);
}

unsigned RequestScheduler::CreateTasksForRequest(const Request& request, RequestPriority priority)
{
    FilePool* pool = FindFilePool(request.filename.c_str());
    MemoryBuffer* buffer = nullptr;
    if (!request.movable)
    {
        const unsigned size = pool ? pool->GetFileSize(request.filename.c_str(), true) : 0;
        BeginAllocGroup(ALLOCGROUP_STREAMING);
        if (size > bufferSize)
        {
            buffer = new MemoryBuffer(size);
            tempBuffers.push_back(buffer);
        }
        else
        {
            for (MemoryBuffer*& permanent : memBuffers)
                if (!permanent)
                    permanent = new MemoryBuffer(bufferSize);
            buffer = memBuffers[currentWriteBuffer];
            currentWriteBuffer ^= 1u;
        }
        EndAllocGroup();
    }
    LoadFileTask* task =
        new LoadFileTask(pool, buffer, this, true, request.filename.c_str(), request.movable);
    task->callbackInThread = request.callbackInThread;
    const unsigned groupId = GetNewGroupId();
    task->groupId = groupId;
    task->requestId = groupId;
    AddTask(task, priority);
    return groupId;
}

void RequestScheduler::AddTask(SchedulerTask* task, RequestPriority priority)
{
    if (!task)
        return;
    MarkActivity();
    task->scheduler = this;
    const int running = pushedPriority.load();
    const unsigned runningGroup = pushedGroupId.load();
    if (t_executingScheduler == this && running >= 0 && runningGroup != 0)
    {
        task->groupId = runningGroup;
        pendingTasks[running]->PushFront(task);
    }
    else
    {
        if (priority < REQUEST_PRIORITY_HIGH || priority >= REQUEST_PRIORITY_COUNT)
            priority = REQUEST_PRIORITY_NORMAL;
        pendingTasks[priority]->PushBack(task);
    }
    signal->Notify();
}

int RequestScheduler::CancelGroup(unsigned groupId)
{
    std::vector<SchedulerTask*> tasks;
    // The steps of the group running now (on the loader thread, or on a
    // flushing one), taken in the same instant as the queued tasks: a step
    // begun after this is not of the group any more.
    uint64_t waitFor[MAX_NESTED_STEPS];
    size_t waitCount = 0;
    {
        ScopedInterruptLock guard;
        for (TaskList* list : pendingTasks)
            list->TakeTasks(groupId, tasks);
        for (RunningStep& step : runningSteps)
        {
            if (groupId == 0 || step.groupId != groupId)
                continue;
            if (step.cancelable)
                step.cancelled = true;
            // A step that cannot be cancelled runs to its end and uses none of
            // the group's memory; it may be waiting for the global lock this
            // caller holds (a reference drop), so waiting for it could wait
            // forever.
            if (step.cancelable && step.cancelWaits)
                waitFor[waitCount++] = step.id;
        }
    }
    for (SchedulerTask* task : tasks)
        delete task;
    // The caller frees the group's memory once this returns: a step of the
    // group running on another thread (and the deletion of its task, if the
    // step did not finish it) must be over by then. (A cancel from inside a
    // step, on the executing thread, has nothing to wait for.)
    if (t_executingScheduler != this)
        for (size_t i = 0; i < waitCount; ++i)
            while (IsStepRunning(waitFor[i]))
                Thread::Sleep(0.0f);
    return static_cast<int>(tasks.size());
}

unsigned RequestScheduler::GetNewGroupId()
{
    // 0 never names a group: after 0x7FFFFFFF the ids start again at 1.
    unsigned current = newGroupId.load();
    unsigned next;
    do
    {
        next = current >= 0x7FFFFFFFu ? 1u : current + 1u;
    } while (!newGroupId.compare_exchange_weak(current, next));
    return next;
}

// ---- Results -------------------------------------------------------------------------------

bool RequestScheduler::CallbackForNextFinishedRequest()
{
    RequestResult* result = nullptr;
    {
        ScopedInterruptLock guard;
        if (!finishedRequests.empty())
        {
            result = finishedRequests.front();
            finishedRequests.erase(finishedRequests.begin());
        }
    }
    if (!result)
        return false;
    InvokeCallback(*result);
    delete result;
    return true;
}

// ---- Flush and state -----------------------------------------------------------------------

void RequestScheduler::StopThread()
{
    signal->SetStop(true);
    thread->Join();
}

void RequestScheduler::RunQueuedTasks()
{
    while (IsTaskQueued())
    {
        if (ExecuteTasks(false))
            continue;
        // Every queued task waits. A load waiting for a buffer that an
        // undelivered result holds would wait for ever: deliver the oldest
        // result to free its buffer.
        if (CallbackForNextFinishedRequest())
            continue;
        Error("RequestScheduler: %d queued tasks cannot finish; they are dropped\n", GetQueuedTaskCount());
        for (TaskList* list : pendingTasks)
            list->DestroyAndClear();
        break;
    }
}

void RequestScheduler::Flush()
{
    if (t_loaderThreadOf == this)
    {
        // Asked from a task on the loader thread itself: it cannot stop and
        // wait for itself, so it runs the queue here, around the task.
        const int outerPriority = pushedPriority.load();
        const unsigned outerGroup = pushedGroupId.load();
        RunQueuedTasks();
        pushedPriority.store(outerPriority);
        pushedGroupId.store(outerGroup);
        return;
    }
    StopThread();
    RunQueuedTasks();
    TaskList::ClearMemPool();
    signal->SetStop(false);
    if (isRunning)
        thread->Restart();
}

bool RequestScheduler::IsTaskQueued() const
{
    for (TaskList* list : pendingTasks)
        if (!list->IsEmpty())
            return true;
    return false;
}

bool RequestScheduler::IsBusy() const
{
    {
        // A retried task leaves its list and goes back in one step.
        ScopedInterruptLock guard;
        if (IsTaskQueued() || pushedPriority.load() >= 0)
            return true;
    }
    return PerformanceTimer::GetTicks() - lastActivityTime.load(std::memory_order_relaxed) <=
           busyTimeThreshold;
}

void RequestScheduler::Wake()
{
    // An idle loader holds no task out of its lists, and a task queued later
    // wakes it itself: with none queued, waking it would only cost the frame
    // two thread switches a window.
    if (signal->IsIdle())
    {
        ScopedInterruptLock guard;
        if (!IsTaskQueued())
            return;
    }
    signal->Notify();
}

FilePool* RequestScheduler::FindFilePool(const char*)
{
    return filePools.empty() ? nullptr : filePools.front();
}

unsigned RequestScheduler::GetFileSize(const char* filename, bool uncompressed)
{
    for (FilePool* pool : filePools)
        if (pool->ContainsFile(filename))
            return pool->GetFileSize(filename, uncompressed);
    return 0;
}

void RequestScheduler::AddFilePool(FilePool* pool, bool asFirst)
{
    if (!pool)
        return;
    ScopedLock<CriticalSection> guard(*lock);
    if (asFirst)
        filePools.insert(filePools.begin(), pool);
    else
        filePools.push_back(pool);
}

int RequestScheduler::GetQueuedResultCount() const
{
    ScopedInterruptLock guard;
    return static_cast<int>(finishedRequests.size());
}

int RequestScheduler::GetTempBufferCount() const
{
    ScopedLock<CriticalSection> guard(*lock);
    return static_cast<int>(tempBuffers.size());
}

int RequestScheduler::GetQueuedTaskCount() const
{
    int count = 0;
    for (TaskList* list : pendingTasks)
        count += list->GetCount();
    return count;
}

bool RequestScheduler::IsLoaderThread() const
{
    return t_loaderThreadOf == this;
}
