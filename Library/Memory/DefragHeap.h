#pragma once
// A heap whose blocks belong to MovableMemory handles, so that it can move
// them and close the holes that streamed data leaves behind. Every block has a
// 32-byte header in front of its data inside the heap's buffer; used and free
// blocks are kept in two lists in address order, free neighbours merge at once.
// Defragmentation runs in single steps so that the caller can stop at its time
// budget.

#include "Library/Platform/Platform.h"
#include "Library/Threads/CriticalSection.h"

#include <memory>
#include <vector>

class MovableMemory;

class DefragHeap
{
public:
    // The header in front of every block, inside the buffer.
    struct MemoryEntry
    {
        unsigned length;              // the whole block, header included
        MovableMemory* movableMemory; // the owner of a used block, null when free
        MemoryEntry* next;
        MemoryEntry* prev;

        unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + HEADER_SIZE; }
        unsigned char* End() { return reinterpret_cast<unsigned char*>(this) + length; }
    };

    static constexpr unsigned HEADER_SIZE = 32;
    static constexpr unsigned MIN_SPLIT_SIZE = 1024;

    // Allocates the buffer (32-byte aligned) under the hint and the streaming
    // allocation group, as one free block of size bytes.
    DefragHeap(unsigned size, HeapHint hint);
    // Host addition: a heap over the caller's memory, which must outlive it.
    // The start is moved up to the next 32-byte boundary.
    DefragHeap(unsigned char* memory, unsigned size, HeapHint hint);
    // Blocks still placed must have been freed before.
    ~DefragHeap();
    DefragHeap(const DefragHeap&) = delete;
    DefragHeap& operator=(const DefragHeap&) = delete;

    // Places the block in the best-fitting free entry; false when none is
    // large enough. The owner learns its address through OnMemoryAllocated.
    bool Alloc(MovableMemory* block);
    // Frees the block; a block that is not in this heap is ignored.
    void Free(MovableMemory* block);
    // Moves blocks to grow the free areas; with singleStep at most one block.
    // Returns whether anything moved.
    bool Defragmentation(bool singleStep);

    // The longest free entry (the first of equals), or null.
    MemoryEntry* GetBiggestFree() const;
    // The bytes of the free entries minus one header: what one more block
    // could at best take.
    unsigned GetFreeMemory() const;
    HeapHint GetHeapHint() const { return hint; }

    // Host additions for tools and tests.
    unsigned GetSize() const { return size; }
    unsigned char* GetBuffer() const { return bufferPtr; }
    unsigned GetUsedCount() const;
    unsigned GetFreeCount() const;
    // The length of the entry holding the block (header included), 0 if the
    // block is not in this heap.
    unsigned GetEntryLength(MovableMemory* block) const;
    // Checks the lists against the buffer: address order, every byte in
    // exactly one entry, no two free entries touching, every owner pointing at
    // its data. Reports the first problem through Error.
    bool Validate() const;
    // The heap's lock, for callers that need several operations at once.
    CriticalSection& GetLock() const { return lock; }
    // Defragmentation steps waiting for a block to be unpinned.
    unsigned GetPinWaiters() const;
    // A block of this heap was unpinned (MovableMemory::Unlock).
    void NotifyUnpinned();

    float criticalPercent = 0.1f;

private:
    void InitBuffer(unsigned char* memory, unsigned bytes);

    MemoryEntry* EntryAt(unsigned char* address) const { return reinterpret_cast<MemoryEntry*>(address); }
    bool IsInBuffer(const void* address) const;
    MemoryEntry* FindUsedEntry(MovableMemory* block) const;

    MemoryEntry*& CursorOf(MemoryEntry*& first);
    void Unlink(MemoryEntry*& first, MemoryEntry* entry);
    void InsertSorted(MemoryEntry*& first, MemoryEntry* entry);
    void ReplaceInList(MemoryEntry*& first, MemoryEntry* oldEntry, MemoryEntry* newEntry);

    // Cuts usedLength bytes off the free entry (at its start or its end) when
    // the rest is worth keeping, else takes it whole. The returned entry is
    // out of both lists.
    MemoryEntry* TakeFromFree(MemoryEntry* entry, unsigned usedLength, bool atStart);
    void FreeEntry(MemoryEntry* entry);

    static MemoryEntry* FindBestFit(MemoryEntry* list, bool smallest, unsigned n, unsigned maxN,
                                    const MemoryEntry* lowest, const MemoryEntry* highest, bool movableOnly);
    static MemoryEntry* FindNeighbour(const MemoryEntry* entry, MemoryEntry* list, bool after);
    static bool IsEntryMovable(const MemoryEntry* entry);
    MemoryEntry* FreeEntryBefore(MemoryEntry* entry) const;
    MemoryEntry* FreeEntryAfter(MemoryEntry* entry) const;

    enum StepResult
    {
        STEP_NONE,  // nothing to move
        STEP_MOVED, // one block moved
        STEP_RETRY, // waited for a pinned block; choose again
    };
    StepResult Move(MemoryEntry* freeEntry, MemoryEntry* usedEntry, bool atStart);
    // Lets the heap's lock go until a block is unpinned.
    void WaitForUnpin(MovableMemory* owner);
    StepResult ExactStep();
    StepResult RelaxedStep();
    StepResult MoveIntoNeighbours(MemoryEntry* block, MemoryEntry* before, MemoryEntry* after);

    // Copy to memory that the graphics hardware reads, then make it visible.
    static void CopyMovedData(unsigned char* destination, const unsigned char* source, unsigned bytes);

    MemoryEntry* firstAlloc = nullptr;
    MemoryEntry* firstFree = nullptr;
    // The entry each list had inserted last (or null), always on its list:
    // where a sorted insertion starts when it can.
    MemoryEntry* allocCursor = nullptr;
    MemoryEntry* freeCursor = nullptr;
    unsigned size = 0;
    unsigned headerSize = HEADER_SIZE;
    unsigned minSplitSize = MIN_SPLIT_SIZE;
    unsigned char* bufferPtr = nullptr;
    HeapHint hint;
    mutable CriticalSection lock;
    std::vector<MemoryEntry*> compositeAllocLefts;
    std::vector<MemoryEntry*> compositeAllocRights;
    std::vector<unsigned> compositeSizes;
    std::vector<unsigned> compositeOrder; // host: the composites sorted by span

    unsigned char* ownedMemory = nullptr; // what the heap allocated, null over caller memory
    struct PinSignal;
    std::unique_ptr<PinSignal> pinSignal;
};
