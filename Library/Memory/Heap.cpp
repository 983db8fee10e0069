#include "Library/Memory/Heap.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/AddressPoisoning.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/MemoryTracker.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace
{

// Header words as 32-bit words of any alignment (entries may lie at any
// address): unlike byte copies, their stores cannot change the heap's own
// pointers, which therefore stay in registers. Plain words, not a struct's
// field: the same accesses reach the bins' heads and the bucket table.
typedef uint32_t __attribute__((aligned(1))) HeaderWord;

uint32_t Load32(const unsigned char* p)
{
    return *reinterpret_cast<const HeaderWord*>(p);
}

void Store32(unsigned char* p, uint32_t v)
{
    *reinterpret_cast<HeaderWord*>(p) = v;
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
    uint32_t word = Load32(header + 12);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap32(word);
    return word >> 5;
}

void StoreLength(unsigned char* header, uint32_t length)
{
    // Padding bits stay 0: the last header byte then reads as "no padding".
    uint32_t word = length << 5;
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap32(word);
    Store32(header + 12, word);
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

// Calls f(entry) for every allocated entry in address order: the entries tile
// the buffer, so each one's length leads to the next (a damaged length, too
// short for a header, ends the walk).
template <class F> void ForEachAllocated(const unsigned char* buffer, uint32_t size, unsigned count, F f)
{
    for (uint32_t e = 0; count > 0 && e < size;)
    {
        const uint32_t length = LoadLength(buffer + e);
        if (length < HEADER)
            break;
        if (Load32(buffer + e) != 0)
        {
            f(e);
            --count;
        }
        e += length;
    }
}

// Best fit would walk every free entry. Every free entry of 24 bytes or more
// is therefore also on one of a set of size bins, linked through its first
// free bytes (16-23, after the header): a bin of its own for every length
// below 4032 and one for each power of two from there. A bitmap of 64-bit
// words with one summary word tells which bins hold entries, so the search
// looks only at lengths that can fit, while the address buckets keep the
// searches in address order, walks and counts. Smaller free entries are only
// counted; while there are any, a request they could hold walks every free
// entry. The bins, their bitmap and that count come first in the heap's host
// block, then the free bucket table and its bitmap.
constexpr unsigned INDEXED_LENGTH = HEADER + 8;
constexpr unsigned EXACT_BINS = 4032;
// Then one bin for each power of two from 2^11 (its lengths from 4032 on) to
// 2^26; the rest of the 64 words' bins stay empty.
constexpr unsigned BINS = 4096;
constexpr unsigned MAP_WORDS = BINS / 64;

} // namespace

struct Heap::SizeBins
{
    uint32_t heads[BINS];
    uint64_t map[MAP_WORDS];
    uint64_t summary;
    uint32_t unindexed;
    // Stands in for the back link of the entry after a list's last.
    uint32_t scratch;
};

namespace
{

using SizeBins = Heap::SizeBins;

// After the size bins: the buckets of the free table that may hold an entry.
// A release sets its bucket's bit, an allocation leaves it: only the searches
// in address order read the bits, and they clear those of the empty buckets
// they meet, so the frequent operations pay one store for it.
unsigned BucketMapWords(unsigned tableSize)
{
    return (tableSize + 31) / 32;
}

// Best fit among fitting entries met in any order: the lowest exact fit,
// else the shortest, the lowest of equals.
struct BestFit
{
    uint32_t exact = NONE;
    uint32_t best = NONE;
    uint32_t bestLength = 0;

    void Offer(uint32_t e, uint32_t length, bool isExact)
    {
        if (isExact)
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

    uint32_t Result() const { return exact != NONE ? exact : best; }
};

// One of two addresses by masks: a select, not a jump, whatever the compiler
// would pick, for conditions that are as good as random.
unsigned char* Choose(bool first, uintptr_t whenFirst, uintptr_t otherwise)
{
    const uintptr_t mask = 0 - uintptr_t(first);
    return reinterpret_cast<unsigned char*>((whenFirst & mask) | (otherwise & ~mask));
}

__attribute__((always_inline)) inline unsigned BinOf(uint32_t length)
{
    if (length < EXACT_BINS)
        return length;
    return EXACT_BINS + static_cast<unsigned>(31 - __builtin_clz(length)) - 11;
}

uint64_t LowestOf(unsigned bin)
{
    return bin <= EXACT_BINS ? bin : uint64_t(1) << (bin - EXACT_BINS + 11);
}

// The size bins of a heap: every operation works from the buffer and the bins'
// block alone.
class SizeIndex
{
public:
    SizeIndex(unsigned char* buffer, SizeBins* sizeBins) : base(buffer), s(sizeBins) {}

    static void Clear(SizeBins& bins)
    {
        for (uint32_t& head : bins.heads)
            head = NONE;
        for (uint64_t& word : bins.map)
            word = 0;
        bins.summary = 0;
        bins.unindexed = 0;
        bins.scratch = 0;
    }

    bool HasUnindexed() const { return s->unindexed > 0; }

    void Add(uint32_t e) { Add(e, Length(e)); }
    void Remove(uint32_t e) { Remove(e, Length(e)); }

    // Add after an entry's length is final, remove before it changes.
    __attribute__((always_inline)) void Add(uint32_t e, uint32_t length)
    {
        if (length < INDEXED_LENGTH) [[unlikely]]
        {
            ++s->unindexed;
            return;
        }
        const unsigned bin = BinOf(length);
        const uint32_t head = s->heads[bin];
        // The links lie in bytes the routing may have marked unaddressable.
        MarkAddressable(base + e + HEADER, 8);
        Store32(base + e + HEADER, head);
        Store32(base + e + HEADER + 4, NONE);
        s->heads[bin] = e;
        Store32(BackLink(head), e);
        s->map[bin / 64] |= uint64_t(1) << (bin % 64);
        s->summary |= uint64_t(1) << (bin / 64);
    }

    __attribute__((always_inline)) void Remove(uint32_t e, uint32_t length)
    {
        if (length < INDEXED_LENGTH) [[unlikely]]
        {
            --s->unindexed;
            return;
        }
        const uint32_t next = Load32(base + e + HEADER);
        const uint32_t prev = Load32(base + e + HEADER + 4);
        const unsigned bin = BinOf(length);
        Store32(BackLink(next), prev);
        Store32(ForwardLink(prev, bin), next);
        // Without branches: whether a bin or a word empties is as good as random.
        uint64_t& word = s->map[bin / 64];
        word &= ~(uint64_t(s->heads[bin] == NONE) << (bin % 64));
        s->summary &= ~(uint64_t(word == 0) << (bin / 64));
    }

    // `with`, of the given length, takes the place of `old`, whose length
    // was `oldLength`. In one bin only the links move.
    // Reads old's links before anything else: with's header may overlie them.
    __attribute__((always_inline)) void Replace(uint32_t old, uint32_t oldLength, uint32_t with, uint32_t length)
    {
        if (oldLength < INDEXED_LENGTH || length < INDEXED_LENGTH || BinOf(oldLength) != BinOf(length))
        {
            Remove(old, oldLength);
            Add(with, length);
            return;
        }
        const uint32_t next = Load32(base + old + HEADER);
        const uint32_t prev = Load32(base + old + HEADER + 4);
        MarkAddressable(base + with + HEADER, 8);
        Store32(base + with + HEADER, next);
        Store32(base + with + HEADER + 4, prev);
        Store32(BackLink(next), with);
        Store32(ForwardLink(prev, BinOf(length)), with);
    }

    // What the address-ordered best-fit walk finds among the binned entries:
    // the lowest-addressed entry whose usable length (length minus padding)
    // is exactly the need, else the shortest fitting one, the lowest of
    // equals. Padding is below the alignment, so exact fits lie among the
    // lengths need .. need + alignment - 1 (the window), and any longer entry
    // fits: past the window the first bin that holds entries decides.
    __attribute__((always_inline)) uint32_t FindBest(uint32_t need, unsigned alignment, unsigned offset) const
    {
        const uint32_t last = need + alignment - 1;
        if (last < EXACT_BINS) [[likely]]
        {
            // Most often the window is empty: the first bin that holds
            // entries lies past it and decides alone.
            const uint64_t window = BitsFrom(need) & ((uint64_t(2) << (alignment - 1)) - 1);
            if (window == 0)
            {
                const unsigned first = NextSet(last + 1);
                return first == BINS ? NONE : LowestShortest(first);
            }
            return FindInWindow(need, window, alignment, offset);
        }
        return FindBestLong(*this, need, alignment, offset);
    }

private:
    uint32_t Length(uint32_t e) const { return LoadLength(base + e); }

    // Whether a list ends here is as good as random, so the links are
    // updated without branches: a link of NONE names a scratch word.
    unsigned char* BackLink(uint32_t e)
    {
        return e != NONE ? base + e + HEADER + 4 : reinterpret_cast<unsigned char*>(&s->scratch);
    }
    unsigned char* ForwardLink(uint32_t e, unsigned bin)
    {
        // Whether an entry heads its bin is as good as random too.
        return Choose(e == NONE, reinterpret_cast<uintptr_t>(&s->heads[bin]),
                      reinterpret_cast<uintptr_t>(base) + e + HEADER);
    }

    // The bins from i on, at least 32 of them (i below 4032).
    __attribute__((always_inline)) uint64_t BitsFrom(unsigned i) const
    {
        if constexpr (std::endian::native == std::endian::little)
        {
            // The words' bytes lie in bin order: one load from i's byte holds
            // at least 56 bins from i (byte 503 at most, of 512).
            uint64_t bits;
            std::memcpy(&bits, reinterpret_cast<const unsigned char*>(s->map) + i / 8, sizeof bits);
            return bits >> (i % 8);
        }
        const unsigned word = i / 64;
        const unsigned shift = i % 64;
        // Two shifts, so that a shift of 64 gives nothing.
        return (s->map[word] >> shift) | ((s->map[word + 1] << 1) << (63 - shift));
    }

    // The lowest bin at or above i (below BINS) that holds entries, or BINS.
    __attribute__((always_inline)) unsigned NextSet(unsigned i) const
    {
        const unsigned word = i / 64;
        const uint64_t here = s->map[word] & (~uint64_t(0) << (i % 64));
        if (here != 0)
            return word * 64 + static_cast<unsigned>(__builtin_ctzll(here));
        const uint64_t later = s->summary & ((~uint64_t(0) << word) << 1);
        if (later == 0)
            return BINS;
        const unsigned found = static_cast<unsigned>(__builtin_ctzll(later));
        return found * 64 + static_cast<unsigned>(__builtin_ctzll(s->map[found]));
    }

    // The window's bins hold one length each: the first with a fitting entry
    // gives the best, any later one only exact fits.
    __attribute__((always_inline)) uint32_t FindInWindow(uint32_t need, uint64_t window, unsigned alignment,
                                                    unsigned offset) const
    {
        const uintptr_t start = reinterpret_cast<uintptr_t>(base) + HEADER + offset;
        uint32_t exact = NONE;
        uint32_t best = NONE;
        uint32_t bestLength = 0;
        for (; window != 0; window &= window - 1)
        {
            const unsigned bin = need + static_cast<unsigned>(__builtin_ctzll(window));
            // A bin whose bit is set holds an entry. Whether an entry fits
            // exactly, longer or not at all is as good as random: the choice
            // is kept without jumps (bins come in order, so the first bin
            // with a longer fit holds the best, its lowest entry).
            uint32_t e = s->heads[bin];
            do
            {
                const uint32_t used = need + static_cast<uint32_t>(-(start + e) & (alignment - 1));
                const bool lower = e < exact;
                exact = (bin == used) & lower ? e : exact;
                const bool take = (bin > used) & ((bestLength == 0) | (bestLength == bin)) & (e < best);
                best = take ? e : best;
                bestLength = take ? bin : bestLength;
                e = Load32(base + e + HEADER);
            } while (e != NONE);
        }
        if (exact != NONE)
            return exact;
        if (best != NONE)
            return best;
        const unsigned bin = NextSet(need + alignment);
        return bin == BINS ? NONE : LowestShortest(bin);
    }

    // Out of line and by value: the frequent path keeps the index in registers.
    __attribute__((noinline)) static uint32_t FindBestLong(const SizeIndex index, uint32_t need, unsigned alignment,
                                                           unsigned offset)
    {
        const uint64_t last = uint64_t(need) + alignment - 1;
        const uintptr_t start = reinterpret_cast<uintptr_t>(index.base) + HEADER + offset;
        BestFit choice;
        for (unsigned bin = index.NextSet(BinOf(need)); bin < BINS; bin = bin + 1 < BINS ? index.NextSet(bin + 1) : BINS)
        {
            if (LowestOf(bin) > last)
            {
                if (choice.Result() != NONE)
                    return choice.Result();
                return index.LowestShortest(bin);
            }
            for (uint32_t e = index.s->heads[bin]; e != NONE; e = Load32(index.base + e + HEADER))
            {
                const uint32_t length = bin < EXACT_BINS ? bin : index.Length(e);
                const uint32_t padding = static_cast<uint32_t>(-(start + e) & (alignment - 1));
                if (length >= uint64_t(need) + padding)
                    choice.Offer(e, length, length == need + padding);
            }
        }
        return choice.Result();
    }

    // The lowest of the shortest entries of a bin (in a bin below 4032 all
    // have one length). Most bins hold one entry.
    __attribute__((always_inline)) uint32_t LowestShortest(unsigned bin) const
    {
        const uint32_t found = s->heads[bin];
        if (Load32(base + found + HEADER) == NONE) [[likely]]
            return found;
        return LowestShortestOfMany(*this, bin);
    }

    __attribute__((noinline)) static uint32_t LowestShortestOfMany(const SizeIndex index, unsigned bin)
    {
        uint32_t found = index.s->heads[bin];
        if (bin < EXACT_BINS)
        {
            for (uint32_t e = Load32(index.base + found + HEADER); e != NONE; e = Load32(index.base + e + HEADER))
                found = e < found ? e : found;
            return found;
        }
        uint32_t foundLength = index.Length(found);
        for (uint32_t e = Load32(index.base + found + HEADER); e != NONE; e = Load32(index.base + e + HEADER))
        {
            const uint32_t length = index.Length(e);
            if (length < foundLength || (length == foundLength && e < found))
            {
                found = e;
                foundLength = length;
            }
        }
        return found;
    }

    unsigned char* base;
    SizeBins* s;
};
} // namespace

Heap::Heap(unsigned selector, const char* heapName)
    : name(heapName), lookupTableSize(selector == 0 ? 4096u : 512u)
{
    // Bookkeeping outside the managed buffer: plain host memory, so that a heap
    // can exist before the allocation routing does.
    sizeIndex = static_cast<SizeBins*>(
        std::malloc(sizeof(SizeBins) + (lookupTableSize + BucketMapWords(lookupTableSize)) * sizeof(uint32_t)));
    if (!sizeIndex)
        FatalError("Heap '%s': no memory for its lookup tables", heapName ? heapName : "");
    freeLookupTable = reinterpret_cast<uint32_t*>(sizeIndex + 1);
    ClearFreeIndexes();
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
    std::free(sizeIndex);
}

void Heap::Init(unsigned char* buffer, unsigned bufferSize, unsigned alignment)
{
    ScopedLock<HeapLock> guard(lock);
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
    defaultAlignment = alignment;
    freeCount = 0;
    allocatedCount = 0;
    ClearFreeIndexes();
    sizePerLookup = size / lookupTableSize;
    // A bucket spans a power of two of bytes, the least that fits the buffer
    // into the table (at most twice sizePerLookup): its number is a shift.
    bucketShift = 0;
    while (size > 0 && ((size - 1) >> bucketShift) >= lookupTableSize)
        ++bucketShift;
    if (!bufferPtr || size < HEADER_SIZE)
    {
        bufferPtr = buffer;
        size = buffer ? bufferSize : 0;
        return;
    }
    SetMemory(0, 0);
    SetLength(0, size);
    FreeInsert(0);
    SizeIndex(bufferPtr, sizeIndex).Add(0);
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
    StoreLength(bufferPtr + e, length);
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
    return e >> bucketShift;
}

void Heap::ClearFreeIndexes()
{
    addressIndexed = true;
    quietOperations = 0;
    for (unsigned i = 0; i < lookupTableSize; ++i)
        freeLookupTable[i] = NONE;
    SizeIndex::Clear(*sizeIndex);
    uint32_t* map = freeLookupTable + lookupTableSize;
    for (unsigned i = 0; i < BucketMapWords(lookupTableSize); ++i)
        map[i] = 0;
}

// ---- The free entries' buckets ------------------------------------------------------------------

namespace
{

// Whether a bucket holds one entry or several is as good as random, so its
// links are updated without branches: the bucket's slot stands in for the
// forward link of the entry before its first, a scratch word for the back
// link of the entry after its last.
unsigned char* ForwardSlot(unsigned char* buffer, uint32_t* table, uint32_t prev, uint32_t bucket)
{
    return Choose(prev == NONE, reinterpret_cast<uintptr_t>(&table[bucket]),
                  reinterpret_cast<uintptr_t>(buffer) + prev + 4);
}

unsigned char* BackSlot(unsigned char* buffer, uint32_t* scratch, uint32_t next)
{
    return next != NONE ? buffer + next + 8 : reinterpret_cast<unsigned char*>(scratch);
}

} // namespace

__attribute__((always_inline)) inline void Heap::FreeInsert(uint32_t e)
{
    ++freeCount;
    if (addressIndexed && StillIndexed())
        BucketInsert(e);
}

__attribute__((always_inline)) inline void Heap::BucketInsert(uint32_t e)
{
    const uint32_t bucket = Bucket(e);
    const uint32_t head = freeLookupTable[bucket];
    SetNext(e, head);
    SetPrev(e, NONE);
    Store32(BackSlot(bufferPtr, &sizeIndex->scratch, head), e);
    freeLookupTable[bucket] = e;
    freeLookupTable[lookupTableSize + bucket / 32] |= 1u << (bucket % 32);
}

__attribute__((always_inline)) inline void Heap::FreeUnlink(uint32_t e)
{
    --freeCount;
    if (!addressIndexed || !StillIndexed())
        return;
    const uint32_t next = Next(e);
    const uint32_t prev = Prev(e);
    const uint32_t bucket = Bucket(e);
    Store32(BackSlot(bufferPtr, &sizeIndex->scratch, next), prev);
    Store32(ForwardSlot(bufferPtr, freeLookupTable, prev, bucket), next);
}

void Heap::SetFreeBelow(uint32_t at, uint32_t below)
{
    if (at < size)
        SetPrev(at, below);
}

__attribute__((always_inline)) inline void Heap::FreeReplace(uint32_t old, uint32_t with)
{
    if (!addressIndexed || !StillIndexed())
        return;
    const uint32_t bucket = Bucket(old);
    if (Bucket(with) != bucket)
    {
        FreeUnlink(old);
        FreeInsert(with);
        return;
    }
    const uint32_t next = Next(old);
    const uint32_t prev = Prev(old);
    SetNext(with, next);
    SetPrev(with, prev);
    Store32(BackSlot(bufferPtr, &sizeIndex->scratch, next), with);
    Store32(ForwardSlot(bufferPtr, freeLookupTable, prev, bucket), with);
}

// Counts an operation on the buckets; past the quiet run they are dropped.
bool Heap::StillIndexed()
{
    if (++quietOperations <= QUIET_OPERATIONS) [[likely]]
        return true;
    addressIndexed = false;
    return false;
}

void Heap::IndexAddresses()
{
    quietOperations = 0;
    if (addressIndexed)
        return;
    addressIndexed = true;
    for (unsigned i = 0; i < lookupTableSize + BucketMapWords(lookupTableSize); ++i)
        freeLookupTable[i] = i < lookupTableSize ? NONE : 0;
    // The entries tile the buffer: every free one is met on the way (a
    // damaged length, too short for a header, ends the walk).
    for (uint32_t e = 0, left = freeCount; left > 0 && e < size;)
    {
        const uint32_t length = Length(e);
        if (length < HEADER_SIZE)
            break;
        if (Memory(e) == 0)
        {
            BucketInsert(e);
            --left;
        }
        e += length;
    }
}

// Calls f(bucket) for each bucket that holds entries, in address order, or in
// reverse; f returns whether to go on. Clears the bits of empty buckets.
template <class F> void Heap::ForEachBucket(bool down, F f)
{
    IndexAddresses();
    uint32_t* map = freeLookupTable + lookupTableSize;
    const unsigned words = BucketMapWords(lookupTableSize);
    for (unsigned i = 0; i < words; ++i)
    {
        const unsigned w = down ? words - 1 - i : i;
        for (uint32_t left = map[w]; left != 0;)
        {
            const unsigned bit = down ? 31 - static_cast<unsigned>(__builtin_clz(left))
                                      : static_cast<unsigned>(__builtin_ctz(left));
            left &= ~(1u << bit);
            const unsigned bucket = w * 32 + bit;
            if (freeLookupTable[bucket] == NONE)
                map[w] &= ~(1u << bit);
            else if (!f(bucket))
                return;
        }
    }
}

template <class F> void Heap::ForEachFree(F f)
{
    ForEachBucket(false,
                  [&](unsigned bucket)
                  {
                      for (uint32_t e = freeLookupTable[bucket]; e != NONE; e = Next(e))
                          f(e);
                      return true;
                  });
}

// A bucket's entries lie below those of every later bucket: the first bucket
// met, from the bottom or the top, that holds a fitting entry holds the answer.
uint32_t Heap::FindFitting(bool fromTop, unsigned request, unsigned alignment, unsigned offset)
{
    uint32_t found = NONE;
    ForEachBucket(fromTop,
                  [&](unsigned bucket)
                  {
                      for (uint32_t e = freeLookupTable[bucket]; e != NONE; e = Next(e))
                          if ((found == NONE || (e > found) == fromTop) && Fits(e, request, alignment, offset))
                              found = e;
                      return found == NONE;
                  });
    return found;
}

// The lowest exact fit, else the shortest fitting entry, the lowest of equals.
uint32_t Heap::FindBestWalking(unsigned request, unsigned alignment, unsigned offset)
{
    BestFit choice;
    ForEachFree(
        [&](uint32_t e)
        {
            if (Fits(e, request, alignment, offset))
                choice.Offer(e, Length(e),
                             uint64_t(Length(e)) - Padding(e, alignment, offset) == uint64_t(request) + HEADER_SIZE);
        });
    return choice.Result();
}

void* Heap::FinishAlloc(uint32_t e, unsigned alignment, unsigned offset)
{
    // The routing marks what it takes back unaddressable; the entry may lie
    // over such bytes, and its header and padding are written now.
    MarkAddressable(bufferPtr + e, Length(e));
    ++allocatedCount;
    const uintptr_t base = reinterpret_cast<uintptr_t>(bufferPtr);
    const uintptr_t user = AlignUp(base + e + HEADER_SIZE + offset, alignment) - offset;
    const uint32_t userOffset = static_cast<uint32_t>(user - base);
    SetMemory(e, userOffset);
    // The padding bits are clear already: SetLength always writes them 0.
    const uint32_t padding = userOffset - (e + HEADER_SIZE);
    // Without padding that byte is the header's last, which stays (without
    // a branch: whether there is padding is as good as random).
    unsigned char& mark = bufferPtr[userOffset - 1];
    const unsigned keep = 0u - unsigned(padding == 0);
    mark = static_cast<unsigned char>((mark & keep) | padding);
    return bufferPtr + userOffset;
}

namespace
{

// The reports, out of line: the frequent paths keep their registers.
__attribute__((noinline, cold)) void ReportAlignment(const char* name, unsigned alignment)
{
    Error("Heap '%s': alignment %u is not a power of two up to 32\n", name, alignment);
}

__attribute__((noinline, cold)) void ReportNotLive(const char* name, const void* block)
{
    Error("Heap '%s': %p is not a live block of this heap; not freed\n", name, block);
}

} // namespace

// ---- Allocation ---------------------------------------------------------------------------------

void* Heap::Alloc(unsigned request, unsigned alignment, unsigned offset)
{
    if (lock.EnterBiased()) [[likely]]
    {
        // The host's operator new asks for 16: that alignment has a body of
        // its own, its arithmetic folded.
        void* block = alignment == 16 ? AllocBody<16>(request, alignment, offset)
                                      : AllocBody<0>(request, alignment, offset);
        lock.LeaveBiased();
        return block;
    }
    return AllocLocked(request, alignment, offset);
}

__attribute__((noinline)) void* Heap::AllocLocked(unsigned request, unsigned alignment, unsigned offset)
{
    ScopedLock<HeapLock> guard(lock);
    return AllocHeld(request, alignment, offset);
}

void* Heap::AllocHeld(unsigned request, unsigned alignment, unsigned offset)
{
    return AllocBody<0>(request, alignment, offset);
}

// One body for the locking and the held entry, each a single frame; with
// FIXED an alignment known to be valid, whose arithmetic folds.
template <unsigned FIXED>
__attribute__((always_inline)) inline void* Heap::AllocBody(unsigned request, unsigned alignment,
                                                            unsigned offset)
{
    unsigned char* const buffer = bufferPtr;
    if constexpr (FIXED != 0)
        alignment = FIXED;
    else
    {
        if (alignment == 0)
            alignment = defaultAlignment;
        // A power of two up to 32 (the default alignment is one): one bit each.
        constexpr uint64_t VALID_ALIGNMENTS =
            (1ull << 1) | (1ull << 2) | (1ull << 4) | (1ull << 8) | (1ull << 16) | (1ull << 32);
        if (alignment > MAX_ALIGNMENT || ((VALID_ALIGNMENTS >> alignment) & 1) == 0) [[unlikely]]
        {
            ReportAlignment(name, alignment);
            return nullptr;
        }
    }
    // No entry is longer than MAX_SIZE. A heap without a buffer, or with
    // no free entry, has nothing in its bins and answers no search.
    if (request > MAX_SIZE - HEADER_SIZE) [[unlikely]]
        return nullptr;
    const uint32_t need = request + HEADER_SIZE;

    SizeIndex index(buffer, sizeIndex);
    // The bins answer best fit unless an entry too small for them could fit.
    uint32_t e;
    if (findBest && (need >= INDEXED_LENGTH || !index.HasUnindexed())) [[likely]]
        e = index.FindBest(need, alignment, offset);
    else
        e = findBest ? FindBestWalking(request, alignment, offset) : FindFitting(false, request, alignment, offset);
    if (e == NONE) [[unlikely]]
        return nullptr;

    const uint32_t length = Length(e);
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer) + e + HEADER_SIZE + offset;
    const uint32_t padding = static_cast<uint32_t>(-start & (alignment - 1));
    const uint32_t user = e + HEADER_SIZE + padding;
    uint32_t taken = length;
    // Split when the rest would hold a header and more than the smallest
    // split (length - 32 - request - alignment >= minSplitSize).
    if (uint64_t(length) >= uint64_t(need) + alignment + 16 + minSplitSize)
    {
        // Split at the end of the user block; the rest stays free and takes
        // e's place.
        const uint32_t rest = user + request;
        const uint32_t restLength = e + length - rest;
        index.Replace(e, length, rest, restLength);
        MarkAddressable(buffer + rest, HEADER_SIZE);
        Store32(buffer + rest, 0);
        StoreLength(buffer + rest, restLength);
        FreeReplace(e, rest);
        taken = rest - e;
        StoreLength(buffer + e, taken);
        SetFreeBelow(e + length, rest);
    }
    else
    {
        index.Remove(e, length);
        FreeUnlink(e);
        SetFreeBelow(e + length, NONE);
    }
    // The routing marks what it takes back unaddressable; the entry may lie
    // over such bytes, and its header and padding are written now.
    MarkAddressable(buffer + e, taken);
    // e was free, so the entry below it is not.
    Store32(buffer + e + 8, NONE);
    Store32(buffer + e, user);
    ++allocatedCount;
    // The padding bits are clear already: the length is always stored with
    // them 0. Without padding the byte before the block is the header's
    // last, which stays (without a branch: whether there is padding is as
    // good as random).
    unsigned char& mark = buffer[user - 1];
    const unsigned keep = 0u - unsigned(padding == 0);
    mark = static_cast<unsigned char>((mark & keep) | padding);
    return buffer + user;
}

void* Heap::AllocAfterWord(unsigned request, unsigned alignment, unsigned offset)
{
    constexpr unsigned WORD = 4;
    // No entry is longer than MAX_SIZE (the bodies test it again).
    if (request > MAX_SIZE) [[unlikely]]
        return nullptr;
    unsigned char* block;
    if (lock.EnterBiased()) [[likely]]
    {
        // Every routed operator new asks for 16 with no offset of its own:
        // the body folded for it.
        block = static_cast<unsigned char*>(alignment == 16 && offset == 0
                                                ? AllocBody<16>(request + WORD, 16, WORD)
                                                : AllocHeld(request + WORD, alignment, offset + WORD));
        lock.LeaveBiased();
    }
    else
        block = static_cast<unsigned char*>(AllocLocked(request + WORD, alignment, offset + WORD));
    if (!block) [[unlikely]]
        return nullptr;
    Store32(block, 0);
    return block + WORD;
}

void* Heap::AllocFromEnd(unsigned request, unsigned alignment, unsigned offset)
{
    ScopedLock<HeapLock> guard(lock);
    return AllocFromEndHeld(request, alignment, offset);
}

void* Heap::AllocFromEndHeld(unsigned request, unsigned alignment, unsigned offset)
{
    if (!bufferPtr)
        return nullptr;
    if (alignment == 0)
        alignment = defaultAlignment;
    if (!IsPowerOfTwo(alignment) || alignment > MAX_ALIGNMENT)
    {
        Error("Heap '%s': alignment %u is not a power of two up to 32\n", name, alignment);
        return nullptr;
    }

    const uint32_t found = FindFitting(true, request, alignment, offset);
    if (found == NONE)
    {
        Dump();
        return nullptr;
    }

    const uint32_t e = found;
    const uint32_t length = Length(e);
    uint32_t entry = e;
    SizeIndex index(bufferPtr, sizeIndex);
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
        SetPrev(entry, e);
    }
    else
    {
        FreeUnlink(e);
        SetPrev(e, NONE);
    }
    SetFreeBelow(e + length, NONE);
    return FinishAlloc(entry, alignment, offset);
}

// ---- Release ------------------------------------------------------------------------------------

uint32_t Heap::EntryOf(const void* block) const
{
    // Inside the buffer (a pointer below it wraps).
    const uintptr_t at = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(bufferPtr);
    uint32_t e;
    return at < size && EntryAt(static_cast<uint32_t>(at), e) ? e : NONE;
}

__attribute__((always_inline)) inline bool Heap::EntryAt(uint32_t user, uint32_t& e) const
{
    // Past a header.
    if (user < HEADER_SIZE)
        return false;
    e = user - (bufferPtr[user - 1] & 0x1F) - HEADER_SIZE;
    if (e > user)
        return false;
    // A live block's header names it; anything else (a double release, a
    // foreign pointer) must not be linked in as a free entry.
    // A length below a header's wraps past every length the rest of the
    // buffer holds (more than a header, as the block lies in it).
    const uint32_t length = Length(e);
    return Memory(e) == user && length - HEADER_SIZE <= size - e - HEADER_SIZE;
}

void Heap::Free(void* block)
{
    if (!block || !bufferPtr)
        return;
    if (lock.EnterBiased()) [[likely]]
    {
        FreeBody<false>(block);
        lock.LeaveBiased();
        return;
    }
    FreeLocked(block);
}

__attribute__((noinline)) void Heap::FreeLocked(void* block)
{
    ScopedLock<HeapLock> guard(lock);
    FreeHeld(block);
}

void Heap::FreeHeld(void* block)
{
    if (!block || !bufferPtr)
        return;
    FreeBody<false>(block);
}

// IN_BUFFER: the caller has seen the block inside the buffer.
template <bool IN_BUFFER> __attribute__((always_inline)) inline void Heap::FreeBody(void* block)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(bufferPtr);
    uint32_t e;
    if ((!IN_BUFFER && at >= size) || !EntryAt(static_cast<uint32_t>(at), e)) [[unlikely]]
    {
        ReportNotLive(name, block);
        return;
    }
    // Entries tile the buffer and two free ones never touch: e merges with
    // the free entry it names below it and with the entry after it when that
    // is free. With neither, it joins its bucket.
    const uint32_t below = Prev(e);
    const uint32_t length = Length(e);
    const uint32_t end = e + length;
    const uint32_t above = end < size && Memory(end) == 0 ? end : NONE;
    SetMemory(e, 0);
    --allocatedCount;

    SizeIndex index(bufferPtr, sizeIndex);
    if (below != NONE)
    {
        // e, and the entry above when there is one, join the entry below.
        const uint32_t belowLength = Length(below);
        uint32_t joined = belowLength + length;
        if (above != NONE)
        {
            const uint32_t aboveLength = Length(above);
            index.Remove(above, aboveLength);
            FreeUnlink(above);
            joined += aboveLength;
        }
        index.Remove(below, belowLength);
        SetLength(below, joined);
        index.Add(below, joined);
        SetFreeBelow(below + joined, below);
        return;
    }
    if (above != NONE)
    {
        // e takes the place of the entry above and absorbs it.
        const uint32_t aboveLength = Length(above);
        FreeReplace(above, e);
        SetLength(e, length + aboveLength);
        index.Replace(above, aboveLength, e, length + aboveLength);
        SetFreeBelow(end + aboveLength, e);
        return;
    }
    FreeInsert(e);
    index.Add(e, length);
    SetFreeBelow(end, e);
}

void Heap::FreeInBuffer(unsigned char* block)
{
    if (lock.EnterBiased()) [[likely]]
    {
        FreeBody<true>(block);
        lock.LeaveBiased();
        return;
    }
    FreeLocked(block);
}

// ---- Statistics and dumps -------------------------------------------------------------------------

void Heap::GetStatistics(unsigned& allocatedBlocks, unsigned& freeBytes, unsigned& largestFree)
{
    ScopedLock<HeapLock> guard(lock);
    allocatedBlocks = 0;
    freeBytes = 0;
    largestFree = 0;
    if (!bufferPtr)
        return;
    allocatedBlocks = allocatedCount;
    ForEachFree(
        [&](uint32_t e)
        {
            const uint32_t length = Length(e);
            freeBytes += length;
            if (length > largestFree)
                largestFree = length;
        });
}

unsigned char* Heap::GetEntryOf(const void* block)
{
    ScopedLock<HeapLock> guard(lock);
    const uint32_t e = EntryOf(block);
    return e == NONE ? nullptr : bufferPtr + e;
}

unsigned Heap::GetEntryLength(const void* block)
{
    ScopedLock<HeapLock> guard(lock);
    const uint32_t e = EntryOf(block);
    return e == NONE ? 0 : Length(e);
}

unsigned char* Heap::GetFirstFreeEntry()
{
    ScopedLock<HeapLock> guard(lock);
    const uint32_t e = FindFitting(false, 0, 1, 0);
    return e == NONE ? nullptr : bufferPtr + e;
}

unsigned char* Heap::GetLargestFreeEntry(unsigned* lengthOut)
{
    ScopedLock<HeapLock> guard(lock);
    uint32_t best = NONE;
    uint32_t bestLength = 0;
    ForEachFree(
        [&](uint32_t e)
        {
            const uint32_t length = Length(e);
            if (best == NONE || length > bestLength || (length == bestLength && e < best))
            {
                best = e;
                bestLength = length;
            }
        });
    if (lengthOut)
        *lengthOut = bestLength;
    return best == NONE ? nullptr : bufferPtr + best;
}

unsigned Heap::GetFreeEntryCount()
{
    ScopedLock<HeapLock> guard(lock);
    return freeCount;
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
    ScopedLock<HeapLock> guard(lock);
    if (dump == DUMP_NO_CONTENT || !bufferPtr)
        return;
    Message("Heap '%s' contents:\n", name);
    ForEachAllocated(bufferPtr, size, allocatedCount,
                     [&](uint32_t e)
                     {
                         const uint32_t user = Memory(e);
                         const unsigned char* block = bufferPtr + user;
                         if (!IsInternalBlock(block))
                             DumpBlock(block, e + Length(e) - user);
                     });
}

void Heap::DumpCallStacks()
{
    ScopedLock<HeapLock> guard(lock);
    if (!bufferPtr)
        return;
    ForEachAllocated(bufferPtr, size, allocatedCount,
                     [&](uint32_t e)
                     {
                         const uint32_t user = Memory(e);
                         const unsigned length = e + Length(e) - user;
                         const char* stack = MemoryTracker::GetCallStack(bufferPtr + user);
                         Message("Heap '%s': live block %p, %u bytes%s%s\n", name,
                                 static_cast<void*>(bufferPtr + user), length, stack ? ", allocated at " : "",
                                 stack ? stack : "");
                         // A short preview only: a live temporary block may be half a megabyte.
                         DumpBlock(bufferPtr + user, length < 16 ? length : 16);
                     });
}
