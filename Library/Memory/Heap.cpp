#include "Library/Memory/Heap.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/AddressPoisoning.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/MemoryTracker.h"

#include <cstdlib>
#include <cstring>

namespace
{

uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

uintptr_t AlignUp(uintptr_t v, uintptr_t a)
{
    return (v + a - 1) & ~(a - 1);
}

uintptr_t AlignDown(uintptr_t v, uintptr_t a)
{
    return v & ~(a - 1);
}

bool IsPowerOfTwo(unsigned v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

constexpr uint32_t NONE = 0xFFFFFFFFu;
constexpr unsigned HEADER = Heap::HEADER_SIZE;

// The header's length field: most significant byte first, above 5 padding bits.
uint32_t LoadLength(const unsigned char* header)
{
    const unsigned char* p = header + 12;
    const uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return word >> 5;
}

uint32_t PaddingAt(const unsigned char* buffer, uint32_t e, unsigned alignment, unsigned offset)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer) + e + HEADER + offset;
    return static_cast<uint32_t>(AlignUp(start, alignment) - start);
}

bool FitsAt(const unsigned char* buffer, uint32_t e, unsigned request, unsigned alignment, unsigned offset)
{
    const uint64_t length = LoadLength(buffer + e);
    const uint64_t padding = PaddingAt(buffer, e, alignment, offset);
    return length >= padding && length - padding >= uint64_t(request) + HEADER;
}

// Links e into an address-ordered list right before s, its successor there.
void LinkBefore(unsigned char* buffer, uint32_t& head, uint32_t e, uint32_t s)
{
    const uint32_t prev = Load32(buffer + s + 8);
    Store32(buffer + e + 4, s);
    Store32(buffer + e + 8, prev);
    Store32(buffer + s + 8, e);
    if (prev != NONE)
        Store32(buffer + prev + 4, e);
    else
        head = e;
}

// Best fit would walk every free entry. Every free entry of 24 bytes or more
// is therefore also on one of a set of size bins, linked through its first
// free bytes (16-23, after the header): a bin of its own for every length
// below 4096 and one for each power of two above. A bitmap tells which bins
// hold entries, so the search looks only at lengths that can fit, and the
// address-ordered lists, walks and counts stay as they were. Smaller free
// entries are only counted; while there are any, a request they could hold
// walks the list as before. The bin heads, the bitmap and that count follow
// the free bucket table.
constexpr unsigned INDEXED_LENGTH = HEADER + 8;
constexpr unsigned EXACT_BINS = 4096;
constexpr unsigned BINS = EXACT_BINS + 16; // then 2^12 .. 2^27
constexpr unsigned MAP_WORDS = (BINS + 31) / 32;
constexpr unsigned INDEX_WORDS = BINS + MAP_WORDS + 1;

class SizeIndex
{
public:
    SizeIndex(unsigned char* buffer, uint32_t* freeTable, unsigned tableSize)
        : base(buffer), heads(freeTable + tableSize), map(heads + BINS), unindexed(map[MAP_WORDS])
    {
    }

    static void Clear(uint32_t* freeTable, unsigned tableSize)
    {
        uint32_t* index = freeTable + tableSize;
        for (unsigned i = 0; i < BINS; ++i)
            index[i] = NONE;
        for (unsigned i = BINS; i < INDEX_WORDS; ++i)
            index[i] = 0;
    }

    bool HasUnindexed() const { return unindexed > 0; }

    // Add after an entry's length is final, remove before it changes.
    void Add(uint32_t e)
    {
        const uint32_t length = Length(e);
        if (length < INDEXED_LENGTH)
        {
            ++unindexed;
            return;
        }
        const unsigned bin = BinOf(length);
        const uint32_t head = heads[bin];
        // The links lie in bytes the routing may have marked unaddressable.
        MarkAddressable(base + e + HEADER, 8);
        Store32(base + e + HEADER, head);
        Store32(base + e + HEADER + 4, NONE);
        if (head != NONE)
            Store32(base + head + HEADER + 4, e);
        heads[bin] = e;
        map[bin / 32] |= 1u << (bin % 32);
    }

    void Remove(uint32_t e)
    {
        const uint32_t length = Length(e);
        if (length < INDEXED_LENGTH)
        {
            --unindexed;
            return;
        }
        const uint32_t next = Load32(base + e + HEADER);
        const uint32_t prev = Load32(base + e + HEADER + 4);
        if (next != NONE)
            Store32(base + next + HEADER + 4, prev);
        if (prev != NONE)
        {
            Store32(base + prev + HEADER, next);
            return;
        }
        const unsigned bin = BinOf(length);
        heads[bin] = next;
        if (next == NONE)
            map[bin / 32] &= ~(1u << (bin % 32));
    }

    // What the address-ordered best-fit walk finds among the binned entries:
    // the lowest-addressed entry whose usable length (length minus padding)
    // is exactly the need, else the shortest fitting one, the lowest of
    // equals. Padding is below the alignment, so exact fits lie among the
    // lengths need .. need + alignment - 1, and any longer entry fits.
    uint32_t FindBest(unsigned request, unsigned alignment, unsigned offset) const
    {
        const uint64_t need = uint64_t(request) + HEADER;
        const uint64_t last = need + alignment - 1;
        uint32_t exact = NONE;
        uint32_t best = NONE;
        uint32_t bestLength = 0;
        if (need > Heap::MAX_SIZE)
            return NONE;
        for (unsigned bin = NextBin(BinOf(static_cast<uint32_t>(need))); bin < BINS; bin = NextBin(bin + 1))
        {
            const uint64_t lowest = LowestOf(bin);
            if (lowest > last && (exact != NONE || (best != NONE && bestLength < lowest)))
                break;
            for (uint32_t e = heads[bin]; e != NONE; e = Load32(base + e + HEADER))
            {
                const uint32_t length = Length(e);
                if (length < need || !FitsAt(base, e, request, alignment, offset))
                    continue;
                if (length - PaddingAt(base, e, alignment, offset) == need)
                {
                    if (e < exact)
                        exact = e;
                }
                else if (best == NONE || length < bestLength || (length == bestLength && e < best))
                {
                    best = e;
                    bestLength = length;
                }
            }
        }
        return exact != NONE ? exact : best;
    }

private:
    uint32_t Length(uint32_t e) const { return LoadLength(base + e); }

    static unsigned BinOf(uint32_t length)
    {
        if (length < EXACT_BINS)
            return length;
        return EXACT_BINS + static_cast<unsigned>(31 - __builtin_clz(length)) - 12;
    }

    static uint64_t LowestOf(unsigned bin)
    {
        return bin < EXACT_BINS ? bin : uint64_t(1) << (bin - EXACT_BINS + 12);
    }

    // The first bin from `bin` on that holds entries, or BINS.
    unsigned NextBin(unsigned bin) const
    {
        if (bin >= BINS)
            return BINS;
        unsigned word = bin / 32;
        uint32_t bits = map[word] & (~0u << (bin % 32));
        while (bits == 0)
        {
            if (++word == MAP_WORDS)
                return BINS;
            bits = map[word];
        }
        return word * 32 + static_cast<unsigned>(__builtin_ctz(bits));
    }

    unsigned char* base;
    uint32_t* heads;
    uint32_t* map;
    uint32_t& unindexed;
};

} // namespace

Heap::Heap(unsigned selector, const char* heapName)
    : name(heapName), lookupTableSize(selector == 0 ? 4096u : 512u)
{
    // Bookkeeping outside the managed buffer: plain host memory, so that a heap
    // can exist before the allocation routing does.
    freeLookupTable = static_cast<uint32_t*>(std::malloc((lookupTableSize + INDEX_WORDS) * sizeof(uint32_t)));
    allocLookupTable = static_cast<uint32_t*>(std::malloc(lookupTableSize * sizeof(uint32_t)));
    if (!freeLookupTable || !allocLookupTable)
        FatalError("Heap '%s': no memory for its lookup tables", heapName ? heapName : "");
    for (unsigned i = 0; i < lookupTableSize; ++i)
        freeLookupTable[i] = allocLookupTable[i] = NONE;
    SizeIndex::Clear(freeLookupTable, lookupTableSize);
}

Heap::Heap(unsigned selector, unsigned char* buffer, unsigned bufferSize, unsigned alignment,
           const char* heapName, DumpType dumpType, bool best)
    : Heap(selector, heapName)
{
    dump = dumpType;
    findBest = best;
    Init(buffer, bufferSize, alignment);
}

Heap::~Heap()
{
    // Forgets the lists; the buffer belongs to whoever gave it.
    std::free(freeLookupTable);
    std::free(allocLookupTable);
}

void Heap::Init(unsigned char* buffer, unsigned bufferSize, unsigned alignment)
{
    ScopedLock<CriticalSection> guard(lock);
    if (alignment == 0)
        alignment = 4;
    if (!IsPowerOfTwo(alignment) || alignment > MAX_ALIGNMENT)
    {
        Error("Heap '%s': alignment %u is not a power of two up to 32; using 4\n", name, alignment);
        alignment = 4;
    }
    if (bufferSize > MAX_SIZE)
    {
        Error("Heap '%s': %u bytes exceed the %u an entry can describe; the rest is unused\n", name,
              bufferSize, MAX_SIZE);
        bufferSize = MAX_SIZE;
    }
    bufferPtr = buffer;
    size = bufferSize;
    defaultAlignment = currentAlignment = alignment;
    alignmentOffset = 0;
    firstAlloc = firstFree = NONE;
    for (unsigned i = 0; i < lookupTableSize; ++i)
        freeLookupTable[i] = allocLookupTable[i] = NONE;
    SizeIndex::Clear(freeLookupTable, lookupTableSize);
    sizePerLookup = size / lookupTableSize;
    if (!bufferPtr || size < HEADER_SIZE)
    {
        bufferPtr = buffer;
        size = buffer ? bufferSize : 0;
        return;
    }
    firstFree = 0;
    SetMemory(0, 0);
    SetNext(0, NONE);
    SetPrev(0, NONE);
    SetLength(0, size);
    LookupAdd(freeLookupTable, 0);
    SizeIndex(bufferPtr, freeLookupTable, lookupTableSize).Add(0);
}

// ---- Entry fields -----------------------------------------------------------------------------

uint32_t Heap::Memory(uint32_t e) const
{
    return Load32(bufferPtr + e);
}
uint32_t Heap::Next(uint32_t e) const
{
    return Load32(bufferPtr + e + 4);
}
uint32_t Heap::Prev(uint32_t e) const
{
    return Load32(bufferPtr + e + 8);
}
uint32_t Heap::Length(uint32_t e) const
{
    return LoadLength(bufferPtr + e);
}
void Heap::SetMemory(uint32_t e, uint32_t v)
{
    Store32(bufferPtr + e, v);
}
void Heap::SetNext(uint32_t e, uint32_t v)
{
    Store32(bufferPtr + e + 4, v);
}
void Heap::SetPrev(uint32_t e, uint32_t v)
{
    Store32(bufferPtr + e + 8, v);
}
void Heap::SetLength(uint32_t e, uint32_t length)
{
    // Padding bits stay 0: the last header byte then reads as "no padding".
    const uint32_t word = length << 5;
    unsigned char* p = bufferPtr + e + 12;
    p[0] = static_cast<unsigned char>(word >> 24);
    p[1] = static_cast<unsigned char>(word >> 16);
    p[2] = static_cast<unsigned char>(word >> 8);
    p[3] = static_cast<unsigned char>(word);
}

// ---- Searching ----------------------------------------------------------------------------------

uint32_t Heap::Padding(uint32_t e, unsigned alignment, unsigned offset) const
{
    return PaddingAt(bufferPtr, e, alignment, offset);
}

bool Heap::Fits(uint32_t e, unsigned request, unsigned alignment, unsigned offset) const
{
    return FitsAt(bufferPtr, e, request, alignment, offset);
}

uint32_t Heap::Bucket(uint32_t e) const
{
    if (sizePerLookup == 0)
        return 0;
    const uint32_t bucket = e / sizePerLookup;
    return bucket < lookupTableSize ? bucket : lookupTableSize - 1;
}

void Heap::LookupAdd(uint32_t* table, uint32_t e)
{
    uint32_t& slot = table[Bucket(e)];
    if (slot == NONE || e > slot)
        slot = e;
}

void Heap::LookupRemove(uint32_t* table, uint32_t e)
{
    const uint32_t bucket = Bucket(e);
    if (table[bucket] != e)
        return;
    const uint32_t prev = Prev(e);
    table[bucket] = (prev != NONE && Bucket(prev) == bucket) ? prev : NONE;
}

void Heap::ListInsert(uint32_t& head, uint32_t* table, uint32_t e)
{
    if (head == NONE)
    {
        SetNext(e, NONE);
        SetPrev(e, NONE);
        head = e;
        return;
    }
    if (e < head)
    {
        SetNext(e, head);
        SetPrev(e, NONE);
        SetPrev(head, e);
        head = e;
        return;
    }
    // Start from the highest entry of the entry's own bucket when that lies
    // below e (entries mostly come in address order), else from the nearest
    // non-empty bucket below: every entry it holds lies below e.
    uint32_t start = head;
    const uint32_t own = table[Bucket(e)];
    if (own != NONE && own < e)
    {
        start = own;
    }
    else
    {
        for (uint32_t b = Bucket(e); b > 0; --b)
        {
            if (table[b - 1] != NONE)
            {
                start = table[b - 1];
                break;
            }
        }
    }
    uint32_t last = start;
    uint32_t cur = Next(start);
    while (cur != NONE && cur < e)
    {
        last = cur;
        cur = Next(cur);
    }
    SetPrev(e, last);
    SetNext(e, cur);
    SetNext(last, e);
    if (cur != NONE)
        SetPrev(cur, e);
}

void Heap::ListUnlink(uint32_t& head, uint32_t e)
{
    const uint32_t next = Next(e);
    const uint32_t prev = Prev(e);
    if (prev != NONE)
        SetNext(prev, next);
    else if (head == e)
        head = next;
    if (next != NONE)
        SetPrev(next, prev);
}

void Heap::ResetRequest()
{
    alignmentOffset = 0;
    currentAlignment = defaultAlignment;
}

void* Heap::FinishAlloc(uint32_t e, unsigned alignment, unsigned offset)
{
    // The routing marks what it takes back unaddressable; the entry may lie
    // over such bytes, and its header and padding are written now.
    MarkAddressable(bufferPtr + e, Length(e));
    // Entries tile the buffer and two free ones never touch: the allocated
    // entry physically after e, past at most one free entry, follows e in the
    // allocated list too.
    uint32_t after = e + Length(e);
    if (after < size && Memory(after) == 0)
        after += Length(after);
    if (after < size)
        LinkBefore(bufferPtr, firstAlloc, e, after);
    else
        ListInsert(firstAlloc, allocLookupTable, e);
    LookupAdd(allocLookupTable, e);
    const uintptr_t base = reinterpret_cast<uintptr_t>(bufferPtr);
    const uintptr_t user = AlignUp(base + e + HEADER_SIZE + offset, alignment) - offset;
    const uint32_t userOffset = static_cast<uint32_t>(user - base);
    SetMemory(e, userOffset);
    SetLength(e, Length(e)); // clears the padding bits
    const uint32_t padding = userOffset - (e + HEADER_SIZE);
    if (padding > 0)
        bufferPtr[userOffset - 1] = static_cast<unsigned char>(padding);
    ResetRequest();
    return bufferPtr + userOffset;
}

// ---- Allocation ---------------------------------------------------------------------------------

void* Heap::Alloc(unsigned request, unsigned alignment, unsigned offset)
{
    ScopedLock<CriticalSection> guard(lock);
    if (!bufferPtr || firstFree == NONE)
        return nullptr;
    if (alignment == 0)
        alignment = defaultAlignment;
    if (!IsPowerOfTwo(alignment) || alignment > MAX_ALIGNMENT)
    {
        Error("Heap '%s': alignment %u is not a power of two up to 32\n", name, alignment);
        return nullptr;
    }
    alignmentOffset = offset;
    currentAlignment = alignment;

    SizeIndex index(bufferPtr, freeLookupTable, lookupTableSize);
    // The bins answer best fit unless an entry too small for them could fit.
    const bool indexed =
        findBest && !(index.HasUnindexed() && uint64_t(request) + HEADER_SIZE < INDEXED_LENGTH);
    uint32_t found = indexed ? index.FindBest(request, alignment, offset) : NONE;
    uint32_t foundLength = 0;
    for (uint32_t e = indexed ? NONE : firstFree; e != NONE; e = Next(e))
    {
        if (!Fits(e, request, alignment, offset))
            continue;
        const uint32_t length = Length(e);
        if (!findBest)
        {
            found = e;
            break;
        }
        if (uint64_t(length) - Padding(e, alignment, offset) == uint64_t(request) + HEADER_SIZE)
        {
            found = e;
            break;
        }
        if (found == NONE || length < foundLength)
        {
            found = e;
            foundLength = length;
        }
    }
    if (found == NONE)
    {
        ResetRequest();
        return nullptr;
    }

    const uint32_t e = found;
    const uint32_t length = Length(e);
    LookupRemove(freeLookupTable, e);
    index.Remove(e);
    if (int64_t(length) - 32 - int64_t(request) - int64_t(alignment) >= int64_t(minSplitSize))
    {
        // Split at the end of the user block; the rest stays free.
        const uint32_t rest = e + HEADER_SIZE + Padding(e, alignment, offset) + request;
        MarkAddressable(bufferPtr + rest, HEADER_SIZE);
        SetMemory(rest, 0);
        SetLength(rest, e + length - rest);
        SetLength(e, rest - e);
        SetPrev(rest, e);
        SetNext(rest, Next(e));
        if (Next(e) != NONE)
            SetPrev(Next(e), rest);
        SetNext(e, rest);
        LookupAdd(freeLookupTable, rest);
        index.Add(rest);
    }
    ListUnlink(firstFree, e);
    return FinishAlloc(e, alignment, offset);
}

void* Heap::AllocFromEnd(unsigned request, unsigned alignment, unsigned offset)
{
    ScopedLock<CriticalSection> guard(lock);
    if (!bufferPtr)
        return nullptr;
    if (alignment == 0)
        alignment = defaultAlignment;
    if (!IsPowerOfTwo(alignment) || alignment > MAX_ALIGNMENT)
    {
        Error("Heap '%s': alignment %u is not a power of two up to 32\n", name, alignment);
        return nullptr;
    }
    alignmentOffset = offset;
    currentAlignment = alignment;

    // The highest fitting entry: the first that fits walking down from the
    // highest free entry, which the highest non-empty bucket holds.
    uint32_t last = NONE;
    for (unsigned b = lookupTableSize; b > 0 && last == NONE; --b)
        last = freeLookupTable[b - 1];
    uint32_t found = NONE;
    for (uint32_t e = last; e != NONE; e = Prev(e))
    {
        if (Fits(e, request, alignment, offset))
        {
            found = e;
            break;
        }
    }
    if (found == NONE)
    {
        ResetRequest();
        Dump();
        return nullptr;
    }

    const uint32_t e = found;
    const uint32_t length = Length(e);
    uint32_t entry = e;
    SizeIndex index(bufferPtr, freeLookupTable, lookupTableSize);
    index.Remove(e);
    if (int64_t(length) - 32 - int64_t(request) - int64_t(alignment) >= int64_t(minSplitSize))
    {
        // The front stays free in place; the back becomes the block.
        const uintptr_t base = reinterpret_cast<uintptr_t>(bufferPtr);
        const uintptr_t end = base + e + length;
        const uintptr_t user = AlignDown(end - request + offset, alignment) - offset;
        entry = static_cast<uint32_t>(user - HEADER_SIZE - base);
        MarkAddressable(bufferPtr + entry, HEADER_SIZE);
        SetLength(entry, e + length - entry);
        SetLength(e, entry - e);
        SetMemory(entry, 0);
        index.Add(e);
    }
    else
    {
        LookupRemove(freeLookupTable, e);
        ListUnlink(firstFree, e);
    }
    return FinishAlloc(entry, alignment, offset);
}

// ---- Release ------------------------------------------------------------------------------------

uint32_t Heap::EntryOf(const void* block) const
{
    if (!Contains(block))
        return NONE;
    const uint32_t user = static_cast<uint32_t>(static_cast<const unsigned char*>(block) - bufferPtr);
    if (user < HEADER_SIZE)
        return NONE;
    const uint32_t padding = bufferPtr[user - 1] & 0x1F;
    if (user < HEADER_SIZE + padding)
        return NONE;
    const uint32_t e = user - padding - HEADER_SIZE;
    // A live block's header names it; anything else (a double release, a
    // foreign pointer) must not be linked into the free list.
    if (Memory(e) != user || Length(e) < HEADER_SIZE || uint64_t(e) + Length(e) > size)
        return NONE;
    return e;
}

void Heap::Free(void* block)
{
    if (!block || !bufferPtr)
        return;
    ScopedLock<CriticalSection> guard(lock);
    const uint32_t e = EntryOf(block);
    if (e == NONE)
    {
        Error("Heap '%s': %p is not a live block of this heap; not freed\n", name, block);
        return;
    }
    SetMemory(e, 0);
    LookupRemove(allocLookupTable, e);
    ListUnlink(firstAlloc, e);

    // The free entry physically after e, when a few allocated neighbours lead
    // to it, follows e in the free list; otherwise the buckets find the place.
    uint32_t after = e + Length(e);
    for (int hops = 0; hops < 16 && after < size && Memory(after) != 0; ++hops)
        after += Length(after);
    if (after < size && Memory(after) == 0)
        LinkBefore(bufferPtr, firstFree, e, after);
    else
        ListInsert(firstFree, freeLookupTable, e);
    LookupAdd(freeLookupTable, e);

    // e joins the size index once, with its final length, or not at all when
    // it merges into its predecessor.
    SizeIndex index(bufferPtr, freeLookupTable, lookupTableSize);
    const uint32_t next = Next(e);
    if (next != NONE && e + Length(e) == next)
    {
        LookupRemove(freeLookupTable, next);
        index.Remove(next);
        SetLength(e, Length(e) + Length(next));
        ListUnlink(firstFree, next);
    }
    const uint32_t prev = Prev(e);
    if (prev != NONE && prev + Length(prev) == e)
    {
        LookupRemove(freeLookupTable, e);
        index.Remove(prev);
        SetLength(prev, Length(prev) + Length(e));
        ListUnlink(firstFree, e);
        index.Add(prev);
    }
    else
    {
        index.Add(e);
    }
}

// ---- Statistics and dumps -------------------------------------------------------------------------

void Heap::GetStatistics(unsigned& allocatedBlocks, unsigned& freeBytes, unsigned& largestFree)
{
    ScopedLock<CriticalSection> guard(lock);
    allocatedBlocks = 0;
    freeBytes = 0;
    largestFree = 0;
    if (!bufferPtr)
        return;
    for (uint32_t e = firstAlloc; e != NONE; e = Next(e))
        ++allocatedBlocks;
    for (uint32_t e = firstFree; e != NONE; e = Next(e))
    {
        const uint32_t length = Length(e);
        freeBytes += length;
        if (length > largestFree)
            largestFree = length;
    }
}

unsigned char* Heap::GetEntryOf(const void* block)
{
    ScopedLock<CriticalSection> guard(lock);
    const uint32_t e = EntryOf(block);
    return e == NONE ? nullptr : bufferPtr + e;
}

unsigned Heap::GetEntryLength(const void* block)
{
    ScopedLock<CriticalSection> guard(lock);
    const uint32_t e = EntryOf(block);
    return e == NONE ? 0 : Length(e);
}

unsigned char* Heap::GetFirstFreeEntry()
{
    ScopedLock<CriticalSection> guard(lock);
    return firstFree == NONE ? nullptr : bufferPtr + firstFree;
}

unsigned char* Heap::GetLargestFreeEntry(unsigned* lengthOut)
{
    ScopedLock<CriticalSection> guard(lock);
    uint32_t best = NONE;
    uint32_t bestLength = 0;
    for (uint32_t e = firstFree; e != NONE; e = Next(e))
    {
        if (best == NONE || Length(e) > bestLength)
        {
            best = e;
            bestLength = Length(e);
        }
    }
    if (lengthOut)
        *lengthOut = bestLength;
    return best == NONE ? nullptr : bufferPtr + best;
}

unsigned Heap::GetFreeEntryCount()
{
    ScopedLock<CriticalSection> guard(lock);
    unsigned count = 0;
    for (uint32_t e = firstFree; e != NONE; e = Next(e))
        ++count;
    return count;
}

void Heap::DumpBlock(const unsigned char* user, unsigned length) const
{
    if (dump == DUMP_STRING_DATA)
        MemoryUtil::DumpText(reinterpret_cast<const char*>(user), length);
    else
        MemoryUtil::DumpBinary(reinterpret_cast<const char*>(user), length);
}

void Heap::Dump()
{
    ScopedLock<CriticalSection> guard(lock);
    if (dump == DUMP_NO_CONTENT || !bufferPtr)
        return;
    Message("Heap '%s' contents:\n", name);
    for (uint32_t e = firstAlloc; e != NONE; e = Next(e))
    {
        const uint32_t user = Memory(e);
        const unsigned char* block = bufferPtr + user;
        if (IsInternalBlock(block))
            continue;
        DumpBlock(block, e + Length(e) - user);
    }
}

void Heap::DumpCallStacks()
{
    ScopedLock<CriticalSection> guard(lock);
    if (!bufferPtr)
        return;
    for (uint32_t e = firstAlloc; e != NONE; e = Next(e))
    {
        const uint32_t user = Memory(e);
        const unsigned length = e + Length(e) - user;
        const char* stack = MemoryTracker::GetCallStack(bufferPtr + user);
        Message("Heap '%s': live block %p, %u bytes%s%s\n", name, static_cast<void*>(bufferPtr + user),
                length, stack ? ", allocated at " : "", stack ? stack : "");
        // A short preview only: a live temporary block may be half a megabyte.
        DumpBlock(bufferPtr + user, length < 16 ? length : 16);
    }
}
