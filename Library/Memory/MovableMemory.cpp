#include "Library/Memory/MovableMemory.h"

#include "Library/Memory/DefragHeap.h"

MovableMemory::MovableMemory(unsigned length) : length(length) {}

MovableMemory::~MovableMemory()
{
    // Taking the pin waits for a read into the block to end. The heap's lock
    // is taken inside the block's: the heap never waits for a block's lock
    // while it holds its own.
    lock.Lock();
    if (heap)
        heap->Free(this);
    lock.Unlock();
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
    DefragHeap* notify = isLocked ? nullptr : heap;
    lock.Unlock();
    if (notify)
        notify->NotifyUnpinned();
}

void MovableMemory::UnlockWithoutNotice()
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
