/*
 * Serves Bullet's memory requests from the engine heaps, and from the system allocator for
 * alignments above 32. Allocate reserves room in front of the block for a header with the base
 * pointer and the origin; Free reads that header back to return the memory to where it came from.
 */
#include "Game/Physics/BulletMemory.h"

#include "Library/Platform/Platform.h"

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btScalar.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

static_assert(sizeof(btScalar) == 4, "the collision file and the tree image need Bullet built with float");

namespace {

constexpr uint32_t BLOCK_FROM_HEAP = 0x48454150;   // served by the engine heaps
constexpr uint32_t BLOCK_FROM_SYSTEM = 0x53595354; // alignments the heaps do not serve
constexpr unsigned HEAP_MAX_ALIGNMENT = 32;

std::atomic<unsigned long> g_allocations{0};

// Sits just before the block handed to Bullet.
struct BlockHeader
{
    void* base;
    uint32_t origin;
};

void* Allocate(size_t size, int alignment)
{
    // Counted before the outcome is known, so a failed request counts too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    unsigned align = alignment < 16 ? 16u : static_cast<unsigned>(alignment);
    // The header fits in the space the alignment leaves before the block.
    const size_t front = align;
    const bool fromHeap = align <= HEAP_MAX_ALIGNMENT;
    // The system call wants a size that is a multiple of the alignment: 100 bytes at alignment 64
    // need 164 and take 192.
    unsigned char* base = fromHeap ? static_cast<unsigned char*>(MemoryAllocAligned(size + front, align))
                                   : static_cast<unsigned char*>(std::aligned_alloc(align, ((size + front + align - 1) / align) * align));
    if (base == nullptr)
        return nullptr;
    // Moving on by one whole alignment keeps the block aligned like its base.
    unsigned char* block = base + front;
    BlockHeader* header = reinterpret_cast<BlockHeader*>(block) - 1;
    header->base = base;
    header->origin = fromHeap ? BLOCK_FROM_HEAP : BLOCK_FROM_SYSTEM;
    return block;
}

void Free(void* block)
{
    if (block == nullptr)
        return;
    const BlockHeader* header = static_cast<const BlockHeader*>(block) - 1;
    if (header->origin == BLOCK_FROM_HEAP)
        MemoryFree(header->base);
    else
        std::free(header->base);
}

} // namespace

void InstallBulletAllocator()
{
    // The static's initialiser runs once, even when several threads arrive together.
    static const bool installed = []
    {
        btAlignedAllocSetCustomAligned(&Allocate, &Free);
        return true;
    }();
    (void)installed;
}

unsigned long GetBulletAllocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}
