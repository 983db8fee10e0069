#pragma once
// Per-group memory accounting. The tables exist but nothing fills them in
// this build: the dump walks them and reports nothing.

#include "Library/Platform/Platform.h"
#include "Library/Threads/CriticalSection.h"

#include <cstdint>

class MemoryTracker
{
public:
    static constexpr int HEAP_COUNT = 3;
    static constexpr int MAP_HEAP_COUNT = 4;

    static void DumpGroups(unsigned heap);
    static void OnOTIFinished();
    static const char* GetCallStack(void* block); // no call stacks are recorded: null
    static void RenderMemoryMap(bool enabled);    // draws nothing

    static CriticalSection& GetLock();

    static uint32_t memoryTick;
    static uint32_t otiMemoryTick;
    static uint32_t allocatedPerGroup[HEAP_COUNT][ALLOCGROUP_COUNT][ALLOCTYPE_COUNT];
    static float memMap[ALLOCGROUP_COUNT][MAP_HEAP_COUNT]; // budget in megabytes
};
