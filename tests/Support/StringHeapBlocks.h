#pragma once
// Heap entries of the string heap, wholly free pool chunks returned first:
// a count that comes back to its value when every string made is gone.

#include "Library/Memory/SmartHeap.h"
#include "Library/Util/String.h"

inline unsigned StringHeapBlocks()
{
    static_cast<SmartHeap*>(String::GetHeap())->Minimize();
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    String::GetHeap()->GetStatistics(allocated, freeBytes, largest);
    return allocated;
}
