// Allocation routing: takes both memory arenas at the first allocation, hands
// them to the heaps "H1" (small-block heap over MEM1) and "H2" (heap over
// MEM2), and routes each request by the calling thread's heap hint. Also the
// per-thread tables and the thread index that selects a thread's row.
#include "Library/Platform/Platform.h"

#include "Console/OS/OS.h"
#include "Library/Debug/Debug.h"
#include "Library/Memory/AddressPoisoning.h"
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/MemoryTracker.h"
#include "Library/Threads/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <unistd.h>

namespace
{

// ---- Per-thread tables ------------------------------------------------------------------------

// One stack of 16 entries with its depth. Each row is read and written only by
// the thread that owns the slot, so it needs no lock.
struct SettingsStack
{
    int values[HEAP_SETTINGS_STACK_DEPTH] = {};
    int depth = 0;

    int Top() const { return depth > 0 ? values[depth - 1] : 0; }
};

struct ThreadRow
{
    SettingsStack hints;
    bool hintsForced[HEAP_SETTINGS_STACK_DEPTH] = {};
    SettingsStack alignment;
    SettingsStack alignmentOffset;
    SettingsStack direction;
    SettingsStack groupId;
    SettingsStack typeId;
};

ThreadRow g_rows[MAX_REGISTERED_THREADS];

// The tops of the calling thread's stacks that steer an allocation, kept
// beside its row by every push and pop, so that an allocation reads one
// thread-local record instead of four stacks.
struct RouteSettings
{
    int hint = 0;
    bool aligned32 = false;
    bool offset4 = false;
    bool fromEnd = false;
    // Nearly every request: "H1" from the bottom, no alignment or offset
    // of the thread's own.
    bool plain = true;
    // Plain, with the routing running and the thread's slot taken: the one
    // test of the common request.
    bool ready = false;
};
constinit thread_local RouteSettings t_route{};

std::atomic<bool> g_memoryInitialized{false};
thread_local int t_index = -1;

void RefreshRoute(const ThreadRow& row)
{
    t_route.hint = row.hints.Top();
    t_route.aligned32 = row.alignment.Top() == HEAPALIGNMENT_32;
    t_route.offset4 = row.alignmentOffset.Top() == HEAPALIGNMENT_OFFSET_4;
    t_route.fromEnd = row.direction.Top() == HEAPALLOC_DIRECTION_RIGHT;
    t_route.plain = t_route.hint != HEAPHINT_MEM2 && t_route.hint != HEAPHINT_MEM1_TEMP && !t_route.aligned32 &&
                    !t_route.offset4 && !t_route.fromEnd;
    t_route.ready = t_route.plain && t_index >= 0 && g_memoryInitialized.load(std::memory_order_acquire);
}

// ---- Thread table -------------------------------------------------------------------------------

// A thread is known by the address of one of its thread-local bytes: unique
// among live threads and available for every host thread, not only those made
// through the OS (whose handle the main thread lacks).
thread_local char t_identity;

const void* g_threadIndexToThread[MAX_REGISTERED_THREADS] = {};
std::atomic<int> g_mainThreadIndex{-1};

// A host thread that ends frees its slot, so that threads made without the
// engine's Thread class cannot use up the table.
struct SlotRelease
{
    bool armed = false;
    ~SlotRelease()
    {
        if (armed && t_index >= 0)
            UnregisterCurrentThread();
    }
};
thread_local SlotRelease t_slotRelease;

bool IsProcessMainThread()
{
    // The process's first thread runs main and the static initialisers.
    return gettid() == getpid();
}

// ---- Routing state ------------------------------------------------------------------------------

std::atomic<bool> g_servesOperatorNew{false};
unsigned char* g_arenaMem1Lo = nullptr;
unsigned char* g_arenaMem1Hi = nullptr;
unsigned char* g_arenaMem2Lo = nullptr;
unsigned char* g_arenaMem2Hi = nullptr;
// Written under the memory lock; read without it by MemoryFree.
std::atomic<int> g_tempMemSize{0};
std::atomic<unsigned char*> g_tempMemoryPtr{nullptr};

// The locks and heaps live in static storage and are never destroyed: blocks
// may be released by other objects' destructors at exit, in any order.
alignas(CriticalSection) unsigned char g_memLockStorage[sizeof(CriticalSection)];
alignas(CriticalSection) unsigned char g_threadLockStorage[sizeof(CriticalSection)];
alignas(SmartHeap) unsigned char g_heap1Storage[sizeof(SmartHeap)];
alignas(Heap) unsigned char g_heap2Storage[sizeof(Heap)];
alignas(Heap) unsigned char g_heapTempStorage[sizeof(Heap)];
SmartHeap* g_heap1 = nullptr;
Heap* g_heap2 = nullptr;
Heap* g_heapTemp = nullptr;

CriticalSection& MemLock()
{
    static CriticalSection* lock = new (g_memLockStorage) CriticalSection();
    return *lock;
}

CriticalSection& ThreadLock()
{
    static CriticalSection* lock = new (g_threadLockStorage) CriticalSection();
    return *lock;
}

unsigned RoutingAlignment()
{
    // The host's operator new must return 16-aligned memory.
    return g_servesOperatorNew.load(std::memory_order_relaxed) ? 16u : 4u;
}

ThreadRow& CurrentRow()
{
    return g_rows[GetCurrentThreadIndex()];
}

void Push(SettingsStack& stack, int value, const char* what)
{
    if (stack.depth >= HEAP_SETTINGS_STACK_DEPTH)
    {
        FatalError("%s stack overflow: more than %d nested pushes on thread %d", what,
                   HEAP_SETTINGS_STACK_DEPTH, GetCurrentThreadIndex());
        return;
    }
    stack.values[stack.depth++] = value;
    RefreshRoute(CurrentRow());
}

void Pop(SettingsStack& stack, const char* what)
{
    if (stack.depth <= 0)
    {
        Error("%s stack: pop without a push on thread %d\n", what, GetCurrentThreadIndex());
        return;
    }
    --stack.depth;
    RefreshRoute(CurrentRow());
}

bool InRange(const void* p, const unsigned char* lo, const unsigned char* hi)
{
    const unsigned char* c = static_cast<const unsigned char*>(p);
    return lo && c >= lo && c < hi;
}

// Without the memory lock: whether the block may lie in the temporary heap.
// A live block outside it never comes to lie inside it, and a temporary block
// keeps the heap in place, so a stale answer is never a wrong one for them.
bool MayBeTemporary(const void* block)
{
    const unsigned char* lo = g_tempMemoryPtr.load(std::memory_order_acquire);
    if (!lo)
        return false;
    const unsigned char* c = static_cast<const unsigned char*>(block);
    return c >= lo && c - lo < g_tempMemSize.load(std::memory_order_relaxed);
}

#ifdef ZAV_ADDRESS_POISONING
// The bytes from a routed block to the end of its heap entry, which the
// release marks unaddressable; 0 for a pool element (its pool keeps its link
// in it) and for anything that is not a live block of the heap.
unsigned long EntryExtent(Heap* heap, void* block)
{
    unsigned char* user = static_cast<unsigned char*>(block);
    unsigned char* entryBlock = user;
    if (heap == g_heap1)
    {
        if (!g_heap1->HoldsBlock(block) || g_heap1->GetBlockPool(block) >= 0)
            return 0;
        entryBlock -= SmartHeap::OWNER_WORD;
    }
    const unsigned char* entry = heap->GetEntryOf(entryBlock);
    return entry == nullptr ? 0 : static_cast<unsigned long>(entry + heap->GetEntryLength(entryBlock) - user);
}
#endif

// Marks a routed block unaddressable before its heap takes it back (after, a
// thread could already have been handed the bytes).
void MarkReleased([[maybe_unused]] Heap* heap, [[maybe_unused]] void* block)
{
#ifdef ZAV_ADDRESS_POISONING
    if (const unsigned long extent = EntryExtent(heap, block))
        MarkUnaddressable(block, extent);
#endif
}

// A template, so that "H1" is released through its own (final, inline) Free.
template <class HeapType> void FreeInto(HeapType* heap, void* block)
{
    MarkReleased(heap, block);
    heap->Free(block);
}

} // namespace

// ---- Initialisation -----------------------------------------------------------------------------

void SetRoutingServesOperatorNew()
{
    // Called on every operator new: write only the first time.
    if (!g_servesOperatorNew.load(std::memory_order_relaxed))
        g_servesOperatorNew.store(true, std::memory_order_relaxed);
}

bool IsMemoryInitialized()
{
    return g_memoryInitialized.load(std::memory_order_acquire);
}

void InitMemoryAlloc()
{
    if (g_memoryInitialized.load(std::memory_order_acquire))
        return;
    // Take the thread's slot before the lock: registration disables
    // interrupts, and alarm handlers run with interrupts disabled.
    GetCurrentThreadIndex();
    ScopedLock<CriticalSection> guard(MemLock());
    if (g_memoryInitialized.load(std::memory_order_relaxed))
        return;
    // The bottom hint of the thread that allocates first (the main thread,
    // during static initialisation); never popped.
    PushHint(HEAPHINT_SYSTEM, false);

    // Take both arenas whole, leaving them empty for any other user.
    g_arenaMem1Lo = static_cast<unsigned char*>(OSGetMEM1ArenaLo());
    g_arenaMem1Hi = static_cast<unsigned char*>(OSGetMEM1ArenaHi());
    OSSetMEM1ArenaLo(g_arenaMem1Hi);
    g_arenaMem2Lo = static_cast<unsigned char*>(OSGetMEM2ArenaLo());
    g_arenaMem2Hi = static_cast<unsigned char*>(OSGetMEM2ArenaHi());
    OSSetMEM2ArenaLo(g_arenaMem2Hi);

    const unsigned poolAlignment = RoutingAlignment();
    g_heap1 = new (g_heap1Storage) SmartHeap(0, "H1", true, poolAlignment);
    g_heap1->Init(g_arenaMem1Lo, static_cast<unsigned>(g_arenaMem1Hi - g_arenaMem1Lo), 4);
    g_heap2 = new (g_heap2Storage) Heap(1, "H2");
    g_heap2->Init(g_arenaMem2Lo, static_cast<unsigned>(g_arenaMem2Hi - g_arenaMem2Lo), 4);
    g_heapTemp = new (g_heapTempStorage) Heap(3, "HT");
    g_memoryInitialized.store(true, std::memory_order_release);
    RefreshRoute(CurrentRow());
}

unsigned GetDefaultAlignment()
{
    return RoutingAlignment();
}

// ---- Heaps --------------------------------------------------------------------------------------

Heap* GetHeap1()
{
    InitMemoryAlloc();
    return g_heap1;
}

Heap* GetHeap2()
{
    InitMemoryAlloc();
    return g_heap2;
}

Heap* GetHeapTemp()
{
    InitMemoryAlloc();
    return g_heapTemp;
}

void GetHeaps(Heap*& heap1, Heap*& heap2)
{
    InitMemoryAlloc();
    heap1 = g_heap1;
    heap2 = g_heap2;
}

void* AllocHeap1(unsigned size, unsigned alignment, unsigned offset)
{
    if (GetCurrentHeapAllocDirection() == HEAPALLOC_DIRECTION_RIGHT)
        return g_heap1->AllocFromEnd(size, alignment, offset);
    return g_heap1->Alloc(size, alignment, offset);
}

void* AllocHeap2(unsigned size, unsigned alignment, unsigned offset)
{
    if (GetCurrentHeapAllocDirection() == HEAPALLOC_DIRECTION_RIGHT)
        return g_heap2->AllocFromEnd(size, alignment, offset);
    return g_heap2->Alloc(size, alignment, offset);
}

void* AllocHeapTemp(unsigned size, unsigned alignment, unsigned offset)
{
    if (g_tempMemSize <= 0 || !g_tempMemoryPtr)
        return nullptr;
    return g_heapTemp->Alloc(size, alignment, offset);
}

void CrashMem(HeapHint hint)
{
    const char* text = hint == HEAPHINT_MEM1   ? "MEM1 overflow"
                       : hint == HEAPHINT_MEM2 ? "MEM2 overflow"
                                               : "MEM overflow";
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 255, 0}, text);
}

void* MemoryAlloc(unsigned long size)
{
    return MemoryAllocAligned(size, 0);
}

namespace
{

// The rare ends of an allocation, out of line so that the common one keeps
// nothing across its heap call (the hint is read again from the thread's
// settings, which the allocation has not changed).
__attribute__((noinline)) void* AllocFailed(HeapHint hint = static_cast<HeapHint>(t_route.hint))
{
    ScopedLock<CriticalSection> guard(MemLock());
    MemoryTracker::DumpGroups(0);
    MemoryTracker::DumpGroups(1);
    CrashMem(hint);
    return nullptr;
}

__attribute__((noinline)) void* AllocTemporary(unsigned long size, unsigned request, unsigned alignment,
                                               unsigned offset, bool fromEnd)
{
    void* block = nullptr;
    {
        // The temporary heap comes and goes under the memory lock.
        ScopedLock<CriticalSection> guard(MemLock());
        block = AllocHeapTemp(request, alignment, offset);
    }
    // A failed temporary request falls back to "H1".
    if (!block)
        block = fromEnd ? g_heap1->AllocFromEnd(request, alignment, offset) : g_heap1->Alloc(request, alignment, offset);
    if (!block)
        return AllocFailed(HEAPHINT_MEM1_TEMP);
    MarkAddressable(block, size);
    return block;
}

// Whether the block was the temporary heap's (and is released); out of line,
// so that a release elsewhere keeps nothing across its heap call.
__attribute__((noinline)) bool FreeTemporary(void* block)
{
    ScopedLock<CriticalSection> guard(MemLock());
    if (g_tempMemSize > 0 && InRange(block, g_tempMemoryPtr, g_tempMemoryPtr + g_tempMemSize))
    {
        FreeInto(g_heapTemp, block);
        return true;
    }
    return false;
}

// An allocation once the routing runs and the thread has its slot. The
// calling thread's settings need no lock. PLAIN: the settings are all at
// their defaults (route.plain), which nearly every request finds.
template <bool PLAIN> inline void* RouteWith(const RouteSettings& route, unsigned long size, unsigned minAlignment)
{
    const HeapHint hint = static_cast<HeapHint>(route.hint);
    const bool aligned32 = !PLAIN && route.aligned32;
    // The routing's own alignment is at most 16: a request for 16 (every
    // operator new) need not read it.
    unsigned alignment = aligned32 ? 32u : minAlignment >= 16u ? 16u : RoutingAlignment();
    if (minAlignment > alignment)
        alignment = minAlignment;
    const unsigned offset = !PLAIN && route.offset4 ? 4u : 0u;
    // Sizes are rounded to the alignment, except to the host's 16 that only
    // operator new needs: the heaps place every block 16-aligned anyway, and a
    // request keeps the console's 4-byte unit and so the pool it had there.
    const unsigned unit = alignment == 16u && !aligned32 ? 4u : alignment;
    if (size == 0)
        size = unit;
    const unsigned long rounded = (size + unit - 1) & ~static_cast<unsigned long>(unit - 1);
    // Sizes beyond what a heap entry can describe cannot be served anywhere.
    if (rounded < size || rounded > Heap::MAX_SIZE) [[unlikely]]
        return AllocFailed();
    const unsigned request = static_cast<unsigned>(rounded);
    if (!PLAIN && hint == HEAPHINT_MEM1_TEMP) [[unlikely]]
        return AllocTemporary(size, request, alignment, offset, route.fromEnd);
    // "H1" and "H2" lock themselves: one lock per allocation. "H1"'s Alloc
    // is inline: most requests end in one of its pools.
    void* block;
    if (!PLAIN && hint == HEAPHINT_MEM2) [[unlikely]]
        block = route.fromEnd ? g_heap2->AllocFromEnd(request, alignment, offset)
                              : g_heap2->Alloc(request, alignment, offset);
    else if (!PLAIN && route.fromEnd) [[unlikely]]
        block = g_heap1->AllocFromEnd(request, alignment, offset);
    else
        block = g_heap1->Alloc(request, alignment, offset);
    if (!block) [[unlikely]]
        return AllocFailed();
    // A pool element, or an entry taken back before, may still carry marks.
    MarkAddressable(block, size);
    return block;
}

inline void* Route(unsigned long size, unsigned minAlignment)
{
    const RouteSettings& route = t_route;
    return route.plain ? RouteWith<true>(route, size, minAlignment) : RouteWith<false>(route, size, minAlignment);
}

// The first allocation of the program or of a thread, and every request with
// settings of the thread's own.
__attribute__((noinline)) void* RouteSlow(unsigned long size, unsigned minAlignment)
{
    InitMemoryAlloc();
    if (t_index < 0)
        GetCurrentThreadIndex();
    // A thread registered before the routing ran learns that it runs now.
    RefreshRoute(CurrentRow());
    return Route(size, minAlignment);
}

// A plain request for an alignment other than the host's 16.
__attribute__((noinline)) void* RouteReady(unsigned long size, unsigned minAlignment)
{
    return RouteWith<true>(t_route, size, minAlignment);
}

} // namespace

void* MemoryAllocAligned(unsigned long size, unsigned minAlignment)
{
    const RouteSettings& route = t_route;
    // Every request of the host's operator new asks for 16: its own copy of
    // the route, with that alignment a constant.
    if (route.ready && minAlignment == 16) [[likely]]
        return RouteWith<true>(route, size, 16);
    if (route.ready)
        return RouteReady(size, minAlignment);
    return RouteSlow(size, minAlignment);
}

void MemoryFree(void* block)
{
    if (!block)
        return;
    if (!g_memoryInitialized.load(std::memory_order_acquire))
        InitMemoryAlloc();
    // The temporary range lies inside MEM1: test it first. It changes only
    // under the memory lock, and never over a live block outside it.
    if (MayBeTemporary(block) && FreeTemporary(block)) [[unlikely]]
        return;
    // Most blocks are "H1"'s, told by its own test of its range alone.
    if (g_heap1->HoldsBlock(block)) [[likely]]
    {
        MarkReleased(g_heap1, block);
        g_heap1->FreeHeldBlock(block);
        return;
    }
    if (InRange(block, g_arenaMem1Lo, g_arenaMem1Hi))
        FreeInto(g_heap1, block);
    else if (InRange(block, g_arenaMem2Lo, g_arenaMem2Hi))
        FreeInto(g_heap2, block);
    // Anything else (static or foreign memory) is not ours.
}

void SetTempMemSize(int size)
{
    InitMemoryAlloc();
    ScopedLock<CriticalSection> guard(MemLock());
    if (size < 0)
        size = 0;
    if (size == g_tempMemSize)
        return;
    if (g_tempMemSize == 0)
    {
        void* block = g_heap1->AllocFromEnd(static_cast<unsigned>(size), 4, 0);
        if (!block)
        {
            Error("SetTempMemSize: no room for a temporary heap of %d bytes\n", size);
            return;
        }
        g_tempMemoryPtr = static_cast<unsigned char*>(block);
        g_heapTemp->Init(g_tempMemoryPtr, static_cast<unsigned>(size), 32);
        g_tempMemSize = size;
        return;
    }
    // A temporary heap exists: it is released when empty and otherwise kept;
    // it is never resized (callers release with 0, then ask for a size).
    unsigned allocated = 0;
    unsigned freeBytes = 0;
    unsigned largest = 0;
    g_heapTemp->GetStatistics(allocated, freeBytes, largest);
    if (allocated == 0)
    {
        unsigned char* block = g_tempMemoryPtr;
        g_tempMemSize = 0;
        g_tempMemoryPtr = nullptr;
        g_heapTemp->Init(nullptr, 0, 32);
        g_heap1->Free(block);
    }
    else
    {
        Message("SetTempMemSize(%d): the temporary heap still holds %u blocks; kept at %d bytes\n", size,
                allocated, g_tempMemSize.load());
        g_heapTemp->DumpCallStacks();
    }
}

int GetTempMemSize()
{
    ScopedLock<CriticalSection> guard(MemLock());
    return g_tempMemSize;
}

void GetMemoryStatistics(HeapHint hint, unsigned& allocatedBlocks, unsigned& freeBytes, unsigned& largestFree)
{
    InitMemoryAlloc();
    ScopedLock<CriticalSection> guard(MemLock());
    if (hint == HEAPHINT_MEM1)
        g_heap1->GetStatistics(allocatedBlocks, freeBytes, largestFree);
    else if (hint == HEAPHINT_MEM2)
        g_heap2->GetStatistics(allocatedBlocks, freeBytes, largestFree);
}

// ---- Per-thread stacks ----------------------------------------------------------------------------

void PushHint(HeapHint hint, bool forced)
{
    ThreadRow& row = CurrentRow();
    SettingsStack& stack = row.hints;
    // A forced entry keeps every nested push in its heap.
    if (stack.depth > 0 && row.hintsForced[stack.depth - 1])
    {
        hint = static_cast<HeapHint>(stack.Top());
        forced = true;
    }
    if (stack.depth < HEAP_SETTINGS_STACK_DEPTH)
        row.hintsForced[stack.depth] = forced;
    Push(stack, hint, "Heap hint");
}

void PopHint()
{
    Pop(CurrentRow().hints, "Heap hint");
}

HeapHint GetCurrentHint()
{
    return static_cast<HeapHint>(CurrentRow().hints.Top());
}

bool IsCurrentHintForced()
{
    const ThreadRow& row = CurrentRow();
    return row.hints.depth > 0 && row.hintsForced[row.hints.depth - 1];
}

void PushHeapAlignment(HeapAlignment alignment)
{
    Push(CurrentRow().alignment, alignment, "Heap alignment");
}

void PopHeapAlignment()
{
    Pop(CurrentRow().alignment, "Heap alignment");
}

HeapAlignment GetCurrentHeapAlignment()
{
    return static_cast<HeapAlignment>(CurrentRow().alignment.Top());
}

void PushHeapAlignmentOffset(HeapAlignmentOffset offset)
{
    Push(CurrentRow().alignmentOffset, offset, "Heap alignment offset");
}

void PopHeapAlignmentOffset()
{
    Pop(CurrentRow().alignmentOffset, "Heap alignment offset");
}

HeapAlignmentOffset GetCurrentHeapAlignmentOffset()
{
    return static_cast<HeapAlignmentOffset>(CurrentRow().alignmentOffset.Top());
}

void PushHeapAllocDirection(HeapAllocDirection direction)
{
    Push(CurrentRow().direction, direction, "Heap direction");
}

void PopHeapAllocDirection()
{
    Pop(CurrentRow().direction, "Heap direction");
}

HeapAllocDirection GetCurrentHeapAllocDirection()
{
    return static_cast<HeapAllocDirection>(CurrentRow().direction.Top());
}

void BeginAllocGroup(AllocGroup group)
{
    Push(CurrentRow().groupId, group, "Allocation group");
}

void EndAllocGroup()
{
    Pop(CurrentRow().groupId, "Allocation group");
}

AllocGroup GetCurrentAllocGroup()
{
    return static_cast<AllocGroup>(CurrentRow().groupId.Top());
}

void BeginAllocType(AllocType type)
{
    Push(CurrentRow().typeId, type, "Allocation type");
}

void EndAllocType()
{
    Pop(CurrentRow().typeId, "Allocation type");
}

// ---- Threads --------------------------------------------------------------------------------------

int GetCurrentThreadIndex()
{
    if (t_index >= 0)
        return t_index;
    const bool main = IsProcessMainThread();
    int index = -1;
    {
        const bool level = OSDisableInterrupts();
        for (int i = 0; i < MAX_REGISTERED_THREADS && index < 0; ++i)
            if (g_threadIndexToThread[i] == &t_identity)
                index = i;
        for (int i = 0; i < MAX_REGISTERED_THREADS && index < 0; ++i)
        {
            if (!g_threadIndexToThread[i])
            {
                g_threadIndexToThread[i] = &t_identity;
                index = i;
            }
        }
        OSRestoreInterrupts(level);
    }
    if (index < 0)
    {
        // The console handed out slot 0 here, sharing the first thread's stacks.
        FatalError("Too many threads: all %d thread slots are taken", MAX_REGISTERED_THREADS);
        return 0;
    }
    // A thread starts with empty stacks, whatever the slot's last owner left
    // (the console kept the old depths).
    g_rows[index] = ThreadRow();
    t_index = index;
    RefreshRoute(g_rows[index]);
    t_slotRelease.armed = true;
    if (main)
        g_mainThreadIndex.store(index, std::memory_order_relaxed);
    return index;
}

bool IsMainThread()
{
    return IsProcessMainThread();
}

void UnregisterCurrentThread()
{
    if (t_index < 0)
        return;
    ScopedLock<CriticalSection> guard(ThreadLock());
    const bool level = OSDisableInterrupts();
    if (g_threadIndexToThread[t_index] == &t_identity)
        g_threadIndexToThread[t_index] = nullptr;
    if (g_mainThreadIndex.load(std::memory_order_relaxed) == t_index)
        g_mainThreadIndex.store(-1, std::memory_order_relaxed);
    OSRestoreInterrupts(level);
    t_index = -1;
    t_route.ready = false;
}

int GetRegisteredThreadCount()
{
    const bool level = OSDisableInterrupts();
    int count = 0;
    for (const void* slot : g_threadIndexToThread)
        if (slot)
            ++count;
    OSRestoreInterrupts(level);
    return count;
}
