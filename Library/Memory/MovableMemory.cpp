#include "Library/Memory/MovableMemory.h"

#include "Library/Memory/DefragHeap.h"

MovableMemory::MovableMemory(unsigned length) : length(length) {}

MovableMemory::~MovableMemory()
{
    // Taking the pin waits for a read into the block to end. The pin is let go
    // before the heap's lock is taken: the heap takes its own lock first and
    // then the block's (when it moves or frees a block), and the two orders
    // must not meet.
    lock.Lock();
    DefragHeap* owner = heap;
    lock.Unlock();
    if (owner)
        owner->Free(this);
}

void MovableMemory::OnMemoryMoved(unsigned char* newPtr)
{
    ptr = newPtr;
}

void MovableMemory::OnMemoryAllocated(unsigned char* newPtr)
{
    ptr = newPtr;
}

void MovableMemory::OnMemoryFreed()
{
    ptr = nullptr;
}

void MovableMemory::SetHeap(DefragHeap* newHeap)
{
    lock.Lock();
    heap = newHeap;
    lock.Unlock();
}

DefragHeap* MovableMemory::GetHeap()
{
    lock.Lock();
    DefragHeap* result = heap;
    lock.Unlock();
    return result;
}

unsigned char* MovableMemory::Lock()
{
    lock.Lock();
    ++lockDepth;
    isLocked = true;
    return ptr;
}

void MovableMemory::Unlock()
{
    if (lockDepth > 0)
        --lockDepth;
    isLocked = lockDepth > 0;
    lock.Unlock();
}

bool MovableMemory::IsLocked()
{
    if (!lock.TryLock())
        return true;
    const bool result = isLocked;
    lock.Unlock();
    return result;
}
