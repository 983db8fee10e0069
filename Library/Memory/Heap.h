#pragma once
// A general-purpose heap over a buffer handed to it. Every entry starts with a
// 16-byte header inside the buffer, and the entries tile the buffer. Free
// entries are kept by address in buckets (each bucket a span of the buffer,
// its entries in no order), so that a release or an allocation links and
// unlinks them in a few steps, while the searches in address order (first
// fit, from the top) visit the buckets in order. A heap that long sees only
// best fit (answered by size bins) stops keeping the buckets until the next
// search in address order rebuilds them. Allocated entries are walked
// in address order from the buffer's start (each entry's length leads to the
// next), so no allocation keeps a list of them; each names instead the free
// entry right below it, the one its release may merge with.
//
// Header layout (bytes from the entry's start). The console kept 32-bit
// pointers here; this host keeps 32-bit offsets from the buffer's start so that
// every size stays as on the console:
//   0  memory   offset of the user block of an allocated entry, 0 in a free one
//   4  next     free: next entry of its bucket, NONE at the end;
//               allocated: unused
//   8  prev     free: previous entry of its bucket, NONE at the start;
//               allocated: the free entry that ends where it begins, NONE when
//               there is none
//   12 length << 5 | padding, stored most significant byte first, so that the
//      header's last byte has its low five bits clear (padding is kept 0)
// Between the header and the user block lie p padding bytes (0-31); when p > 0
// the byte just before the user block holds p. A user pointer u therefore
// leads back to its entry at u - (byte(u - 1) & 0x1F) - 16.

#include "Library/Memory/HeapLock.h"

#include <cstdint>

class Heap
{
public:
    enum DumpType
    {
        DUMP_NO_CONTENT = 0,
        DUMP_HEX_DATA = 1,
        DUMP_STRING_DATA = 2,
    };

    static constexpr unsigned HEADER_SIZE = 16;
    static constexpr unsigned MIN_SPLIT_SIZE = 8;
    static constexpr unsigned MAX_ALIGNMENT = 32;
    // The header's length field has 27 bits.
    static constexpr unsigned MAX_SIZE = (1u << 27) - 1;
    // The free entries' size bins (host memory beside the buffer).
    struct SizeBins;

    // Selector 0 gives 4096 lookup buckets, any other 512.
    Heap(unsigned selector, const char* name);
    Heap(unsigned selector, unsigned char* buffer, unsigned size, unsigned alignment, const char* name,
         DumpType dump = DUMP_NO_CONTENT, bool findBest = true);
    virtual ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // The whole buffer becomes one free entry.
    void Init(unsigned char* buffer, unsigned size, unsigned alignment);

    // Alignment 0 means the default alignment; the user pointer plus the offset
    // is a multiple of the alignment (a power of two up to 32). Null when
    // nothing fits.
    virtual void* Alloc(unsigned size, unsigned alignment = 0, unsigned alignmentOffset = 0);
    virtual void Free(void* block);
    // Takes the highest fitting free entry and places the block at its top.
    virtual void* AllocFromEnd(unsigned size, unsigned alignment = 0, unsigned alignmentOffset = 0);
    virtual void Dump();
    void DumpCallStacks();

    // Allocated entries, the sum of free entry lengths and the largest one.
    void GetStatistics(unsigned& allocatedBlocks, unsigned& freeBytes, unsigned& largestFree);

    const char* GetName() const { return name; }
    unsigned char* GetBuffer() const { return bufferPtr; }
    unsigned GetSize() const { return size; }
    unsigned GetDefaultAlignment() const { return defaultAlignment; }
    bool IsFindBest() const { return findBest; }
    void SetFindBest(bool best) { findBest = best; }
    bool Contains(const void* p) const
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        return bufferPtr && c >= bufferPtr && c < bufferPtr + size;
    }
    HeapLock& GetLock() { return lock; }
    // The entry (header) address of a block this heap handed out, or null.
    unsigned char* GetEntryOf(const void* block);
    // The length (header included) of the entry of a block, or 0.
    unsigned GetEntryLength(const void* block);
    // The address of the first free entry and of the largest (first of equals).
    unsigned char* GetFirstFreeEntry();
    unsigned char* GetLargestFreeEntry(unsigned* length = nullptr);
    unsigned GetFreeEntryCount();

protected:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    // Hooks for SmartHeap's dump of non-chunk blocks.
    virtual bool IsInternalBlock(const unsigned char*) const { return false; }
    void DumpBlock(const unsigned char* user, unsigned length) const;

    // Entry field access (offsets from bufferPtr).
    uint32_t Memory(uint32_t e) const;
    uint32_t Next(uint32_t e) const;
    uint32_t Prev(uint32_t e) const;
    uint32_t Length(uint32_t e) const;
    void SetMemory(uint32_t e, uint32_t v);
    void SetNext(uint32_t e, uint32_t v);
    void SetPrev(uint32_t e, uint32_t v);
    void SetLength(uint32_t e, uint32_t length);

    uint32_t Padding(uint32_t e, unsigned alignment, unsigned offset) const;
    bool Fits(uint32_t e, unsigned size, unsigned alignment, unsigned offset) const;
    uint32_t Bucket(uint32_t e) const;
    void ClearFreeIndexes();
    // The free entries' buckets: linking in, taking out, and `with` taking
    // old's place.
    void FreeInsert(uint32_t e);
    void BucketInsert(uint32_t e);
    void FreeUnlink(uint32_t e);
    void FreeReplace(uint32_t old, uint32_t with);
    // The lowest-addressed fitting free entry, or from the top the highest
    // (NONE when none fits); with `request` 0 and alignment 1 every entry fits.
    uint32_t FindFitting(bool fromTop, unsigned request, unsigned alignment, unsigned offset);
    // Best fit over every free entry, for a request that entries too small
    // for the size bins could hold.
    uint32_t FindBestWalking(unsigned request, unsigned alignment, unsigned offset);
    template <class F> void ForEachBucket(bool down, F f);
    // The buckets are kept only while searches in address order come now and
    // then; after this many operations without one they are dropped, and the
    // next such search rebuilds them from the entries that tile the buffer.
    static constexpr unsigned QUIET_OPERATIONS = 4096;
    bool StillIndexed();
    void IndexAddresses();
    template <class F> void ForEachFree(F f);
    // Records that the entry at `at` (allocated, or the buffer's end) now has
    // `below` (a free entry, or NONE) right below it.
    void SetFreeBelow(uint32_t at, uint32_t below);
    void* FinishAlloc(uint32_t e, unsigned alignment, unsigned offset);
    uint32_t EntryOf(const void* block) const; // NONE when not a live block of this heap
    // Whether the block at an offset below size is live, its entry then in e.
    bool EntryAt(uint32_t at, uint32_t& e) const;
    // The small-block heap's blocks that follow its 4-byte owner word: Alloc
    // for the word and size bytes, the word written 0 and the pointer past it
    // returned; and the release of such an entry given the word's address,
    // which lies in the buffer.
    void* AllocAfterWord(unsigned size, unsigned alignment, unsigned alignmentOffset);
    void FreeInBuffer(unsigned char* block);
    // The operations for a caller that holds the lock already (the
    // small-block heap around its pools).
    void* AllocHeld(unsigned size, unsigned alignment, unsigned alignmentOffset);
    void* AllocFromEndHeld(unsigned size, unsigned alignment, unsigned alignmentOffset);
    void FreeHeld(void* block);
    // Inlined into each entry: an entry is one frame.
    template <unsigned FIXED>
    __attribute__((always_inline)) void* AllocBody(unsigned size, unsigned alignment, unsigned alignmentOffset);
    template <bool IN_BUFFER> __attribute__((always_inline)) void FreeBody(void* block);
    // Alloc and Free when the lock's short way is closed.
    void* AllocLocked(unsigned size, unsigned alignment, unsigned alignmentOffset);
    void FreeLocked(void* block);

    const char* name;
    unsigned freeCount = 0;
    unsigned allocatedCount = 0;
    unsigned size = 0;
    unsigned char* bufferPtr = nullptr;
    unsigned headerSize = HEADER_SIZE;
    unsigned minSplitSize = MIN_SPLIT_SIZE;
    DumpType dump = DUMP_NO_CONTENT;
    // A request's alignment and offset travel as arguments, not as state of
    // the heap: nothing is left to reset after it.
    unsigned defaultAlignment = 4;
    bool findBest = true;
    HeapLock lock;
    unsigned lookupTableSize;
    // Host: each heap owns its bucket table (the console shared one static
    // array between at most four heaps; tests build many): the first free
    // entry of each bucket, followed by the bitmap of the buckets that hold any.
    uint32_t* freeLookupTable = nullptr;
    // Whether the bucket table holds every free entry now.
    bool addressIndexed = true;
    unsigned quietOperations = 0;
    // The size bins over the free entries, their bitmap and counts, in the
    // same block of host memory before the bucket table.
    SizeBins* sizeIndex = nullptr;
    unsigned sizePerLookup = 0;
    unsigned bucketShift = 0;
};
