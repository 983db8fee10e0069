#pragma once
// One vertex attribute (or an index list) over a buffer, with locking.
// Least form: until the render device exists a handle is the buffer's memory
// itself, and streams are owned by their vertex unit rather than counted.

#include "Library/Graphics/3d/AttributeDescription.h"

class AttributeStream
{
public:
    AttributeStream(void* handle, const AttributeDescription& description, int elementCount, bool directData);
    ~AttributeStream();
    AttributeStream(const AttributeStream&) = delete;
    AttributeStream& operator=(const AttributeStream&) = delete;

    // count -1 runs to the end. A second lock only counts; the first range
    // stays in force.
    bool Lock(int first, int count, LockFlag flag);
    void Unlock();
    // The locked data, or null when not locked.
    void* GetLockedData() const { return lockCount > 0 ? lockedData : nullptr; }

    const AttributeDescription& GetDescription() const { return description; }
    // Element count.
    int GetSize() const { return size; }
    bool IsDirectData() const { return directData; }
    // The buffer the stream reads (device memory or a file image in place).
    void* GetHandle() const { return handle; }
    // Re-points the stream (its memory moved); the render device waits first.
    void SetHandle(void* data) { handle = data; }

private:
    void* handle;
    void* lockedData = nullptr;
    int lockCount = 0;
    int size;
    bool directData;
    AttributeDescription description;
};
