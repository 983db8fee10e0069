#pragma once
// The loader thread and its three lists of pending tasks, one per priority.
// The thread repeatedly runs one step of the first task of the most urgent
// list that has one; a finished file load leaves a result that the main
// thread delivers through CallbackForNextFinishedRequest (or, when the
// request asked for it, is delivered on the loader thread at once).
//
// Host: the console's loader ran whenever higher-priority threads waited and
// never slept. Here it waits on a condition while no task can make progress,
// and wakes when work is queued, a result is delivered (freeing its buffer),
// or Wake is called (the resource manager does so when it opens the safe
// state each frame).

#include "Library/Events/Delegate.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Util/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CriticalSection;
class FilePool;
class MemoryBuffer;
class MovableMemory;
class SchedulerTask;
class TaskList;
class Thread;

class RequestScheduler
{
public:
    // An incoming load request.
    struct Request
    {
        String filename;
        MovableMemory* movable = nullptr;
        bool callbackInThread = false;
    };

    using Callback = Delegate<void, const RequestResult&>;

    // 0.5 s in OS timer ticks: IsBusy clears this long after the last activity.
    static const int64_t busyTimeThreshold;
    static constexpr unsigned DEFAULT_BUFFER_SIZE = 0x100000;

    // The thread is created suspended; Start runs it.
    explicit RequestScheduler(const Callback& callback);
    // Flushes, then deletes the thread, the pools, the buffers, the lists and
    // any results not delivered.
    ~RequestScheduler();
    RequestScheduler(const RequestScheduler&) = delete;
    RequestScheduler& operator=(const RequestScheduler&) = delete;

    void Start();
    // Queues the load of a file; returns the new request's group id.
    unsigned AddRequest(const char* filename, RequestPriority priority, bool callbackInThread,
                        MovableMemory* movable);
    // Queues a task (the scheduler owns it from here on). From inside a
    // running task that has a group, the new task joins that group and runs
    // next.
    void AddTask(SchedulerTask* task, RequestPriority priority);
    // Removes and deletes the queued tasks of the group; returns how many.
    // The task executing at that moment finishes, but is not retried.
    int CancelGroup(unsigned groupId);
    // Main thread: delivers the oldest queued result; false if there was none.
    bool CallbackForNextFinishedRequest();
    // Runs every queued task to its end on the calling thread (the loader
    // thread is stopped meanwhile and started again afterwards; called from a
    // task on the loader thread, the queue is run there). A load that waits
    // for a buffer held by an undelivered result gets it delivered.
    void Flush();

    bool IsBusy() const;
    bool IsTaskQueued() const;
    unsigned GetNewGroupId();
    FilePool* FindFilePool(const char* filename);
    // From the first pool that has the file; 0 if none.
    unsigned GetFileSize(const char* filename, bool uncompressed);
    void AddLog(const char*) {}

    // ---- Host additions ----
    // Lets the loader thread look at its tasks again (a task may be able to go
    // on because something outside the scheduler changed).
    void Wake();
    // Takes ownership of a pool; the first pool is the one used.
    void AddFilePool(FilePool* pool, bool asFirst);
    // Gives a scheduler buffer back that no result holds (a load that failed
    // or was cancelled): a one-off buffer is deleted, a permanent one kept.
    void ReleaseBuffer(MemoryBuffer* buffer);
    unsigned GetBufferSize() const { return bufferSize; }
    void SetBufferSize(unsigned size) { bufferSize = size; }
    int GetQueuedResultCount() const;
    int GetTempBufferCount() const;
    int GetQueuedTaskCount() const;
    // Whether the calling thread is this scheduler's loader thread.
    bool IsLoaderThread() const;
    bool IsTaskExecuting() const { return pushedPriority.load() >= 0; }
    // The next group id given out is the one after this.
    void SetLastGroupId(unsigned groupId) { newGroupId.store(groupId); }

private:
    struct WakeSignal;

    void Execute(); // the loader thread's body
    // One round over the lists; returns whether a task finished.
    bool ExecuteTasks(bool onlyOne);
    void FinishTask(SchedulerTask* task);
    void FillResult(RequestResult& result, SchedulerTask* task);
    void InvokeCallback(RequestResult& result);
    // A step of the task begins (under the interrupt lock) and ends.
    void BeginStep(SchedulerTask* task, int priority);
    void EndStep();
    bool IsStepRunning(uint64_t id) const;
    unsigned CreateTasksForRequest(const Request& request, RequestPriority priority);
    void MarkActivity();
    void StopThread();
    // Runs tasks on the calling thread until none is queued.
    void RunQueuedTasks();

    Callback delegate;
    bool isRunning = false;
    Thread* thread = nullptr;
    CriticalSection* lock = nullptr;
    unsigned bufferSize = DEFAULT_BUFFER_SIZE;
    MemoryBuffer* memBuffers[2] = {nullptr, nullptr};
    std::vector<MemoryBuffer*> tempBuffers;
    unsigned currentWriteBuffer = 0;
    std::vector<FilePool*> filePools;
    TaskList* pendingTasks[REQUEST_PRIORITY_COUNT] = {nullptr, nullptr, nullptr};
    std::vector<RequestResult*> finishedRequests;
    std::vector<String> messages;
    // Busy: a task is queued or executing, or the last activity is less than
    // busyTimeThreshold ago (computed when asked, so that a waiting loader
    // thread need not wake up to clear it).
    std::atomic<int64_t> lastActivityTime;
    std::atomic<int> pushedPriority{-1};
    std::atomic<unsigned> pushedGroupId{0};
    // The steps running now, innermost last (a flush from inside a task runs
    // steps within it). Under the interrupt lock; room is reserved up front,
    // as nothing may allocate inside it.
    struct RunningStep
    {
        uint64_t id = 0;
        unsigned groupId = 0;
        bool cancelable = false;
        // What it reads (a caller's movable block) must outlive the step: a
        // cancel from another thread waits for its end.
        bool cancelWaits = false;
        // Set by CancelGroup: the task is not retried.
        bool cancelled = false;
    };
    static constexpr size_t MAX_NESTED_STEPS = 16;
    std::vector<RunningStep> runningSteps;
    uint64_t lastStepId = 0;
    std::atomic<unsigned> newGroupId{0};
    std::unique_ptr<WakeSignal> signal;
};
