#pragma once
// A reference-counted object whose data comes from one file loaded in the
// background (textures, streamed models, visibility sets, shadow files). The
// resource manager starts the load and calls OnDataLoaded with the data, or
// OnLoadFailed. A resource that is also MovableMemory gets its data read
// straight into a block of a resource heap.

#include "Library/File/PathDatabase.h"
#include "Library/SmartPtr/ReferencedObject.h"
#include "Library/Util/String.h"

#include <atomic>

enum ResourceState
{
    RESOURCE_STATE_UNDEFINED = 0,
    RESOURCE_STATE_LOAD_PENDING = 1,
    RESOURCE_STATE_READY = 2,
    RESOURCE_STATE_LOADING_ERROR = 3,
};

enum LoadingError
{
    LOADING_ERROR_UNKNOWN = 0,
    LOADING_ERROR_DISK_READ_ERROR = 1,
    LOADING_ERROR_MEM_OVERFLOW = 2,
};

class Resource : public ReferencedObject
{
public:
    // Bits of memOverflowAction: what to do when the data finds no room.
    static constexpr int MEM_OVERFLOW_TRY_ALL_HEAPS = 1;
    static constexpr int MEM_OVERFLOW_FATAL = 2;
    static constexpr int MEM_OVERFLOW_CALLBACK = 4;

    Resource() = default;
    // A resource the manager loaded leaves the manager's map.
    ~Resource() override;

    virtual void OnLoadFailed(LoadingError error) { lastError = error; }
    // data is null for a resource whose data went into its movable memory.
    // The bytes of a scheduler buffer are valid only during the call. A
    // resource that cannot use the data sets RESOURCE_STATE_LOADING_ERROR
    // here; the manager then leaves it so instead of making it ready.
    virtual void OnDataLoaded(unsigned char* data, unsigned length) = 0;

    ResourceState GetState() const { return state.load(std::memory_order_acquire); }
    void SetState(ResourceState newState) { state.store(newState, std::memory_order_release); }
    void SetLoadedByResourceSystem(bool loaded) { loadedByResourceSystem = loaded; }
    bool IsLoadedByResourceSystem() const { return loadedByResourceSystem; }
    LoadingError GetLastError() const { return lastError; }

    // Interns the path in the file system's path database.
    void SetFilename(const char* path);
    // The interned directory and name (lower case).
    String GetFilename() const;
    bool HasFilename(const PathId& id) const { return filename == id; }
    const PathId& GetFilenameId() const { return filename; }

    bool loadedByResourceSystem = false;
    bool allowsCallbackinThread = false;
    int memOverflowAction = MEM_OVERFLOW_TRY_ALL_HEAPS | MEM_OVERFLOW_FATAL | MEM_OVERFLOW_CALLBACK;
    std::atomic<ResourceState> state{RESOURCE_STATE_UNDEFINED};
    LoadingError lastError = LOADING_ERROR_UNKNOWN;
    PathId filename;
};
