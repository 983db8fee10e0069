#pragma once
// A Heap that serves small requests from six fixed-size pools and marks each
// block with a 4-byte owner word, so that a release finds its pool or heap
// without a search. It also marks the end of one-time initialisation: the free
// holes below its largest free entry are then filled for good and the pools'
// chunks of that time frozen.
//
// Owner word: the console stored the pool's address (or null for a heap
// block); this host stores 0 for a heap block and 1-6 for the pools, keeping
// the word at 4 bytes.
//
// Pool alignment: the pools serve requests aligned to at most poolAlignment.
// At 4 (the console's value) their elements are 8, 16, 32, 64, 96 and 128
// bytes. Where the heap serves the host's operator new, which must return
// 16-aligned memory, it is built with 16: element sizes are rounded up to
// multiples of 16 and each element starts 4 bytes before a 16-byte boundary.

#include "Library/Memory/Heap.h"
#include "Library/Memory/MemoryPool.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

class SmartHeap : public Heap
{
public:
    static constexpr int POOL_COUNT = 6;
    static constexpr unsigned OWNER_WORD = 4;
    static constexpr unsigned POOL_LIMITS[POOL_COUNT] = {8, 16, 32, 64, 96, 128};

    SmartHeap(unsigned selector, const char* name, bool memPoolsEnabled, unsigned poolAlignment = 4);
    SmartHeap(unsigned selector, unsigned char* buffer, unsigned size, unsigned alignment, const char* name,
              Heap::DumpType dump, bool findBest, bool ownsBuffer, unsigned poolAlignment = 4);
    ~SmartHeap() override;

    // Final and inline: the routing calls them on every operator new and
    // delete. While the lock's short way is open a pool's element costs no
    // call at all; a heap block is one call to the heap, which locks itself.
    // The rest goes out of line.
    void* Alloc(unsigned size, unsigned alignment = 0, unsigned alignmentOffset = 0) final
    {
        const unsigned effective = alignment ? alignment : defaultAlignment;
        if (size <= POOL_LIMITS[POOL_COUNT - 1] - OWNER_WORD && effective <= poolCeiling &&
            (alignmentOffset & (effective - 1)) == 0)
        {
            const int index = PoolIndexFor(size + OWNER_WORD);
            if (lock.EnterBiased()) [[likely]]
            {
                unsigned char* block = static_cast<unsigned char*>(Pool(index)->TakeFree());
                lock.LeaveBiased();
                if (block) [[likely]]
                {
                    // The block is the caller's once taken.
                    StoreOwner(block, static_cast<uint32_t>(index + 1));
                    return block + OWNER_WORD;
                }
            }
            return AllocPooled(index);
        }
        return AllocAfterWord(size, alignment, alignmentOffset);
    }
    void* AllocFromEnd(unsigned size, unsigned alignment = 0, unsigned alignmentOffset = 0) override;
    void Free(void* block) final
    {
        if (HoldsBlock(block))
            FreeHeldBlock(block);
        else
            FreeReported(block);
    }
    // Whether a block from Alloc could be this heap's: it and its owner word
    // lie in the buffer (never for null, nor for a heap without a buffer).
    bool HoldsBlock(const void* block) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(bufferPtr);
        return at < size && at >= OWNER_WORD;
    }
    // Free for a block that HoldsBlock: the routing's release, which tells
    // this heap's blocks from others' by that test alone.
    void FreeHeldBlock(void* block)
    {
        unsigned char* p = static_cast<unsigned char*>(block);
        // The owner word is the caller's until the release, and the mark
        // changes only while no other thread allocates: neither needs the
        // lock. Above the mark (or with none set) a release needs no report.
        const unsigned char* mark = memAddressOTI.load(std::memory_order_relaxed);
        if (reinterpret_cast<uintptr_t>(p) > reinterpret_cast<uintptr_t>(mark))
        {
            const uint32_t owner = LoadOwner(p - OWNER_WORD);
            // A pool's element keeps the straight line: its release is a
            // few instructions, a jump would be a good part of them.
            if (owner - 1 < POOL_COUNT) [[likely]]
            {
                if (lock.EnterBiased()) [[likely]]
                {
                    Pool(static_cast<int>(owner) - 1)->Free(p - OWNER_WORD);
                    lock.LeaveBiased();
                    return;
                }
                FreePooled(static_cast<int>(owner) - 1, p - OWNER_WORD);
                return;
            }
            if (owner == 0)
            {
                FreeInBuffer(p - OWNER_WORD);
                return;
            }
        }
        FreeReported(block);
    }
    void Dump() override;

    // Pool blocks without an owner word, for a caller that knows the size at
    // both ends (the string heap).
    void* AllocWithKnownSize(unsigned size);
    void FreeWithKnownSize(void* block, unsigned size);
    // Plain heap blocks without an owner word (the pools' chunks).
    void* AllocDirect(unsigned size);
    void FreeDirect(void* block);

    // Returns the pools' chunks obtained since one-time initialisation that
    // are wholly free.
    void Minimize();
    void PrepareAfterOTI();
    void BeforeOTIExit();

    MemoryPool& GetPool(int index) { return *Pool(index); }
    // The pool (0-5) a block from Alloc came from, or -1 for a heap block.
    int GetBlockPool(const void* block) const;
    const unsigned char* GetOTIAddress() const { return memAddressOTI.load(std::memory_order_relaxed); }
    // Frees at or below the one-time-init boundary so far.
    unsigned GetOTIFreeCount() const { return otiFreeCount; }
    unsigned GetPoolAlignment() const { return poolAlignment; }
    bool ArePoolsEnabled() const { return memPoolsEnabled; }

protected:
    bool IsInternalBlock(const unsigned char* block) const override;

private:
    static uint32_t LoadOwner(const unsigned char* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void StoreOwner(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
    // The pool of each size in 8-byte steps: one load instead of a search.
    struct PoolTable
    {
        signed char index[POOL_LIMITS[POOL_COUNT - 1] / 8 + 1];
    };
    static constexpr PoolTable POOL_TABLE = []
    {
        PoolTable t{};
        int pool = 0;
        for (unsigned step = 0; step < sizeof(t.index); ++step)
        {
            while (step * 8 > POOL_LIMITS[pool])
                ++pool;
            t.index[step] = static_cast<signed char>(pool);
        }
        return t;
    }();
    static int PoolIndexFor(unsigned size) // -1 above 128
    {
        return size > POOL_LIMITS[POOL_COUNT - 1] ? -1 : POOL_TABLE.index[(size + 7) / 8];
    }
    // Free's every case but the common two.
    void FreeReported(void* block);
    // A pool's element under the lock's long way, or after growing the pool.
    void* AllocPooled(int index);
    void FreePooled(int index, unsigned char* element);
    // Reports the first free of a block at or below the one-time-init mark.
    template <typename SizeOf>
    void CheckOTI(const void* block, SizeOf sizeOf);
    // The size of the pool element or heap entry behind an Alloc'd block, or 0.
    unsigned BlockSizeOf(const void* p);
    void BuildPools();

    bool ownsBuffer = false;
    unsigned char* buffer = nullptr;
    // The pools live in place (no pointer to load on the way to a block).
    MemoryPool* Pool(int index)
    {
        return std::launder(reinterpret_cast<MemoryPool*>(poolStorage[index]));
    }
    const MemoryPool* Pool(int index) const
    {
        return std::launder(reinterpret_cast<const MemoryPool*>(poolStorage[index]));
    }

    alignas(MemoryPool) unsigned char poolStorage[POOL_COUNT][sizeof(MemoryPool)];
    bool memPoolsEnabled;
    std::atomic<unsigned char*> memAddressOTI{nullptr};
    unsigned otiFreeCount = 0;
    unsigned poolAlignment;
    // The largest alignment the pools serve: 0 with the pools off.
    unsigned poolCeiling;
};
