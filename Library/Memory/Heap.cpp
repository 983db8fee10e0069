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

} // namespace

Heap::Heap(unsigned selector, const char* heapName)
    : name(heapName), lookupTableSize(selector == 0 ? 4096u : 512u)
{
    // Bookkeeping outside the managed buffer: plain host memory, so that a heap
    // can exist before the allocation routing does.
    freeLookupTable = static_cast<uint32_t*>(std::malloc(lookupTableSize * sizeof(uint32_t)));
    allocLookupTable = static_cast<uint32_t*>(std::malloc(lookupTableSize * sizeof(uint32_t)));
    if (!freeLookupTable || !allocLookupTable)
        FatalError("Heap '%s': no memory for its lookup tables", heapName ? heapName : "");
    for (unsigned i = 0; i < lookupTableSize; ++i)
        freeLookupTable[i] = allocLookupTable[i] = NONE;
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
    const unsigned char* p = bufferPtr + e + 12;
    const uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return word >> 5;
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
    const uintptr_t start = reinterpret_cast<uintptr_t>(bufferPtr) + e + HEADER_SIZE + offset;
    return static_cast<uint32_t>(AlignUp(start, alignment) - start);
}

bool Heap::Fits(uint32_t e, unsigned request, unsigned alignment, unsigned offset) const
{
    const uint64_t length = Length(e);
    const uint64_t padding = Padding(e, alignment, offset);
    return length >= padding && length - padding >= uint64_t(request) + HEADER_SIZE;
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

    uint32_t found = NONE;
    uint32_t foundLength = 0;
    for (uint32_t e = firstFree; e != NONE; e = Next(e))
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

    uint32_t found = NONE;
    for (uint32_t e = firstFree; e != NONE; e = Next(e))
    {
        if (Fits(e, request, alignment, offset))
            found = e;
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

    ListInsert(firstFree, freeLookupTable, e);
    LookupAdd(freeLookupTable, e);

    const uint32_t next = Next(e);
    if (next != NONE && e + Length(e) == next)
    {
        LookupRemove(freeLookupTable, next);
        SetLength(e, Length(e) + Length(next));
        ListUnlink(firstFree, next);
    }
    const uint32_t prev = Prev(e);
    if (prev != NONE && prev + Length(prev) == e)
    {
        LookupRemove(freeLookupTable, e);
        SetLength(prev, Length(prev) + Length(e));
        ListUnlink(firstFree, e);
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
