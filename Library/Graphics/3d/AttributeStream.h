#pragma once
// One vertex attribute (or an index list) over a device buffer, with locking
// and type conversion. Device buffers hold the pipe's byte order (big-endian):
// Fill takes host-order sources and writes pipe order, Extract reads pipe
// order back into host order.

#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/SmartPtr/ReferencedObject.h"

class AttributeStream : public ReferencedObject
{
public:
    // One per locked stream, from a pool shared by all streams.
    struct LockData
    {
        void* data = nullptr;
        int offset = 0;
        int size = 0;
        LockFlag flag = LOCKFLAG_SAFE;
        int lockCount = 0;
        LockData* previous = nullptr;
        LockData* next = nullptr;
    };
    static constexpr int LOCK_POOL_SIZE = 16;

    // Which side of a copy is in the pipe's byte order.
    enum CopyDirection
    {
        HOST_TO_PIPE = 0,
        PIPE_TO_HOST = 1,
    };

    // directData: the handle is a plain pointer to data (a display list used
    // in place) that the stream never frees.
    AttributeStream(void* handle, const AttributeDescription& description, int elementCount, bool directData);
    ~AttributeStream() override;
    AttributeStream(const AttributeStream&) = delete;
    AttributeStream& operator=(const AttributeStream&) = delete;

    // count -1 runs to the end. A second lock only counts; the first range
    // stays in force. False (reported) when the range does not fit or every
    // record of the pool is in use.
    bool Lock(int first, int count, LockFlag flag);
    void Unlock();
    // The locked data, or null when not locked.
    void* GetLockedData() const { return lockData ? lockData->data : nullptr; }
    bool IsLocked() const { return lockData != nullptr; }

    // Writes count elements (-1: to the end) of the host-order source from
    // element first on; false when nothing could be written.
    bool Fill(const void* source, const AttributeDescription& sourceDescription, int first, int count,
              LockFlag flag);
    // Reads count elements (-1: to the end) from element first on into the
    // host-order destination.
    bool Extract(void* destination, const AttributeDescription& destinationDescription, int first, int count);

    // The three copy forms; each swaps the byte order of every component
    // (the direction says which side is in pipe order).
    static void CopyAtOnce(const void* source, const AttributeDescription& sourceDescription, int sourceIndex,
                           void* destination, const AttributeDescription& destinationDescription,
                           int destinationIndex, int count, CopyDirection direction);
    static void CopyElements(const void* source, const AttributeDescription& sourceDescription, int sourceIndex,
                             void* destination, const AttributeDescription& destinationDescription,
                             int destinationIndex, int count, CopyDirection direction);
    static void ConvertElements(const void* source, const AttributeDescription& sourceDescription,
                                int sourceIndex, void* destination,
                                const AttributeDescription& destinationDescription, int destinationIndex,
                                int count, CopyDirection direction);
    // 2 to the power n; 0 for n of 32 or more (and for negative n).
    static float CalcMul(int n);

    const AttributeDescription& GetDescription() const { return description; }
    // Element count.
    int GetSize() const { return size; }
    bool IsDirectData() const { return directData; }
    // The device buffer, or the data itself for direct data.
    void* GetHandle() const { return handle; }
    // Re-points the stream (its memory moved); the render device waits first.
    void SetHandle(void* data) { handle = data; }
    void SetHandleOwner(bool owner) { handleOwner = owner; }
    bool IsHandleOwner() const { return handleOwner; }

    // Host additions for tests: records of the pool in use, live streams.
    static int GetLocksInUse();
    static int GetLiveStreamCount();

private:
    // Fill and Extract: the host side in host order, the stream in pipe order.
    bool Transfer(void* host, const AttributeDescription& hostDescription, int first, int count, LockFlag flag,
                  CopyDirection direction);

    void* handle;
    LockData* lockData = nullptr;
    int size;
    bool handleOwner = true;
    bool directData;
    AttributeDescription description;
};
