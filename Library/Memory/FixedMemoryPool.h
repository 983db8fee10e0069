#pragma once
// A fixed number of equal cells in one block, handed out from a free list.
// The list links cells by 32-bit index kept in the free cells themselves, so a
// 4-byte cell suffices on a 64-bit host. Not locked: the owner serialises use.

#include <cstdint>

class FixedMemoryPool
{
public:
    // elementSize is rounded up to a multiple of 4 (at least 4).
    FixedMemoryPool(unsigned elementSize, unsigned count);
    ~FixedMemoryPool();
    FixedMemoryPool(const FixedMemoryPool&) = delete;
    FixedMemoryPool& operator=(const FixedMemoryPool&) = delete;

    // A free cell, or null when all are in use.
    void* Alloc();
    // Returns a cell; a pointer that is not a cell of this pool is reported and ignored.
    void Free(void* cell);

    bool Owns(const void* p) const;
    unsigned GetCapacity() const { return count; }
    unsigned GetFreeCount() const { return freeCount; }
    unsigned GetElementSize() const { return elementSize; }

private:
    static constexpr uint32_t END = 0xFFFFFFFFu;

    unsigned char* cells;
    unsigned elementSize;
    unsigned count;
    unsigned freeCount;
    uint32_t firstFree;
};
