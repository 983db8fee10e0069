/*
 * Sends small requests to the pools and the rest to the underlying heap, and finds each block's
 * way back from the owner word in front of it. A block from Alloc or AllocFromEnd goes back
 * through Free. AllocWithKnownSize pairs with FreeWithKnownSize, and AllocDirect with FreeDirect,
 * because those blocks carry no word. PrepareAfterOTI sets the one-time-initialisation mark and
 * BeforeOTIExit clears it; in between, releases at or below the mark are counted and the first is
 * reported.
 */
#include "Library/Memory/SmartHeap.h"

#include "Library/Debug/Debug.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{

const char* const POOL_LABELS[SmartHeap::POOL_COUNT] = {"8 B", "16 B", "32 B", "64 B", "96 B", "128 B"};

} // namespace

SmartHeap::SmartHeap(unsigned selector, const char* heapName, bool poolsEnabled, unsigned poolAlign)
    : Heap(selector, heapName), memPoolsEnabled(poolsEnabled), poolAlignment(poolAlign < 4 ? 4 : poolAlign)
{
    BuildPools();
}

SmartHeap::SmartHeap(unsigned selector, unsigned char* heapBuffer, unsigned heapSize, unsigned alignment,
                     const char* heapName, Heap::DumpType dumpType, bool best, bool owns, unsigned poolAlign)
    : Heap(selector, heapBuffer, heapSize, alignment, heapName, dumpType, best), ownsBuffer(owns),
      buffer(heapBuffer), memPoolsEnabled(true), poolAlignment(poolAlign < 4 ? 4 : poolAlign)
{
    BuildPools();
}

void SmartHeap::BuildPools()
{
    // A ceiling of 0 lies below any real alignment, so with the pools off the test in the inline
    // Alloc sends requests on to the heap.
    poolCeiling = memPoolsEnabled ? poolAlignment : 0;
    for (int i = 0; i < POOL_COUNT; ++i)
    {
        // The mask needs a power-of-two alignment. At 16 the 8-byte limit becomes (8 + 15) & ~15 =
        // 16, the same element size as the next pool.
        const unsigned esize = (POOL_LIMITS[i] + poolAlignment - 1) & ~(poolAlignment - 1);
        new (poolStorage[i]) MemoryPool(esize, this);
    }
}

SmartHeap::~SmartHeap()
{
    if (ownsBuffer)
    {
        for (int i = 0; i < POOL_COUNT; ++i)
            Pool(i)->Clear();
        Dump();
    }
    // The pools were built by placement new in raw storage, so nothing else runs their
    // destructors. They were given this heap, whose base part still exists here.
    for (int i = 0; i < POOL_COUNT; ++i)
        Pool(i)->~MemoryPool();
    if (ownsBuffer)
    {
        // Forget the blocks before the buffer goes.
        bufferPtr = nullptr;
        delete[] buffer;
    }
}

template <typename SizeOf>
void SmartHeap::CheckOTI(const void* block, SizeOf sizeOf)
{
    // Reported once per heap and counted after: the first such free opens a
    // hole below the boundary that first fit then hands out again, so every
    // later block in it would report as well. The size is looked up only then.
    const unsigned char* mark = memAddressOTI.load(std::memory_order_relaxed);
    if (mark && static_cast<const unsigned char*>(block) <= mark && otiFreeCount++ == 0)
        Error("Freeing memory from solid OTI block: heap '%s' frees a %u-byte block allocated during one-time "
              "initialisation; it is freed all the same, and later ones in this heap are only counted\n",
              name, sizeOf());
}

void* SmartHeap::AllocFromEnd(unsigned request, unsigned alignment, unsigned offset)
{
    ScopedLock<HeapLock> guard(lock);
    // Added in 64 bits: a request of 0xFFFFFFFD would wrap to 1 in 32 bits and yield a tiny block.
    const uint64_t n = uint64_t(request) + OWNER_WORD;
    if (n > 0xFFFFFFFFu)
        return nullptr;
    // Never from a pool. The offset is honoured as well as the owner word.
    unsigned char* block = static_cast<unsigned char*>(
        Heap::AllocFromEndHeld(static_cast<unsigned>(n), alignment, offset + OWNER_WORD));
    if (!block)
        return nullptr;
    StoreOwner(block, 0);
    return block + OWNER_WORD;
}

void* SmartHeap::AllocPooled(int index)
{
    unsigned char* block;
    {
        ScopedLock<HeapLock> guard(lock);
        block = static_cast<unsigned char*>(Pool(index)->Alloc());
    }
    if (!block)
        return nullptr;
    // Index + 1 keeps 0 for heap blocks. A 13-byte request needs 17 with its word, takes the 32 B
    // pool at index 2 and stores 3. The lock is no longer needed, since the element already
    // belongs to this caller.
    StoreOwner(block, static_cast<uint32_t>(index + 1));
    return block + OWNER_WORD;
}

void SmartHeap::FreePooled(int index, unsigned char* element)
{
    ScopedLock<HeapLock> guard(lock);
    Pool(index)->Free(element);
}

void SmartHeap::FreeReported(void* p)
{
    if (!p)
        return;
    ScopedLock<HeapLock> guard(lock);
    unsigned char* block = static_cast<unsigned char*>(p) - OWNER_WORD;
    // BlockSizeOf makes its own HoldsBlock test because this runs before the one below; for a
    // foreign pointer it gives 0 and reads no word.
    CheckOTI(p, [&] { return BlockSizeOf(p); });
    if (!HoldsBlock(p))
    {
        Error("Heap '%s': %p is not a block of this heap; not freed\n", name, p);
        return;
    }
    // A value above the pool count names no pool, so the block is reported and stays allocated.
    const uint32_t owner = LoadOwner(block);
    if (owner == 0)
        Heap::FreeHeld(block);
    else if (owner <= POOL_COUNT)
        Pool(owner - 1)->Free(block);
    else
        Error("Heap '%s': %p has a damaged owner word; not freed\n", name, p);
}

unsigned SmartHeap::BlockSizeOf(const void* p)
{
    const unsigned char* block = static_cast<const unsigned char*>(p) - OWNER_WORD;
    if (!HoldsBlock(p))
        return 0;
    const uint32_t owner = LoadOwner(block);
    if (owner >= 1 && owner <= POOL_COUNT)
        return Pool(owner - 1)->GetElementSize();
    // The heap entry begins at the owner word, not at the address the caller holds.
    return GetEntryLength(block);
}

// Reads the word without a range test, so p must come from Alloc or AllocFromEnd.
int SmartHeap::GetBlockPool(const void* p) const
{
    const unsigned char* block = static_cast<const unsigned char*>(p) - OWNER_WORD;
    const uint32_t owner = LoadOwner(block);
    return (owner >= 1 && owner <= POOL_COUNT) ? static_cast<int>(owner) - 1 : -1;
}

// With no word to add, an 8-byte request fits the 8 B pool, where Alloc would need 12 bytes and
// take the 16 B one.
void* SmartHeap::AllocWithKnownSize(unsigned request)
{
    ScopedLock<HeapLock> guard(lock);
    if (!memPoolsEnabled || request > POOL_LIMITS[POOL_COUNT - 1])
        return Heap::AllocHeld(request, 0, 0);
    return Pool(PoolIndexFor(request))->Alloc();
}

// The size alone picks the pool, so it must lead to the same one as at allocation: 20 and 30 both
// mean 32 B, but 40 would hand the element to the 64 B pool.
void SmartHeap::FreeWithKnownSize(void* p, unsigned request)
{
    if (!p)
        return;
    ScopedLock<HeapLock> guard(lock);
    CheckOTI(p, [&] {
        return !memPoolsEnabled || request > POOL_LIMITS[POOL_COUNT - 1]
                   ? GetEntryLength(p)
                   : Pool(PoolIndexFor(request))->GetElementSize();
    });
    // Pools off: AllocWithKnownSize used the heap for every size.
    if (!memPoolsEnabled || request > POOL_LIMITS[POOL_COUNT - 1])
        Heap::FreeHeld(p);
    else
        Pool(PoolIndexFor(request))->Free(p);
}

void* SmartHeap::AllocDirect(unsigned request)
{
    // Chunks of 16-aligned pools start 4 bytes before a boundary, so that the
    // word after each element's owner word is aligned.
    if (poolAlignment > 4)
        return Heap::Alloc(request, poolAlignment, OWNER_WORD);
    return Heap::Alloc(request, 0, 0);
}

void SmartHeap::FreeDirect(void* p)
{
    if (!p)
        return;
    ScopedLock<HeapLock> guard(lock);
    CheckOTI(p, [&] { return GetEntryLength(p); });
    Heap::FreeHeld(p);
}

void SmartHeap::Minimize()
{
    ScopedLock<HeapLock> guard(lock);
    for (int i = 0; i < POOL_COUNT; ++i)
        Pool(i)->Minimize();
}

void SmartHeap::PrepareAfterOTI()
{
    ScopedLock<HeapLock> guard(lock);
    for (int i = 0; i < POOL_COUNT; ++i)
        Pool(i)->PrepareAfterOTI();
    // A heap without a buffer has no address to mark; only its pools are prepared.
    if (!bufferPtr)
        return;
    unsigned char* largest = GetLargestFreeEntry();
    memAddressOTI.store(largest, std::memory_order_relaxed);
    otiFreeCount = 0;
    if (!largest)
        return;
    const uint32_t mark = static_cast<uint32_t>(largest - bufferPtr);
    const bool wasBest = findBest;
    // First fit makes the Alloc below land in the hole just found; best fit could pick another.
    findBest = false;
    // Close every hole below the largest free entry for good: with alignment 1
    // the block takes its entry whole and cannot be split.
    for (uint32_t e = FindFitting(false, 0, 1, 0); e != NONE && e < mark; e = FindFitting(false, 0, 1, 0))
    {
        // A failed Alloc leaves the hole as it was, and the next search would find it again
        // without end.
        if (!Heap::Alloc(Length(e) - HEADER_SIZE, 1, 0))
            break;
    }
    findBest = wasBest;
}

// With the mark null, FreeHeldBlock takes its short way for the whole buffer again. The filled
// holes stay allocated.
void SmartHeap::BeforeOTIExit()
{
    ScopedLock<HeapLock> guard(lock);
    memAddressOTI.store(nullptr, std::memory_order_relaxed);
}

bool SmartHeap::IsInternalBlock(const unsigned char* block) const
{
    for (int i = 0; i < POOL_COUNT; ++i)
        if (Pool(i)->IsChunk(block))
            return true;
    return false;
}

void SmartHeap::Dump()
{
    ScopedLock<HeapLock> guard(lock);
    if (dump == DUMP_NO_CONTENT)
        return;
    for (int i = 0; i < POOL_COUNT; ++i)
    {
        Message("Heap '%s' pool %s:\n", name, POOL_LABELS[i]);
        const unsigned esize = Pool(i)->GetElementSize();
        Pool(i)->ForEachLiveElement([&](const unsigned char* element) { DumpBlock(element, esize); });
    }
    Heap::Dump();
}
