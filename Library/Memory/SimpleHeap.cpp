/*
 * Manages one caller-supplied area as a row of adjoining blocks, each with its length and used
 * flag in a 4-byte tag at both ends. Free blocks also hold the links of a circular list, stored as
 * offsets from the buffer. Init makes the area one free block, Alloc cuts pieces from the first
 * block that fits, and Free joins a returned block with free neighbours, so two free blocks never
 * lie side by side. No lock is taken here.
 */
#include "Library/Memory/SimpleHeap.h"

#include "Library/Debug/Debug.h"

#include <cstring>

SimpleHeap::SimpleHeap(const char* heapName) : name(heapName) {}

uint32_t SimpleHeap::Tag(uint32_t b) const
{
    uint32_t v;
    std::memcpy(&v, buffer + b, 4);
    return v;
}

// Both tags must always agree: Free reads the end tag of the block in front to find its start, and
// compares the two before it accepts a block.
void SimpleHeap::SetTags(uint32_t b, uint32_t length, bool used)
{
    const uint32_t tag = length | (used ? USED : 0);
    std::memcpy(buffer + b, &tag, 4);
    std::memcpy(buffer + b + length - 4, &tag, 4);
}

uint32_t SimpleHeap::NextFree(uint32_t b) const
{
    uint32_t v;
    std::memcpy(&v, buffer + b + 4, 4);
    return v;
}

uint32_t SimpleHeap::PrevFree(uint32_t b) const
{
    uint32_t v;
    std::memcpy(&v, buffer + b + 8, 4);
    return v;
}

void SimpleHeap::SetNextFree(uint32_t b, uint32_t v)
{
    std::memcpy(buffer + b + 4, &v, 4);
}

void SimpleHeap::SetPrevFree(uint32_t b, uint32_t v)
{
    std::memcpy(buffer + b + 8, &v, 4);
}

void SimpleHeap::Unlink(uint32_t b)
{
    const uint32_t next = NextFree(b);
    // A block that is its own successor is the only one, so the list becomes empty.
    if (next == b)
    {
        freeList = NONE;
        return;
    }
    const uint32_t prev = PrevFree(b);
    SetNextFree(prev, next);
    SetPrevFree(next, prev);
    if (freeList == b)
        freeList = next;
}

void SimpleHeap::PushFront(uint32_t b)
{
    if (freeList == NONE)
    {
        SetNextFree(b, b);
        SetPrevFree(b, b);
    }
    else
    {
        // The list is circular, so the block before the head is the last one; b goes between the
        // two.
        const uint32_t last = PrevFree(freeList);
        SetNextFree(b, freeList);
        SetPrevFree(b, last);
        SetNextFree(last, b);
        SetPrevFree(freeList, b);
    }
    freeList = b;
}

void SimpleHeap::Init(unsigned char* start, unsigned long size, unsigned long align)
{
    if (align < 4 || (align & (align - 1)) != 0)
    {
        Error("'%s': alignment %lu is not a power of two of at least 4; using 4\n", name, align);
        align = 4;
    }
    alignment = static_cast<uint32_t>(align);
    freeList = NONE;
    // A null or too small area leaves the heap in this state: Alloc reports out of memory and Free
    // does nothing.
    buffer = nullptr;
    heapSize = 0;
    if (!start)
        return;
    // User pointers follow the 4-byte tag: place the area so they are aligned.
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    // With start 0x1000 and alignment 16 the area begins at 0x100C, so the first user pointer is
    // 0x1010.
    const uintptr_t area = ((s + 4 + alignment - 1) & ~uintptr_t(alignment - 1)) - 4;
    const uintptr_t end = s + size;
    if (end <= area || end - area < 16)
        return;
    uint64_t managed = (end - area) & ~uint64_t(alignment - 1);
    // Rounded down again because the limit itself is not a multiple of alignments above 16. Block
    // lengths must stay multiples, or later user pointers would lose their alignment.
    if (managed > 0x7FFFFFF0u)
        managed = 0x7FFFFFF0u & ~uint64_t(alignment - 1);
    buffer = reinterpret_cast<unsigned char*>(area);
    heapSize = static_cast<uint32_t>(managed);
    SetTags(0, heapSize, false);
    PushFront(0);
}

void* SimpleHeap::Alloc(unsigned long request)
{
    // Once freed, the block needs these 8 bytes for its two list links.
    if (request < 8)
        request = 8;
    if (freeList != NONE && request < 0x7FFFFFF0u)
    {
        // The 8 extra bytes are the two tags.
        const uint64_t needed = uint64_t(request) + 8;
        uint32_t b = freeList;
        do
        {
            const uint32_t length = Tag(b) & ~USED;
            if (length >= needed)
            {
                // Never more than length, which is itself a multiple of the alignment, so the
                // subtraction below cannot wrap. A request of 100 with alignment 16 needs 108 and
                // takes 112.
                uint32_t c = static_cast<uint32_t>((needed + alignment - 1) & ~uint64_t(alignment - 1));
                uint32_t block = b;
                if (length - c < MIN_BLOCK)
                {
                    // The rest could not hold a free block: hand out all of it.
                    c = length;
                    Unlink(b);
                }
                else
                {
                    // The piece comes from the upper end, so the free block keeps its start and
                    // its place on the list. Taking 112 from a block of 240 at offset 0 leaves 128
                    // free and puts the used block at offset 128.
                    SetTags(b, length - c, false);
                    block = b + length - c;
                }
                SetTags(block, c, true);
                return buffer + block + 4;
            }
            b = NextFree(b);
        } while (b != freeList);
    }
    Error("'%s' is out of memory\n", name);
    return nullptr;
}

void SimpleHeap::Free(void* user)
{
    if (!user || !buffer)
        return;
    unsigned char* p = static_cast<unsigned char*>(user);
    if (p < buffer + 4 || p >= buffer + heapSize)
    {
        Error("'%s': %p is not a block of this heap; not freed\n", name, user);
        return;
    }
    uint32_t b = static_cast<uint32_t>(p - buffer) - 4;
    const uint32_t tag = Tag(b);
    uint32_t length = tag & ~USED;
    // The order matters: the end tag is read only once the length is known to stay inside the
    // heap.
    if (!(tag & USED) || length < 16 || uint64_t(b) + length > heapSize || Tag(b + length - 4) != tag)
    {
        Error("'%s': %p is not a used block of this heap; not freed\n", name, user);
        return;
    }
    // The block at offset 0 has nothing in front. Otherwise the 4 bytes before b are the end tag
    // of the neighbour.
    if (b >= 4 && !(Tag(b - 4) & USED))
    {
        // Join the free block in front, which stays on the list.
        const uint32_t prevLength = Tag(b - 4);
        b -= prevLength;
        length += prevLength;
        SetTags(b, length, false);
    }
    else
    {
        SetTags(b, length, false);
        PushFront(b);
    }
    // One look to each side is enough, since a free neighbour never has another free block next to
    // it.
    const uint32_t next = b + length;
    if (next < heapSize && !(Tag(next) & USED))
    {
        const uint32_t nextLength = Tag(next);
        // The block behind becomes the inside of the joined one, so it must leave the list.
        // Freeing 48 bytes between free blocks of 64 and 32 leaves one block of 144.
        Unlink(next);
        length += nextLength;
        SetTags(b, length, false);
    }
}

unsigned SimpleHeap::BlockLength(const void* user) const
{
    const unsigned char* p = static_cast<const unsigned char*>(user);
    if (!buffer || p < buffer + 4 || p >= buffer + heapSize)
        return 0;
    // The whole block with tags and rounding, not the requested size: 112 for a request of 100 at
    // alignment 16. Expects a pointer obtained from Alloc.
    return Tag(static_cast<uint32_t>(p - buffer) - 4) & ~USED;
}

unsigned SimpleHeap::FreeBlockCount() const
{
    if (freeList == NONE)
        return 0;
    unsigned count = 0;
    uint32_t b = freeList;
    do
    {
        ++count;
        b = NextFree(b);
    } while (b != freeList);
    return count;
}

unsigned SimpleHeap::FreeBytes() const
{
    if (freeList == NONE)
        return 0;
    unsigned bytes = 0;
    uint32_t b = freeList;
    do
    {
        // Tags count too, so even a single free block cannot serve a request of this many bytes.
        bytes += Tag(b) & ~USED;
        b = NextFree(b);
    } while (b != freeList);
    return bytes;
}
