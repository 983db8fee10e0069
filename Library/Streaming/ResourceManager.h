#pragma once
// Starts the background loads of resources, places the data of movable
// resources in its defragmenting resource heaps, owns the loader's request
// scheduler and, once per frame on the main thread, spends a computed slice
// of time on streaming: a safe-state window for the loader thread, the
// delivery of finished loads, and defragmentation steps.
//
// While a load is pending the manager holds one reference of its resource,
// recorded in groupIdToResource; it is dropped exactly once: after delivery
// by a ResourceReferenceTask on the loader thread, or by CancelGroup, Flush
// or Exit (during a delivery, at its end). Only a load whose reference the
// manager still holds is delivered.

#include "Library/Base/Singleton.h"
#include "Library/Events/Delegate.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Streaming/SchedulerTask.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/PerformanceTimer.h"

#include <map>
#include <string>
#include <vector>

class DefragHeap;
class MovableMemory;
class RequestScheduler;
class Resource;

class ResourceManager : public Singleton<ResourceManager>
{
public:
    struct ResourceHeap
    {
        unsigned size = 0;
        HeapHint hint = HEAPHINT_MEM2;
        bool defragment = true;
        int id = 0;
        DefragHeap* heap = nullptr; // created by Init
    };

    // What the frame budget reads besides the time (host: gathered so that it
    // can be computed and checked on its own).
    struct BudgetInputs
    {
        float frameTime = 0.0f; // the frame's own work, seconds
        float maxResourceInitTime = 0.0f;
        int maxFps = 0;
        bool is60HzMode = false;
        bool cutscene = false; // a cutscene is requested or playing
    };

    static constexpr const char* OUT_OF_MEMORY_TEXT = "ResourceManager: Out of resource heap memory";
    static constexpr float MAX_BUDGET = 0.0333333351f;
    static constexpr int MAX_ALLOC_FAILED_CALLS = 10;

    ResourceManager();
    ~ResourceManager() override;

    void Init(const std::vector<ResourceHeap>& heaps, float maxResourceInitTime);
    // Ends every load, lets go of every resource (see Flush), deletes the
    // scheduler and the heaps; blocks still placed in them are freed first,
    // so that their owners (held by others) hear of it (OnMemoryFreed).
    void Exit();

    // Starts the load of the resource's data; returns the request's group id,
    // 0 when the load could not start (the resource is then in
    // RESOURCE_STATE_LOADING_ERROR, also before Init, or, when the
    // allocation-failed callback released every resource, the caller's
    // pointer is null).
    unsigned LoadResourceData(Resource*& resource, const char* path, RequestPriority priority, HeapHint hint,
                              int heapId);
    void CancelGroup(unsigned groupId);
    bool AllocHeapMemory(MovableMemory* block, HeapHint hint, int heapId);
    // A resource being destroyed leaves the map.
    void FreeResource(Resource* resource);
    // Drops the manager's reference of the resource if it still holds one.
    void RemoveReference(Resource* resource);
    // Drops the manager's reference for the load of that group, if it still
    // holds it.
    void RemoveReference(Resource* resource, unsigned groupId);

    void Update();
    void DoWork(float seconds);
    void AddTask(SchedulerTask* task);
    DefragHeap* GetHeap(int id) const;
    // Runs every queued loader task to its end; with releaseAll lets go of
    // every resource: the manager's reference of loads not yet delivered is
    // dropped, and resources that others still hold leave the map unmarked
    // (reported), so that their later destruction does not touch the manager.
    void Flush(bool releaseAll);
    void SetAllocFailedCallback(const Delegate<bool, void>& callback);
    void SchedulerCallback(const RequestResult& result);

    // The loader's share of a frame (seconds), from what Update reads.
    static float ComputeBudget(const BudgetInputs& inputs);

    // Host additions for tools and tests.
    bool IsInit() const { return isInit; }
    RequestScheduler* GetScheduler() const { return scheduler; }
    size_t GetLoadedCount();
    size_t GetPendingCount();
    float GetTimeForWork() const { return timeForWork; }
    float GetTimeForDefrag() const { return timeForDefrag; }
    int GetDefragStepsLastFrame() const { return defragStepsLastFrame; }

private:
    // Lets the loader thread finish the task it may be waiting in for the
    // global lock, when the main thread holds it, around a flush.
    void FlushScheduler();
    void ReleaseAll();
    // Finds room for a movable resource as its memOverflowAction says.
    bool PlaceBlock(Resource* resource, MovableMemory* block, HeapHint hint, int heapId);
    // The console stops on its fatal screen (white on blue).
    static void StopOutOfMemory();

    RequestScheduler* scheduler = nullptr;
    std::map<std::string, Resource*> loadedResources;
    std::map<unsigned, Resource*> groupIdToResource;
    // Groups whose resource is being called back (outside the lock), and
    // whether the manager's reference was let go meanwhile.
    std::map<unsigned, bool> deliveringGroups;
    float maxResourceInitTime = 0.0f;
    std::vector<ResourceHeap> heaps;
    bool isInit = false;
    float timeSinceLastDefragment = 0.0f;
    float defragInterval = 0.1f;
    CriticalSection lock;
    PerformanceTimer deltaTimeTimer;
    PerformanceTimer workTimer;
    float timeForWork = 0.0f;
    float timeInThread = 0.0f;
    float timeForCallbacks = 0.0f;
    float timeForDefrag = 0.0f;
    float timeInThreadLast = 0.0f;
    Delegate<bool, void>* allocFailedCallback = nullptr;
    int defragStepsLastFrame = 0;
    Resource* placingResource = nullptr; // see LoadResourceData
};

// Drops the manager's reference of a delivered resource on the loader
// thread, inside the global lock (the resource may be deleted there).
class ResourceReferenceTask : public SchedulerTask
{
public:
    ResourceReferenceTask(Resource* resource, unsigned requestGroup)
        : SchedulerTask(nullptr, false, ""), resource(resource), requestGroup(requestGroup)
    {
    }
    bool Execute() override;
    bool IsCancelable() override { return false; }

    Resource* resource;
    // Host addition: the load whose reference it drops.
    unsigned requestGroup;
};
