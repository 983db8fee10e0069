#pragma once
// A pool of fixed-size elements carved from 8180-byte chunks: 8176 bytes of
// elements followed by the link to the next chunk of its list. A free
// element's first bytes link to the next free element. Chunks come from the
// pool's heap (a SmartHeap's plain blocks, another heap's Alloc) or, without
// a heap, from operator new.
//
// Links: the console stored 32-bit pointers. With a heap this host stores
// 32-bit offsets from the heap's buffer (0 = none: no element or chunk starts
// there), so element counts stay as on the console (127 elements of 64 bytes
// per chunk). A pool without a heap has no such base: it stores whole pointers,
// its elements are at least pointer-sized and its chunk link is 8 bytes.
// No lock of its own: its owner locks around it.

#include "Library/Memory/Heap.h"

#include <cstdint>
#include <cstring>

class SmartHeap;

class MemoryPool
{
public:
    static constexpr unsigned CHUNK_ELEMENT_BYTES = 8176;
    static constexpr unsigned CHUNK_SIZE = 8180;

    MemoryPool(unsigned elementSize, Heap* heap);
    // A pool fed with the plain blocks of a small-block heap.
    MemoryPool(unsigned elementSize, SmartHeap* heap);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // The head element, growing a chunk first when none is free; null when no
    // chunk can be had. Inline: it is most of a small block's cost.
    void* Alloc()
    {
        if (!head && !Grow())
            return nullptr;
        unsigned char* element = head;
        head = LoadLink(element);
        return element;
    }
    // The head element, or null when none is free (no growing).
    void* TakeFree()
    {
        unsigned char* element = head;
        if (element)
            head = LoadLink(element);
        return element;
    }
    // Last freed, first reused.
    void Free(void* element)
    {
        if (!element)
            return;
        unsigned char* e = static_cast<unsigned char*>(element);
        StoreLink(e, head);
        head = e;
    }
    bool Grow();
    // Returns the chunks obtained since the last one-time-init mark that are
    // wholly free; chunks with live elements stay, with their free elements.
    void Minimize();
    // Returns the chunks of both lists.
    void Clear();
    // Freezes the chunks filled so far and their free elements.
    void PrepareAfterOTI();

    unsigned GetElementSize() const { return esize; }
    unsigned GetElementsPerChunk() const { return CHUNK_ELEMENT_BYTES / esize; }
    unsigned GetChunkCount() const;
    unsigned GetOTIChunkCount() const;
    unsigned GetFreeCount() const;
    // Whether p lies in one of the pool's chunks (current or frozen).
    bool Owns(const void* p) const;
    bool IsChunk(const void* p) const;
    // Whether the element is on the current or the frozen free list.
    bool IsFree(const void* element) const;
    // Calls visit(element) for every element not on either free list.
    template <class F> void ForEachLiveElement(F visit) const
    {
        for (int list = 0; list < 2; ++list)
            for (unsigned char* chunk = list ? otiChunks : chunks; chunk; chunk = ChunkNext(chunk))
                for (unsigned i = 0; i < GetElementsPerChunk(); ++i)
                    if (!IsFree(chunk + i * esize))
                        visit(chunk + i * esize);
    }

private:
    unsigned char* LoadLink(const unsigned char* at) const
    {
        if (heap)
        {
            uint32_t offset;
            std::memcpy(&offset, at, 4);
            return offset ? heap->GetBuffer() + offset : nullptr;
        }
        unsigned char* p;
        std::memcpy(&p, at, sizeof(p));
        return p;
    }
    void StoreLink(unsigned char* at, const unsigned char* target) const
    {
        if (heap)
        {
            const uint32_t offset = target ? static_cast<uint32_t>(target - heap->GetBuffer()) : 0;
            std::memcpy(at, &offset, 4);
            return;
        }
        std::memcpy(at, &target, sizeof(target));
    }
    unsigned char* ChunkNext(const unsigned char* chunk) const
    {
        return LoadLink(chunk + CHUNK_ELEMENT_BYTES);
    }
    void SetChunkNext(unsigned char* chunk, const unsigned char* next) const
    {
        StoreLink(chunk + CHUNK_ELEMENT_BYTES, next);
    }
    unsigned char* AllocChunk();
    void FreeChunk(unsigned char* chunk);
    void FreeChunkList(unsigned char* list);
    unsigned char* SortList(unsigned char* list, unsigned linkOffset) const;

    unsigned esize;
    Heap* heap;
    SmartHeap* smartHeap;
    unsigned char* chunks = nullptr;
    unsigned char* head = nullptr;
    unsigned char* otiChunks = nullptr;
    unsigned char* otiHead = nullptr;
};
