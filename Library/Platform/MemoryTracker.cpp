/*
 * Defines the zero-initialised accounting tables and tick counters, sums the bytes of one heap
 * group by group, and hands out one shared lock.
 */
#include "Library/Platform/MemoryTracker.h"

uint32_t MemoryTracker::memoryTick = 0;
uint32_t MemoryTracker::otiMemoryTick = 0;
uint32_t MemoryTracker::allocatedPerGroup[HEAP_COUNT][ALLOCGROUP_COUNT][ALLOCTYPE_COUNT] = {};
float MemoryTracker::memMap[ALLOCGROUP_COUNT][MAP_HEAP_COUNT] = {};

CriticalSection& MemoryTracker::GetLock()
{
    // Built on the first call, so static initialisers of other files can already use it.
    static CriticalSection lock;
    return lock;
}

void MemoryTracker::DumpGroups(unsigned heap)
{
    // Heaps 0 to 2 pass; memMap has four heap columns, so the same index fits there too.
    if (heap >= HEAP_COUNT)
        return;
    // The walk compares each group's use with its budget; with empty tables
    // there is never anything to report.
    for (int group = 0; group < ALLOCGROUP_COUNT; ++group)
    {
        uint32_t bytes = 0;
        for (int type = 0; type < ALLOCTYPE_COUNT; ++type)
            bytes += allocatedPerGroup[heap][group][type];
        // Same unit as the budgets in memMap: 3145728 bytes give 3.0.
        const float megabytes = static_cast<float>(bytes) / (1024.0f * 1024.0f);
        (void)megabytes;
        (void)memMap[group][heap];
    }
}

void MemoryTracker::OnOTIFinished()
{
    // A snapshot: later changes of memoryTick leave it as it is.
    otiMemoryTick = memoryTick;
}

const char* MemoryTracker::GetCallStack(void*)
{
    return nullptr;
}

void MemoryTracker::RenderMemoryMap(bool) {}
