#pragma once
// Allocation routing and heap hints. Every engine allocation goes through
// MemoryAlloc/MemoryFree, which pick a heap from the calling thread's hint
// stack and apply its alignment, alignment-offset and direction settings.
// Per-thread settings are stacks of 16 entries for at most 16 threads.

#include <cstddef>
#include <utility>

class Heap;

enum HeapHint
{
    HEAPHINT_MEM1 = 0,
    HEAPHINT_MEM2 = 1,
    HEAPHINT_SYSTEM = 2,
    HEAPHINT_MEM1_TEMP = 3,
    HEAPHINT_MEM2_DEBUG = 0, // the same heap as HEAPHINT_MEM1
};

enum HeapAlignment
{
    HEAPALIGNMENT_DEFAULT = 0,
    HEAPALIGNMENT_32 = 1,
};

enum HeapAlignmentOffset
{
    HEAPALIGNMENT_OFFSET_DEFAULT = 0,
    HEAPALIGNMENT_OFFSET_4 = 1,
};

enum HeapAllocDirection
{
    HEAPALLOC_DIRECTION_LEFT = 0,  // from the low end
    HEAPALLOC_DIRECTION_RIGHT = 1, // from the high end
};

// Accounting only.
enum AllocGroup
{
    ALLOCGROUP_DEFAULT,
    ALLOCGROUP_MEMORYPOOL,
    ALLOCGROUP_SYSTEM,
    ALLOCGROUP_PARAMETERS,
    ALLOCGROUP_PLAYER,
    ALLOCGROUP_ENEMIES,
    ALLOCGROUP_DOLLIES,
    ALLOCGROUP_PROPS,
    ALLOCGROUP_PRAYERFLAGS,
    ALLOCGROUP_PARTICLES,
    ALLOCGROUP_ANIMATION_SYSTEM,
    ALLOCGROUP_ANIMATION_TRACKERS,
    ALLOCGROUP_RENDERING_FIFO,
    ALLOCGROUP_COLLISION_GEOMETRY,
    ALLOCGROUP_PHYSICS,
    ALLOCGROUP_LEVEL_CLASS_INSTANCES,
    ALLOCGROUP_LIVEMOVE,
    ALLOCGROUP_PVS,
    ALLOCGROUP_MEMORY_MAPPED_FILES,
    ALLOCGROUP_SHADOWS,
    ALLOCGROUP_FULLSCREEN_RENDERTARGET,
    ALLOCGROUP_FRAMEBUFFER,
    ALLOCGROUP_STREAMING,
    ALLOCGROUP_ILLUMINATION_OCTREE,
    ALLOCGROUP_SOUND,
    ALLOCGROUP_INGAME_TEXTS,
    ALLOCGROUP_FONTS,
    ALLOCGROUP_CUTSCENES,
    ALLOCGROUP_MENU,
    ALLOCGROUP_HUD,
    ALLOCGROUP_INVENTORY,
    ALLOCGROUP_SKYDOME,
    ALLOCGROUP_DEBUG,
    ALLOCGROUP_HBM,
    ALLOCGROUP_SPECIAL_FX,
    ALLOCGROUP_DYNAMIC_VU,
    ALLOCGROUP_RENDER3D,
    ALLOCGROUP_TEMP1,
    ALLOCGROUP_TEMP2,
    ALLOCGROUP_TEMP3,
    ALLOCGROUP_TEMP4,
    ALLOCGROUP_TEMP5,
    ALLOCGROUP_COUNT, // 42
};

// Accounting only.
enum AllocType
{
    ALLOCTYPE_DEFAULT = 0,
    ALLOCTYPE_GRANNY = 1,
    ALLOCTYPE_TEXTURES = 2,
    ALLOCTYPE_GEOMETRY = 3,
    ALLOCTYPE_ANIMATIONS = 4,
    ALLOCTYPE_TEMP1 = 5,
    ALLOCTYPE_TEMP2 = 6,
    ALLOCTYPE_TEMP3 = 7,
    ALLOCTYPE_TEMP4 = 8,
    ALLOCTYPE_TEMP5 = 9,
    ALLOCTYPE_COUNT = 10,
};

// Threads with a slot in the per-thread tables, and the depth of each stack.
constexpr int MAX_REGISTERED_THREADS = 16;
constexpr int HEAP_SETTINGS_STACK_DEPTH = 16;

// ---- Routing ------------------------------------------------------------------------------
// Never returns null: an exhausted heap stops on the fatal screen ("MEM1 overflow",
// "MEM2 overflow", "MEM overflow"). Only a test's fatal hook, which returns, can
// make it return null.
void* MemoryAlloc(unsigned long size);
void MemoryFree(void* block);
// As MemoryAlloc, with at least the given alignment (a power of two up to 32):
// what the global operator new uses on this host.
void* MemoryAllocAligned(unsigned long size, unsigned minAlignment);
void InitMemoryAlloc();
bool IsMemoryInitialized();

void* AllocHeap1(unsigned size, unsigned alignment, unsigned alignmentOffset);
void* AllocHeap2(unsigned size, unsigned alignment, unsigned alignmentOffset);
void* AllocHeapTemp(unsigned size, unsigned alignment, unsigned alignmentOffset);
// The fatal stop of an exhausted heap.
void CrashMem(HeapHint hint);

void SetTempMemSize(int size);
int GetTempMemSize();

Heap* GetHeap1();
Heap* GetHeap2();
Heap* GetHeapTemp();
void GetHeaps(Heap*& heap1, Heap*& heap2);

// Allocated blocks, total free bytes and largest free block of "H1" (hint 0) or
// "H2" (hint 1); other hints leave the outputs untouched.
void GetMemoryStatistics(HeapHint hint, unsigned& allocatedBlocks, unsigned& freeBytes,
                         unsigned& largestFree);

// The default alignment of a request: 4, as on the console, unless the routing
// serves the global operator new, which must return 16-aligned memory here.
unsigned GetDefaultAlignment();
// Called once by the replacement of the global operator new before its first
// allocation: the routing then aligns every block to 16 and builds the pools of
// "H1" for 16-aligned elements.
void SetRoutingServesOperatorNew();

// ---- Per-thread stacks ---------------------------------------------------------------------
void PushHint(HeapHint hint, bool forced = false);
void PopHint();
HeapHint GetCurrentHint();
bool IsCurrentHintForced();

void PushHeapAlignment(HeapAlignment alignment);
void PopHeapAlignment();
HeapAlignment GetCurrentHeapAlignment();

void PushHeapAlignmentOffset(HeapAlignmentOffset offset);
void PopHeapAlignmentOffset();
HeapAlignmentOffset GetCurrentHeapAlignmentOffset();

void PushHeapAllocDirection(HeapAllocDirection direction);
void PopHeapAllocDirection();
HeapAllocDirection GetCurrentHeapAllocDirection();

void BeginAllocGroup(AllocGroup group);
void EndAllocGroup();
AllocGroup GetCurrentAllocGroup();

void BeginAllocType(AllocType type);
void EndAllocType();

// ---- Threads --------------------------------------------------------------------------------
// The calling thread's slot (0-15) in every per-thread table; a thread takes a
// free slot on first use.
int GetCurrentThreadIndex();
bool IsMainThread();
void UnregisterCurrentThread();
// Host: the number of slots in use (tests).
int GetRegisteredThreadCount();

// ---- Copy and fill --------------------------------------------------------------------------
// MemCopy handles overlapping ranges like memmove.
void MemCopy(void* destination, const void* source, int count);
void MemSet(void* destination, int value, int count);
// Copy into memory that the graphics pipe reads.
void MemCopyWGP(void* destination, const void* source, unsigned count);
void WiiMemCpy(void* destination, const void* source, int count);
void WiiMemSet(void* destination, int value, int count);

// Empties a vector and releases its storage; pointed-to objects stay alive.
template <class V> void FreeVector(V& vector)
{
    if (vector.capacity() != 0)
    {
        V empty;
        vector.swap(empty);
    }
}
