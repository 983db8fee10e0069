#include "Library/Streaming/ResourceManager.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/Resource.h"
#include "Library/Streaming/StreamingProgressbar.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cstddef>

namespace
{

constexpr float FLOAT_EPSILON = 1.1920929e-07f;
// Defragmentation steps in one frame at most: the deadline ends them on the
// console, but a virtual clock does not move while they run.
constexpr int MAX_DEFRAG_STEPS_PER_FRAME = 1024;

// Blocks still placed when their heap goes belong to resources others hold:
// each owner is told its memory is gone, so that nothing keeps pointing
// into it. The entries tile the buffer, so a walk by their lengths finds
// every block.
void FreePlacedBlocks(DefragHeap& heap)
{
    std::vector<MovableMemory*> owners;
    {
        ScopedLock<CriticalSection> guard(heap.GetLock());
        unsigned char* at = heap.GetBuffer();
        unsigned char* const end = at + heap.GetSize();
        while (at != nullptr && end - at >= static_cast<std::ptrdiff_t>(DefragHeap::HEADER_SIZE))
        {
            const DefragHeap::MemoryEntry* entry = reinterpret_cast<const DefragHeap::MemoryEntry*>(at);
            if (entry->length < DefragHeap::HEADER_SIZE || entry->length > static_cast<size_t>(end - at))
                break;
            if (entry->movableMemory != nullptr)
                owners.push_back(entry->movableMemory);
            at += entry->length;
        }
    }
    for (MovableMemory* owner : owners)
        heap.Free(owner);
}

} // namespace

ResourceManager::ResourceManager()
{
    deltaTimeTimer.Start();
    workTimer.Start();
}

ResourceManager::~ResourceManager()
{
    delete allocFailedCallback;
}

// ---- Lifetime -----------------------------------------------------------------------------

void ResourceManager::Init(const std::vector<ResourceHeap>& heapList, float initTime)
{
    if (isInit)
    {
        Error("ResourceManager: Init called twice\n");
        return;
    }
    // From here on the main thread holds the global lock outside its windows.
    GlobalSyncPoint::SetSafeState(0.001f);
    maxResourceInitTime = initTime;
    scheduler = new RequestScheduler(RequestScheduler::Callback(this, &ResourceManager::SchedulerCallback));
    scheduler->Start();
    heaps = heapList;
    for (ResourceHeap& heap : heaps)
        heap.heap = new DefragHeap(heap.size, heap.hint);
    timeSinceLastDefragment = 0.0f;
    deltaTimeTimer.Start();
    isInit = true;
}

void ResourceManager::Exit()
{
    if (!isInit)
        return;
    FlushScheduler();
    ReleaseAll();
    {
        // Deleting the scheduler stops its thread like a flush does.
        const bool opened = IsMainThread() && GlobalSyncPoint::IsInGlobalLock();
        if (opened)
            GlobalSyncPoint::GetGlobalLock().Unlock();
        delete scheduler;
        if (opened)
            GlobalSyncPoint::GetGlobalLock().Lock();
    }
    scheduler = nullptr;
    {
        ScopedLock<CriticalSection> guard(lock);
        loadedResources.clear();
        groupIdToResource.clear();
    }
    for (ResourceHeap& heap : heaps)
    {
        FreePlacedBlocks(*heap.heap);
        delete heap.heap;
        heap.heap = nullptr;
    }
    heaps.clear();
    isInit = false;
}

void ResourceManager::FlushScheduler()
{
    // Stopping the loader thread waits for its current task, which may itself
    // wait for the global lock (a reference or sector task): the main thread
    // lets it go meanwhile.
    const bool opened = IsMainThread() && GlobalSyncPoint::IsInGlobalLock();
    if (opened)
        GlobalSyncPoint::GetGlobalLock().Unlock();
    scheduler->Flush();
    if (opened)
        GlobalSyncPoint::GetGlobalLock().Lock();
}

void ResourceManager::Flush(bool releaseAll)
{
    if (!isInit)
        return;
    FlushScheduler();
    StreamingProgressbar::Instance().Reset();
    if (releaseAll)
        ReleaseAll();
}

void ResourceManager::ReleaseAll()
{
    ScopedLock<CriticalSection> guard(lock);
    // The manager's own references: a resource whose block is being placed,
    // loads not yet delivered (or delivered but not yet released by their
    // reference task).
    if (Resource* placing = placingResource)
    {
        placingResource = nullptr;
        placing->RemoveReference();
    }
    while (!groupIdToResource.empty())
    {
        auto it = groupIdToResource.begin();
        RemoveReference(it->second, it->first);
    }
    // Whatever is left is held by others: it leaves the map, unmarked, so that
    // its destruction later does not come back to the manager.
    std::vector<std::pair<std::string, Resource*>> held(loadedResources.begin(), loadedResources.end());
    loadedResources.clear();
    for (auto& entry : held)
    {
        entry.second->SetLoadedByResourceSystem(false);
        Warning("ResourceManager: '%s' is still held (%d references) and leaves the resource system\n",
                entry.first.c_str(), entry.second->GetReferenceCount());
    }
}

void ResourceManager::SetAllocFailedCallback(const Delegate<bool, void>& callback)
{
    ScopedLock<CriticalSection> guard(lock);
    delete allocFailedCallback;
    allocFailedCallback = new Delegate<bool, void>(callback);
}

// ---- Loads --------------------------------------------------------------------------------

unsigned ResourceManager::LoadResourceData(Resource*& resource, const char* path, RequestPriority priority,
                                           HeapHint hint, int heapId)
{
    if (!resource)
        return 0;
    if (!isInit || !path)
    {
        // Nothing would ever deliver it: the resource fails now, not never.
        Error("ResourceManager: cannot load '%s': %s\n", path ? path : "(no path)",
              isInit ? "no path" : "not initialised");
        resource->SetState(RESOURCE_STATE_LOADING_ERROR);
        resource->OnLoadFailed(LOADING_ERROR_UNKNOWN);
        return 0;
    }
    ScopedLock<CriticalSection> guard(lock);
    loadedResources[path] = resource;
    resource->SetLoadedByResourceSystem(true);
    resource->SetState(RESOURCE_STATE_LOAD_PENDING);
    resource->lastError = LOADING_ERROR_UNKNOWN;
    resource->SetFilename(path);
    resource->AddReference();

    MovableMemory* block = dynamic_cast<MovableMemory*>(resource);
    if (block && block->GetLength() == 0)
        block = nullptr;
    if (block)
    {
        // The reference just added is the manager's while the block is placed:
        // a flush from the allocation-failed callback lets go of it.
        Resource* const outerPlacing = placingResource;
        placingResource = resource;
        const bool placed = PlaceBlock(resource, block, hint, heapId);
        const bool released = placingResource == nullptr;
        placingResource = outerPlacing;
        if (released || loadedResources.empty())
        {
            // The callback released everything, this resource included.
            resource = nullptr;
            return 0;
        }
        if (!placed)
        {
            if (resource->memOverflowAction & Resource::MEM_OVERFLOW_FATAL)
                StopOutOfMemory();
            // Reached without the fatal bit, or when the fatal screen returns
            // (a test's hook).
            resource->SetState(RESOURCE_STATE_LOADING_ERROR);
            resource->OnLoadFailed(LOADING_ERROR_MEM_OVERFLOW);
            resource->SetLoadedByResourceSystem(false);
            for (auto it = loadedResources.begin(); it != loadedResources.end();)
                it = it->second == resource ? loadedResources.erase(it) : std::next(it);
            resource->RemoveReference();
            return 0;
        }
    }

    const unsigned groupId = scheduler->AddRequest(path, priority, resource->allowsCallbackinThread, block);
    groupIdToResource[groupId] = resource;
    return groupId;
}

bool ResourceManager::PlaceBlock(Resource* resource, MovableMemory* block, HeapHint hint, int heapId)
{
    const int action = resource->memOverflowAction;
    int callbackCalls = 0;
    bool placed = AllocHeapMemory(block, hint, heapId);
    while (!placed)
    {
        if (action & Resource::MEM_OVERFLOW_TRY_ALL_HEAPS)
        {
            placed = AllocHeapMemory(block, hint, -1);
            if (placed)
                break;
        }
        if (!(action & Resource::MEM_OVERFLOW_CALLBACK) || !allocFailedCallback ||
            callbackCalls >= MAX_ALLOC_FAILED_CALLS)
            break;
        ++callbackCalls;
        // The game's callback frees memory, which may flush the loader: the
        // loader thread may be waiting for this lock meanwhile.
        lock.Unlock();
        const bool retry = allocFailedCallback->Call();
        lock.Lock();
        if (!retry || !placingResource || loadedResources.empty())
            break;
        placed = AllocHeapMemory(block, hint, heapId);
    }
    return placed;
}

bool ResourceManager::AllocHeapMemory(MovableMemory* block, HeapHint hint, int heapId)
{
    if (!block || heaps.empty())
        return false;
    if (heaps.size() == 1)
        return heaps[0].heap->Alloc(block);
    for (ResourceHeap& heap : heaps)
    {
        if (heap.hint != hint || (heapId != -1 && heap.id != heapId))
            continue;
        if (heap.heap->GetFreeMemory() < block->GetLength())
            continue;
        if (heap.heap->Alloc(block))
            return true;
    }
    return false;
}

void ResourceManager::CancelGroup(unsigned groupId)
{
    if (!isInit)
        return;
    scheduler->CancelGroup(groupId);
    ScopedLock<CriticalSection> guard(lock);
    auto it = groupIdToResource.find(groupId);
    if (it != groupIdToResource.end())
        RemoveReference(it->second, groupId);
}

void ResourceManager::FreeResource(Resource* resource)
{
    // Any thread may destroy a resource: the map is changed under the lock.
    ScopedLock<CriticalSection> guard(lock);
    if (resource->GetReferenceCount() != 0)
        return;
    for (auto it = loadedResources.begin(); it != loadedResources.end();)
        it = it->second == resource ? loadedResources.erase(it) : std::next(it);
    for (auto it = groupIdToResource.begin(); it != groupIdToResource.end();)
        it = it->second == resource ? groupIdToResource.erase(it) : std::next(it);
}

void ResourceManager::RemoveReference(Resource* resource)
{
    ScopedLock<CriticalSection> guard(lock);
    for (auto& entry : groupIdToResource)
        if (entry.second == resource)
        {
            RemoveReference(resource, entry.first);
            return;
        }
}

void ResourceManager::RemoveReference(Resource* resource, unsigned groupId)
{
    ScopedLock<CriticalSection> guard(lock);
    auto it = groupIdToResource.find(groupId);
    // Only a reference the manager still holds is dropped: after CancelGroup,
    // Flush or Exit it is gone already, and the resource may be too.
    if (it == groupIdToResource.end() || it->second != resource)
        return;
    groupIdToResource.erase(it);
    auto delivering = deliveringGroups.find(groupId);
    if (delivering != deliveringGroups.end())
    {
        delivering->second = true; // dropped when the delivery ends
        return;
    }
    resource->RemoveReference(); // may delete it (FreeResource takes the lock again)
}

void ResourceManager::AddTask(SchedulerTask* task)
{
    if (!isInit)
    {
        delete task;
        return;
    }
    scheduler->AddTask(task, REQUEST_PRIORITY_HIGH);
}

DefragHeap* ResourceManager::GetHeap(int id) const
{
    for (const ResourceHeap& heap : heaps)
        if (heap.id == id)
            return heap.heap;
    return nullptr;
}

void ResourceManager::SchedulerCallback(const RequestResult& result)
{
    // The resource is called outside the lock: it may take the global safe
    // state, which the main thread holds while it asks for loads under this
    // lock. The manager's reference keeps it alive meanwhile; a release of
    // that reference during the call waits for the call's end.
    Resource* resource = nullptr;
    unsigned group = 0;
    {
        ScopedLock<CriticalSection> guard(lock);
        // Only the resource of this very request: a load cancelled while its
        // step ran still finishes, and a newer resource of the same file may
        // be waiting for its own data by then. (A request made from a running
        // loader task joined that task's group: the manager's reference is
        // recorded under the id the request was given.)
        auto held = groupIdToResource.find(result.requestId != 0 ? result.requestId : result.groupId);
        if (held == groupIdToResource.end())
            return; // cancelled or released meanwhile
        resource = held->second;
        group = held->first;
        deliveringGroups[group] = false;
    }
    MovableMemory* block = dynamic_cast<MovableMemory*>(resource);
    unsigned char* data =
        block && block->GetLength() > 0 ? nullptr : static_cast<unsigned char*>(result.memory);
    switch (result.state)
    {
    case REQUEST_STATE_SUCCESS:
        resource->OnDataLoaded(data, result.memoryLength);
        // A resource that could not use its data has said so: it keeps the error.
        if (resource->GetState() != RESOURCE_STATE_LOADING_ERROR)
            resource->SetState(RESOURCE_STATE_READY);
        break;
    case REQUEST_STATE_DISK_READ_ERROR:
        resource->SetState(RESOURCE_STATE_LOADING_ERROR);
        resource->OnLoadFailed(LOADING_ERROR_DISK_READ_ERROR);
        break;
    default:
        resource->SetState(RESOURCE_STATE_LOADING_ERROR);
        resource->OnLoadFailed(LOADING_ERROR_UNKNOWN);
        Error("Unknown request state for file: '%s'\n", result.GetFilename());
        break;
    }
    bool released = false;
    {
        ScopedLock<CriticalSection> guard(lock);
        auto it = deliveringGroups.find(group);
        released = it->second;
        deliveringGroups.erase(it);
    }
    if (released)
    {
        // Let go during the call: the reference goes now, in the global lock.
        GlobalSyncPoint::AcquireSafeState();
        resource->RemoveReference();
        GlobalSyncPoint::ReleaseSafeState();
        return;
    }
    // The manager's reference goes later, on the loader thread in the global lock.
    scheduler->AddTask(new ResourceReferenceTask(resource, group), REQUEST_PRIORITY_HIGH);
}

bool ResourceReferenceTask::Execute()
{
    GlobalSyncPoint::AcquireSafeState();
    ResourceManager::Instance().RemoveReference(resource, requestGroup);
    GlobalSyncPoint::ReleaseSafeState();
    return true;
}

size_t ResourceManager::GetLoadedCount()
{
    ScopedLock<CriticalSection> guard(lock);
    return loadedResources.size();
}

size_t ResourceManager::GetPendingCount()
{
    ScopedLock<CriticalSection> guard(lock);
    return groupIdToResource.size();
}

// ---- The frame budget ---------------------------------------------------------------------

float ResourceManager::ComputeBudget(const BudgetInputs& in)
{
    float t = 0.001f + in.maxResourceInitTime;
    if (in.maxFps > 0)
    {
        // What would be left of a 30 (60 Hz) or 25 (50 Hz) frames-per-second frame.
        const float period = in.is60HzMode ? 1.0f / 30.0f : 1.0f / 25.0f;
        const float rest = period - in.frameTime - 0.0005f;
        t = std::max(t, rest);
    }
    if (in.cutscene)
        t = 0.0f;
    return std::min(t, MAX_BUDGET);
}

void ResourceManager::Update()
{
    if (!isInit)
        return;
    BudgetInputs in;
    in.frameTime = deltaTimeTimer.GetElapsedSeconds();
    in.maxResourceInitTime = maxResourceInitTime;
    in.maxFps = CommonSettings::Instance().maxFps;
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    in.is60HzMode = device && device->is60HzMode;
    in.cutscene = GameQueries::Get().IsCutsceneRunning();
    DoWork(ComputeBudget(in));
    deltaTimeTimer.Start();
}

void ResourceManager::DoWork(float t)
{
    defragStepsLastFrame = 0;
    timeForWork = t;
    if (!isInit || t < FLOAT_EPSILON)
        return;
    workTimer.Start();

    // The loader's window: the main thread sleeps with the global lock let go.
    scheduler->Wake();
    GlobalSyncPoint::SetSafeState(std::clamp(0.2f * t, 0.001f, 0.5f));
    timeInThread = workTimer.GetElapsedSeconds();

    // Finished loads, one at a time, while the budget lasts.
    float used = timeInThread;
    while (used < t && scheduler->CallbackForNextFinishedRequest())
        used = workTimer.GetElapsedSeconds();
    used = workTimer.GetElapsedSeconds();
    timeForCallbacks = used - timeInThread;

    // Single defragmentation steps, only while the loader is idle, within half
    // of what is left.
    timeSinceLastDefragment += TimeInfo::Instance().deltaTime;
    if (timeSinceLastDefragment > defragInterval && !scheduler->IsBusy() && used < t)
    {
        timeSinceLastDefragment = 0.0f;
        const float defragStart = used;
        const float deadline = (t + used) / 2.0f;
        bool moved = true;
        while (moved && defragStepsLastFrame < MAX_DEFRAG_STEPS_PER_FRAME)
        {
            moved = false;
            bool deadlineReached = false;
            for (ResourceHeap& heap : heaps)
            {
                if (heap.defragment && heap.heap->Defragmentation(true))
                {
                    moved = true;
                    ++defragStepsLastFrame;
                }
                if (workTimer.GetElapsedSeconds() >= deadline)
                    deadlineReached = true;
                if (moved || deadlineReached)
                    break;
            }
            if (deadlineReached)
                break;
        }
        used = workTimer.GetElapsedSeconds();
        timeForDefrag = used - defragStart;
    }

    // What is left goes to the loader in a second window.
    const float left = t - workTimer.GetElapsedSeconds();
    if (left > 0.0002f)
    {
        const float before = workTimer.GetElapsedSeconds();
        scheduler->Wake();
        GlobalSyncPoint::SetSafeState(std::min(0.9f * left, 0.5f));
        timeInThreadLast = workTimer.GetElapsedSeconds() - before;
    }
}
