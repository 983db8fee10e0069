/*
 * Alloc pops and Free pushes at the head of the index list, so both take constant time and the
 * cell freed last is handed out next.
 */
#include "Library/Memory/FixedMemoryPool.h"

#include "Library/Debug/Debug.h"

#include <cstring>

FixedMemoryPool::FixedMemoryPool(unsigned size, unsigned n)
    : elementSize(size < 4 ? 4 : (size + 3u) & ~3u), count(n), freeCount(n), firstFree(n ? 0 : END)
{
    // The product is formed in size_t because it may exceed 32 bits; an empty pool still allocates
    // one cell.
    cells = new unsigned char[static_cast<size_t>(elementSize) * (count ? count : 1)];
    for (unsigned i = 0; i < count; ++i)
    {
        const uint32_t next = i + 1 < count ? i + 1 : END;
        std::memcpy(cells + static_cast<size_t>(i) * elementSize, &next, sizeof(next));
    }
}

FixedMemoryPool::~FixedMemoryPool() { delete[] cells; }

void* FixedMemoryPool::Alloc()
{
    if (firstFree == END)
        return nullptr;
    unsigned char* cell = cells + static_cast<size_t>(firstFree) * elementSize;
    // The link must be read before the caller overwrites the cell; the last free cell yields END.
    std::memcpy(&firstFree, cell, sizeof(firstFree));
    --freeCount;
    return cell;
}

bool FixedMemoryPool::Owns(const void* p) const
{
    const unsigned char* c = static_cast<const unsigned char*>(p);
    // With 8-byte cells, a pointer 12 bytes in leaves remainder 4 and is refused.
    return c >= cells && c < cells + static_cast<size_t>(elementSize) * count &&
           static_cast<size_t>(c - cells) % elementSize == 0;
}

void FixedMemoryPool::Free(void* cell)
{
    if (!cell)
        return;
    if (!Owns(cell))
    {
        Error("FixedMemoryPool::Free: %p is not a cell of this pool\n", cell);
        return;
    }
    std::memcpy(cell, &firstFree, sizeof(firstFree));
    firstFree = static_cast<uint32_t>((static_cast<unsigned char*>(cell) - cells) / elementSize);
    ++freeCount;
}
