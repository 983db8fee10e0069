#pragma once
// A block of memory whose address may change: the defragmenting heap moves
// it and tells its owner the new address. Owners derive from it (textures,
// streamed models, resources read into the resource heaps) and override the
// notifications to follow their data. An owner pins the block while it uses
// the address (Lock); the heap never moves a pinned block, a move waits until
// the pin is released.

#include "Library/Threads/CriticalSection.h"

class DefragHeap;

class MovableMemory
{
public:
    explicit MovableMemory(unsigned length);
    // Waits for pins held by other threads, then frees the block from its heap.
    virtual ~MovableMemory();
    MovableMemory(const MovableMemory&) = delete;
    MovableMemory& operator=(const MovableMemory&) = delete;

    // Called with the block pinned by the heap, before the pin is released, so
    // that whoever pins it next sees the new address.
    virtual void OnMemoryMoved(unsigned char* newPtr);
    virtual void OnMemoryAllocated(unsigned char* newPtr);
    virtual void OnMemoryFreed();

    unsigned GetLength() const { return length; }
    bool IsMovable() const { return isMovable; }
    void SetHeap(DefragHeap* newHeap);
    // The heap holding the block, null while not placed.
    DefragHeap* GetHeap();

    // Pins the block (waiting while another thread holds it or the heap is
    // moving it) and returns its current address. Nests like a mutex.
    unsigned char* Lock();
    // Ends one pin; the last one lets a waiting defragmentation step go on.
    void Unlock();
    // True while the block is pinned. Does not wait: a pin held by another
    // thread (or a move in progress) answers true at once.
    bool IsLocked();

protected:
    unsigned length;
    unsigned char* ptr = nullptr;
    bool isLocked = false;
    DefragHeap* heap = nullptr;
    bool isMovable = true;
    Mutex lock;

private:
    friend class DefragHeap;
    // Unlock for the heap itself, which needs no notice of its own unpin.
    void UnlockWithoutNotice();
    // How often the holder has pinned it; isLocked is lockDepth > 0.
    unsigned lockDepth = 0;
};
