/*
 * Carves fixed-size elements out of chunks and keeps the free ones on a list threaded through the
 * elements themselves. Alloc and Free in the header work on the head of that list, Grow refills it
 * from a new chunk, and Minimize gives back chunks whose elements are all free. PrepareAfterOTI
 * moves both lists to a frozen pair whose chunks only Clear returns. Chunks go back the way they
 * came, so the heap must outlive the pool.
 */
#include "Library/Memory/MemoryPool.h"

#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{

constexpr unsigned POINTER_LINK = sizeof(void*);

} // namespace

MemoryPool::MemoryPool(unsigned elementSize, Heap* h) : esize(elementSize), heap(h), smartHeap(nullptr)
{
    // With a smaller element, the 4-byte offset of a free one would run over into its neighbour.
    if (esize < 4)
        esize = 4;
    if (!heap && esize < POINTER_LINK)
        esize = POINTER_LINK;
}

MemoryPool::MemoryPool(unsigned elementSize, SmartHeap* h) : esize(elementSize), heap(h), smartHeap(h)
{
    if (esize < 4)
        esize = 4;
}

MemoryPool::~MemoryPool()
{
    Clear();
}

unsigned char* MemoryPool::AllocChunk()
{
    // Tested before heap, which points at the same object when the pool was built on a SmartHeap.
    // FreeChunk chooses in the same order, so each chunk returns through the matching call.
    if (smartHeap)
        return static_cast<unsigned char*>(smartHeap->AllocDirect(CHUNK_SIZE));
    if (heap)
        return static_cast<unsigned char*>(heap->Alloc(CHUNK_SIZE, 0, 0));
    // The chunk link is a whole pointer here: with 8-byte pointers the chunk takes 8176 + 8 = 8184
    // bytes, not CHUNK_SIZE.
    return static_cast<unsigned char*>(::operator new(CHUNK_ELEMENT_BYTES + POINTER_LINK, std::nothrow));
}

void MemoryPool::FreeChunk(unsigned char* chunk)
{
    if (smartHeap)
        smartHeap->FreeDirect(chunk);
    else if (heap)
        heap->Free(chunk);
    else
        ::operator delete(chunk);
}

void MemoryPool::FreeChunkList(unsigned char* list)
{
    while (list)
    {
        // The link lies inside the chunk, so it is read before the chunk is given back.
        unsigned char* next = ChunkNext(list);
        FreeChunk(list);
        list = next;
    }
}

// Expects an empty free list, as Alloc ensures: head is overwritten, and free elements still on it
// would be lost to the pool. On failure nothing has changed.
bool MemoryPool::Grow()
{
    unsigned char* chunk = AllocChunk();
    if (!chunk)
        return false;
    SetChunkNext(chunk, chunks);
    chunks = chunk;
    const unsigned count = GetElementsPerChunk();
    // Links the elements in address order. With 64-byte elements there are 127: offset 0 leads to
    // 64 and so on up to 8064, which ends the list; the last 48 bytes before the chunk link stay
    // unused.
    for (unsigned i = 0; i + 1 < count; ++i)
        StoreLink(chunk + i * esize, chunk + (i + 1) * esize);
    StoreLink(chunk + (count - 1) * esize, nullptr);
    head = chunk;
    return true;
}

// linkOffset says where a node keeps its link: 0 for free elements, CHUNK_ELEMENT_BYTES for
// chunks. Returns the new head; the old one may now be anywhere in the list.
unsigned char* MemoryPool::SortList(unsigned char* list, unsigned linkOffset) const
{
    // Bottom-up merge sort of a singly linked list by address; no allocation.
    auto next = [&](unsigned char* p) { return LoadLink(p + linkOffset); };
    auto setNext = [&](unsigned char* p, unsigned char* n) { StoreLink(p + linkOffset, n); };
    unsigned count = 0;
    for (unsigned char* p = list; p; p = next(p))
        ++count;
    // Each pass merges neighbouring sorted runs of width nodes. Five nodes take passes of width 1,
    // 2 and 4; an empty or single-node list takes none.
    for (unsigned width = 1; width < count; width *= 2)
    {
        unsigned char* result = nullptr;
        unsigned char* tail = nullptr;
        unsigned char* rest = list;
        while (rest)
        {
            unsigned char* a = rest;
            unsigned char* b = a;
            unsigned na = 0;
            while (b && na < width)
            {
                b = next(b);
                ++na;
            }
            // The start of the next pair of runs is found now, because merging rewrites the links
            // that lead there.
            unsigned char* after = b;
            unsigned nb = 0;
            while (after && nb < width)
            {
                after = next(after);
                ++nb;
            }
            while (na > 0 || (nb > 0 && b))
            {
                unsigned char* take;
                if (na > 0 && (nb == 0 || !b || a < b))
                {
                    take = a;
                    // Stepping on must come before the node is linked behind: its own link is
                    // overwritten once it is the tail and another node follows.
                    a = next(a);
                    --na;
                }
                else
                {
                    take = b;
                    b = next(b);
                    --nb;
                }
                if (tail)
                    setNext(tail, take);
                else
                    result = take;
                tail = take;
            }
            rest = after;
        }
        // The last node taken may still point into the middle of the merged list; without this the
        // list could loop.
        if (tail)
            setNext(tail, nullptr);
        list = result;
    }
    return list;
}

void MemoryPool::Minimize()
{
    const unsigned perChunk = GetElementsPerChunk();
    const unsigned span = perChunk * esize;
    // With both lists in address order, one walk over the chunks meets each chunk's free elements
    // as one consecutive run.
    unsigned char* freeList = SortList(head, 0);
    unsigned char* chunkList = SortList(chunks, CHUNK_ELEMENT_BYTES);

    unsigned char* keptChunks = nullptr;
    unsigned char* freeHead = nullptr;
    unsigned char* freeTail = nullptr;
    while (chunkList)
    {
        unsigned char* chunk = chunkList;
        chunkList = ChunkNext(chunk);
        // Free elements below this chunk belong to frozen chunks: the current
        // free list forgets them.
        while (freeList && freeList < chunk)
            freeList = LoadLink(freeList);
        unsigned char* first = freeList;
        unsigned char* last = nullptr;
        unsigned count = 0;
        while (freeList && freeList < chunk + span)
        {
            last = freeList;
            freeList = LoadLink(freeList);
            ++count;
        }
        // All elements are free. The run is simply not joined to the kept list, and freeList has
        // already moved past it, so no link is read from the chunk after it is freed.
        if (count == perChunk)
        {
            FreeChunk(chunk);
            continue;
        }
        // Live elements remain: keep the chunk and its free elements.
        SetChunkNext(chunk, keptChunks);
        keptChunks = chunk;
        if (count > 0)
        {
            // The last kept element still links to whatever followed it, possibly in a freed
            // chunk; it is redirected to this run.
            if (freeTail)
                StoreLink(freeTail, first);
            else
                freeHead = first;
            freeTail = last;
        }
    }
    // Cuts off what followed the last kept run, including free elements that lie above the last
    // current chunk.
    if (freeTail)
        StoreLink(freeTail, nullptr);
    chunks = keptChunks;
    head = freeHead;
}

void MemoryPool::Clear()
{
    // Elements still in use vanish with their chunks, and nothing is run on them.
    FreeChunkList(chunks);
    FreeChunkList(otiChunks);
    chunks = otiChunks = nullptr;
    head = otiHead = nullptr;
}

void MemoryPool::PrepareAfterOTI()
{
    // The frozen chunks are kept apart; a later Minimize never returns them.
    // Chunks frozen by an earlier mark stay frozen too.
    if (otiChunks)
    {
        // Puts the current chunks in front of the frozen ones. With no chunk since the last mark,
        // the frozen list stays as it is.
        unsigned char* last = chunks;
        if (last)
        {
            while (ChunkNext(last))
                last = ChunkNext(last);
            SetChunkNext(last, otiChunks);
            otiChunks = chunks;
        }
    }
    else
    {
        otiChunks = chunks;
    }
    otiHead = head;
    // With no head left, the next Alloc grows a fresh chunk instead of filling frozen ones. An
    // element of a frozen chunk freed later still joins the current list, and can be reused until
    // Minimize drops it.
    chunks = nullptr;
    head = nullptr;
}

unsigned MemoryPool::GetChunkCount() const
{
    unsigned count = 0;
    for (unsigned char* c = chunks; c; c = ChunkNext(c))
        ++count;
    return count;
}

unsigned MemoryPool::GetOTIChunkCount() const
{
    unsigned count = 0;
    for (unsigned char* c = otiChunks; c; c = ChunkNext(c))
        ++count;
    return count;
}

// Counts the current list only; free elements set aside by PrepareAfterOTI are left out.
unsigned MemoryPool::GetFreeCount() const
{
    unsigned count = 0;
    for (unsigned char* e = head; e; e = LoadLink(e))
        ++count;
    return count;
}

// True only for the exact start of a chunk, unlike Owns, which accepts addresses within it.
bool MemoryPool::IsChunk(const void* p) const
{
    for (int list = 0; list < 2; ++list)
        for (unsigned char* c = list ? otiChunks : chunks; c; c = ChunkNext(c))
            if (c == p)
                return true;
    return false;
}

bool MemoryPool::Owns(const void* p) const
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (int list = 0; list < 2; ++list)
        for (unsigned char* c = list ? otiChunks : chunks; c; c = ChunkNext(c))
            if (b >= c && b < c + CHUNK_ELEMENT_BYTES)
                return true;
    return false;
}

// Walks the lists from the start, so the cost grows with the number of free elements;
// ForEachLiveElement pays it for every element.
bool MemoryPool::IsFree(const void* element) const
{
    for (unsigned char* e = head; e; e = LoadLink(e))
        if (e == element)
            return true;
    for (unsigned char* e = otiHead; e; e = LoadLink(e))
        if (e == element)
            return true;
    return false;
}
