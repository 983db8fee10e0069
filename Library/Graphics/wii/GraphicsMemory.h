#pragma once
// Memory the graphics pipe reads: 32-byte aligned, from the given bank,
// labelled for the memory accounting.

#include "Library/Platform/Platform.h"

inline void* AllocGraphicsMemory(unsigned long bytes, HeapHint hint, AllocGroup group, AllocType type)
{
    PushHint(hint);
    PushHeapAlignment(HEAPALIGNMENT_32);
    BeginAllocGroup(group);
    BeginAllocType(type);
    void* block = MemoryAlloc(bytes);
    EndAllocType();
    EndAllocGroup();
    PopHeapAlignment();
    PopHint();
    return block;
}
