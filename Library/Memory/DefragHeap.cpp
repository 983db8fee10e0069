#include "Library/Memory/DefragHeap.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Memory/MovableMemory.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

static_assert(sizeof(DefragHeap::MemoryEntry) <= DefragHeap::HEADER_SIZE,
              "a heap entry must fit its 32-byte header");

// Where a defragmentation step that met a pinned block waits: every unpin of
// a block of the heap moves the epoch.
struct DefragHeap::PinSignal
{
    std::mutex mutex;
    std::condition_variable condition;
    uint64_t epoch = 0;
    unsigned waiters = 0;
};

namespace
{

// Whether the rest of an entry of this length, after a used part of
// usedLength bytes, is worth a free entry of its own.
bool CanSplit(unsigned entryLength, unsigned usedLength)
{
    return entryLength >= usedLength + DefragHeap::HEADER_SIZE + DefragHeap::MIN_SPLIT_SIZE;
}

} // namespace

DefragHeap::DefragHeap(unsigned size, HeapHint hint) : hint(hint), pinSignal(new PinSignal)
{
    PushHint(hint);
    PushHeapAlignment(HEAPALIGNMENT_32);
    BeginAllocGroup(ALLOCGROUP_STREAMING);
    // 31 bytes more, so that the start can be aligned whatever the allocator gives.
    ownedMemory = new unsigned char[static_cast<size_t>(size) + 31];
    EndAllocGroup();
    PopHeapAlignment();
    PopHint();
    InitBuffer(MemoryUtil::AlignUp(ownedMemory, 32u), size);
}

DefragHeap::DefragHeap(unsigned char* memory, unsigned size, HeapHint hint)
    : hint(hint), pinSignal(new PinSignal)
{
    unsigned char* start = MemoryUtil::AlignUp(memory, 32u);
    const unsigned skipped = static_cast<unsigned>(start - memory);
    InitBuffer(start, size > skipped ? size - skipped : 0);
}

void DefragHeap::InitBuffer(unsigned char* memory, unsigned bytes)
{
    compositeAllocLefts.reserve(128);
    compositeAllocRights.reserve(128);
    compositeSizes.reserve(128);
    compositeOrder.reserve(128);
    bufferPtr = memory;
    size = bytes;
    if (size < HEADER_SIZE)
    {
        Error("DefragHeap: %u bytes cannot hold a block\n", size);
        size = 0;
        return;
    }
    MemoryEntry* entry = EntryAt(bufferPtr);
    entry->length = size;
    entry->movableMemory = nullptr;
    entry->next = nullptr;
    entry->prev = nullptr;
    firstFree = entry;
}

DefragHeap::~DefragHeap()
{
    if (firstAlloc)
        Error("DefragHeap: destroyed with %u blocks still placed\n", GetUsedCount());
    // Blocks still placed would keep a dangling heap pointer.
    for (MemoryEntry* e = firstAlloc; e; e = e->next)
        if (e->movableMemory)
            e->movableMemory->SetHeap(nullptr);
    delete[] ownedMemory;
}

// ---- Lists --------------------------------------------------------------------------------

bool DefragHeap::IsInBuffer(const void* address) const
{
    const unsigned char* p = static_cast<const unsigned char*>(address);
    return p >= bufferPtr && p < bufferPtr + size;
}

DefragHeap::MemoryEntry*& DefragHeap::CursorOf(MemoryEntry*& first)
{
    return &first == &firstAlloc ? allocCursor : freeCursor;
}

void DefragHeap::Unlink(MemoryEntry*& first, MemoryEntry* entry)
{
    MemoryEntry*& cursor = CursorOf(first);
    if (cursor == entry)
        cursor = entry->prev;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        first = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    entry->next = nullptr;
    entry->prev = nullptr;
}

void DefragHeap::InsertSorted(MemoryEntry*& first, MemoryEntry* entry)
{
    MemoryEntry*& cursor = CursorOf(first);
    MemoryEntry* prev = nullptr;
    MemoryEntry* cur = first;
    // Entries mostly come in address order (a heap filling up, a step moving
    // blocks down): the search starts at the last one inserted when it lies
    // below, instead of walking the whole list each time.
    if (cursor && cursor < entry)
    {
        prev = cursor;
        cur = cursor->next;
    }
    while (cur && cur < entry)
    {
        prev = cur;
        cur = cur->next;
    }
    entry->prev = prev;
    entry->next = cur;
    if (prev)
        prev->next = entry;
    else
        first = entry;
    if (cur)
        cur->prev = entry;
    cursor = entry;
}

void DefragHeap::ReplaceInList(MemoryEntry*& first, MemoryEntry* oldEntry, MemoryEntry* newEntry)
{
    MemoryEntry*& cursor = CursorOf(first);
    if (cursor == oldEntry)
        cursor = newEntry;
    newEntry->prev = oldEntry->prev;
    newEntry->next = oldEntry->next;
    if (newEntry->prev)
        newEntry->prev->next = newEntry;
    else
        first = newEntry;
    if (newEntry->next)
        newEntry->next->prev = newEntry;
    oldEntry->next = nullptr;
    oldEntry->prev = nullptr;
}

DefragHeap::MemoryEntry* DefragHeap::TakeFromFree(MemoryEntry* entry, unsigned usedLength, bool atStart)
{
    if (!CanSplit(entry->length, usedLength))
    {
        Unlink(firstFree, entry);
        return entry;
    }
    if (atStart)
    {
        // The rest after the used part takes the entry's place in the free list.
        MemoryEntry* rest = EntryAt(reinterpret_cast<unsigned char*>(entry) + usedLength);
        rest->length = entry->length - usedLength;
        rest->movableMemory = nullptr;
        ReplaceInList(firstFree, entry, rest);
        entry->length = usedLength;
        return entry;
    }
    entry->length -= usedLength;
    MemoryEntry* used = EntryAt(entry->End());
    used->length = usedLength;
    used->next = nullptr;
    used->prev = nullptr;
    return used;
}

void DefragHeap::FreeEntry(MemoryEntry* entry)
{
    entry->movableMemory = nullptr;
    Unlink(firstAlloc, entry);
    InsertSorted(firstFree, entry);
    MemoryEntry* next = entry->next;
    if (next && entry->End() == reinterpret_cast<unsigned char*>(next))
    {
        entry->length += next->length;
        Unlink(firstFree, next);
    }
    MemoryEntry* prev = entry->prev;
    if (prev && prev->End() == reinterpret_cast<unsigned char*>(entry))
    {
        prev->length += entry->length;
        Unlink(firstFree, entry);
    }
}

DefragHeap::MemoryEntry* DefragHeap::FindUsedEntry(MovableMemory* block) const
{
    // The block's address leads straight to its header; the owner word says
    // whether that header really is the block's.
    unsigned char* data = block->ptr;
    if (data && IsInBuffer(data - HEADER_SIZE) && (static_cast<size_t>(data - bufferPtr) % 32) == 0)
    {
        MemoryEntry* entry = EntryAt(data - HEADER_SIZE);
        if (entry->movableMemory == block)
            return entry;
    }
    for (MemoryEntry* e = firstAlloc; e; e = e->next)
        if (e->movableMemory == block)
            return e;
    return nullptr;
}

// ---- Allocation ---------------------------------------------------------------------------

bool DefragHeap::Alloc(MovableMemory* block)
{
    if (!block)
        return false;
    const unsigned n = MemoryUtil::RoundUp(block->GetLength(), 32u);
    ScopedLock<CriticalSection> guard(lock);
    // The caller owns an unplaced block: nobody else reads it yet, so the
    // block's own lock is not needed (the heap never waits for a block's lock
    // except to move it; see Move).
    if (block->heap)
    {
        Error("DefragHeap: a block that is already placed was allocated again\n");
        return false;
    }
    MemoryEntry* fit = FindBestFit(firstFree, true, n, 0, nullptr, nullptr, false);
    if (!fit)
        return false;
    MemoryEntry* used = TakeFromFree(fit, n + HEADER_SIZE, true);
    InsertSorted(firstAlloc, used);
    // The owner is recorded and told its address before the heap is let go,
    // so that a defragmentation step never meets a used entry without an
    // owner, nor tells the owner of a move before its first address.
    used->movableMemory = block;
    block->heap = this;
    block->OnMemoryAllocated(used->Data());
    return true;
}

void DefragHeap::Free(MovableMemory* block)
{
    if (!block)
        return;
    ScopedLock<CriticalSection> guard(lock);
    MemoryEntry* entry = block->heap == this ? FindUsedEntry(block) : nullptr;
    if (!entry)
        return;
    block->heap = nullptr;
    block->OnMemoryFreed();
    FreeEntry(entry);
}

// ---- Queries ------------------------------------------------------------------------------

DefragHeap::MemoryEntry* DefragHeap::GetBiggestFree() const
{
    ScopedLock<CriticalSection> guard(lock);
    MemoryEntry* best = nullptr;
    for (MemoryEntry* e = firstFree; e; e = e->next)
        if (!best || e->length > best->length)
            best = e;
    return best;
}

unsigned DefragHeap::GetFreeMemory() const
{
    ScopedLock<CriticalSection> guard(lock);
    unsigned total = 0;
    for (MemoryEntry* e = firstFree; e; e = e->next)
        total += e->length;
    return total > HEADER_SIZE ? total - HEADER_SIZE : 0;
}

unsigned DefragHeap::GetUsedCount() const
{
    ScopedLock<CriticalSection> guard(lock);
    unsigned count = 0;
    for (MemoryEntry* e = firstAlloc; e; e = e->next)
        ++count;
    return count;
}

unsigned DefragHeap::GetFreeCount() const
{
    ScopedLock<CriticalSection> guard(lock);
    unsigned count = 0;
    for (MemoryEntry* e = firstFree; e; e = e->next)
        ++count;
    return count;
}

unsigned DefragHeap::GetEntryLength(MovableMemory* block) const
{
    ScopedLock<CriticalSection> guard(lock);
    for (MemoryEntry* e = firstAlloc; e; e = e->next)
        if (e->movableMemory == block)
            return e->length;
    return 0;
}

bool DefragHeap::Validate() const
{
    ScopedLock<CriticalSection> guard(lock);
    MemoryEntry* used = firstAlloc;
    MemoryEntry* free = firstFree;
    MemoryEntry* lastFree = nullptr;
    MemoryEntry* prevUsed = nullptr;
    MemoryEntry* prevFree = nullptr;
    unsigned char* cursor = bufferPtr;
    unsigned char* end = bufferPtr + size;
    while (used || free)
    {
        const bool takeUsed = used && (!free || used < free);
        MemoryEntry* e = takeUsed ? used : free;
        if (reinterpret_cast<unsigned char*>(e) != cursor)
        {
            Error("DefragHeap: entry %p does not start where the previous one ends (%p)\n",
                  static_cast<void*>(e), static_cast<void*>(cursor));
            return false;
        }
        if (e->length < HEADER_SIZE || e->length > static_cast<unsigned>(end - cursor))
        {
            Error("DefragHeap: entry %p has a bad length %u\n", static_cast<void*>(e), e->length);
            return false;
        }
        if (e->End() != end && e->length % 32 != 0)
        {
            Error("DefragHeap: inner entry %p has a length %u that is not a multiple of 32\n",
                  static_cast<void*>(e), e->length);
            return false;
        }
        if (takeUsed)
        {
            if (e->prev != prevUsed || !e->movableMemory)
            {
                Error("DefragHeap: used entry %p is badly linked or has no owner\n", static_cast<void*>(e));
                return false;
            }
            // A block pinned by another thread is not waited for.
            MovableMemory* owner = e->movableMemory;
            bool ownerOk =
                MemoryUtil::RoundUp(owner->length, 32u) + HEADER_SIZE <= e->length && owner->heap == this;
            if (owner->lock.TryLock())
            {
                ownerOk = ownerOk && owner->ptr == e->Data();
                owner->lock.Unlock();
            }
            if (!ownerOk)
            {
                Error("DefragHeap: the owner of entry %p does not point at its data\n",
                      static_cast<void*>(e));
                return false;
            }
            prevUsed = e;
            used = used->next;
        }
        else
        {
            if (e->prev != prevFree || e->movableMemory)
            {
                Error("DefragHeap: free entry %p is badly linked or has an owner\n", static_cast<void*>(e));
                return false;
            }
            if (lastFree && lastFree->End() == reinterpret_cast<unsigned char*>(e))
            {
                Error("DefragHeap: free entries %p and %p touch\n", static_cast<void*>(lastFree),
                      static_cast<void*>(e));
                return false;
            }
            prevFree = e;
            free = free->next;
        }
        lastFree = takeUsed ? nullptr : e;
        cursor = e->End();
    }
    if (cursor != end)
    {
        Error("DefragHeap: the entries end at %p, the buffer at %p\n", static_cast<void*>(cursor),
              static_cast<void*>(end));
        return false;
    }
    return true;
}

// ---- Searches -----------------------------------------------------------------------------

bool DefragHeap::IsEntryMovable(const MemoryEntry* entry)
{
    return entry->movableMemory && entry->movableMemory->IsMovable();
}

DefragHeap::MemoryEntry* DefragHeap::FindBestFit(MemoryEntry* list, bool smallest, unsigned n, unsigned maxN,
                                                 const MemoryEntry* lowest, const MemoryEntry* highest,
                                                 bool movableOnly)
{
    MemoryEntry* best = nullptr;
    for (MemoryEntry* e = list; e; e = e->next)
    {
        if (highest && e > highest)
            break;
        if (e->length < n + HEADER_SIZE)
            continue;
        if (maxN != 0 && e->length > maxN + HEADER_SIZE)
            continue;
        if (lowest && e < lowest)
            continue;
        if (movableOnly && !IsEntryMovable(e))
            continue;
        if (!best || (smallest ? e->length < best->length : e->length > best->length))
            best = e;
    }
    return best;
}

DefragHeap::MemoryEntry* DefragHeap::FindNeighbour(const MemoryEntry* entry, MemoryEntry* list, bool after)
{
    MemoryEntry* previous = nullptr;
    for (MemoryEntry* e = list; e; e = e->next)
    {
        if (e > entry)
            return after ? e : previous;
        if (e == entry)
            return after ? e->next : previous;
        previous = e;
    }
    // Nothing of the list lies at or after the entry.
    return nullptr;
}

DefragHeap::MemoryEntry* DefragHeap::FreeEntryBefore(MemoryEntry* entry) const
{
    for (MemoryEntry* e = firstFree; e && e < entry; e = e->next)
        if (e->End() == reinterpret_cast<unsigned char*>(entry))
            return e;
    return nullptr;
}

DefragHeap::MemoryEntry* DefragHeap::FreeEntryAfter(MemoryEntry* entry) const
{
    unsigned char* end = entry->End();
    if (end >= bufferPtr + size)
        return nullptr;
    MemoryEntry* next = EntryAt(end);
    return next->movableMemory ? nullptr : next;
}

// ---- Defragmentation ----------------------------------------------------------------------

DefragHeap::StepResult DefragHeap::Move(MemoryEntry* freeEntry, MemoryEntry* usedEntry, bool atStart)
{
    MovableMemory* owner = usedEntry->movableMemory;
    // A block pinned by another thread is not copied. The heap does not wait
    // for the pin while holding its own lock (an owner may pin its block and
    // then call the heap): it lets the heap go, waits until some block is
    // unpinned, and the caller chooses the step anew.
    if (!owner->lock.TryLock())
    {
        WaitForUnpin(owner);
        return STEP_RETRY;
    }
    // Pinned by the heap from here on (taken by the try above).
    ++owner->lockDepth;
    owner->isLocked = true;

    // Only the entry that ends the buffer can have a length that is not a
    // multiple of 32 (when a block took it whole); the moved part is rounded
    // so that every entry after it stays 32-byte aligned.
    const unsigned n = MemoryUtil::RoundUp(usedEntry->length - HEADER_SIZE, 32u);
    MemoryEntry* target = TakeFromFree(freeEntry, n + HEADER_SIZE, atStart);
    target->movableMemory = owner;
    InsertSorted(firstAlloc, target);

    CopyMovedData(target->Data(), usedEntry->Data(), owner->GetLength());
    // The owner learns the new address while it is still pinned here: whoever
    // pins it next gets the new address, never the old one.
    owner->OnMemoryMoved(target->Data());
    owner->UnlockWithoutNotice();
    FreeEntry(usedEntry);
    return STEP_MOVED;
}

void DefragHeap::WaitForUnpin(MovableMemory* owner)
{
    uint64_t seen = 0;
    {
        std::lock_guard<std::mutex> guard(pinSignal->mutex);
        seen = pinSignal->epoch;
        ++pinSignal->waiters;
    }
    // Unpinned between the two tries: no need to wait.
    const bool freeNow = owner->lock.TryLock();
    if (freeNow)
        owner->lock.Unlock();
    // The owner must not be touched from here on: once the heap is let go it
    // may be freed and destroyed.
    lock.Unlock();
    {
        std::unique_lock<std::mutex> guard(pinSignal->mutex);
        if (!freeNow)
            pinSignal->condition.wait(guard, [&] { return pinSignal->epoch != seen; });
        --pinSignal->waiters;
    }
    lock.Lock();
}

void DefragHeap::NotifyUnpinned()
{
    {
        std::lock_guard<std::mutex> guard(pinSignal->mutex);
        ++pinSignal->epoch;
        if (pinSignal->waiters == 0)
            return;
    }
    pinSignal->condition.notify_all();
}

unsigned DefragHeap::GetPinWaiters() const
{
    std::lock_guard<std::mutex> guard(pinSignal->mutex);
    return pinSignal->waiters;
}

DefragHeap::StepResult DefragHeap::ExactStep()
{
    // Fill each hole, lowest first, with the largest block above it that fits.
    for (MemoryEntry* hole = firstFree; hole; hole = hole->next)
    {
        // A hole of one header takes no block (and a limit of 0 would read as none).
        if (hole->length <= HEADER_SIZE)
            continue;
        MemoryEntry* block =
            FindBestFit(firstAlloc, false, 0, hole->length - HEADER_SIZE, hole, nullptr, true);
        if (block)
            return Move(hole, block, true);
    }
    // Else move a block next to a hole to the tightest place that takes it.
    for (MemoryEntry* hole = firstFree; hole; hole = hole->next)
    {
        MemoryEntry* block = FindNeighbour(hole, firstAlloc, true);
        if (!block || !IsEntryMovable(block))
        {
            block = FindNeighbour(hole, firstAlloc, false);
            if (block && !IsEntryMovable(block))
                block = nullptr;
        }
        if (!block)
            continue;
        MemoryEntry* target =
            FindBestFit(firstFree, true, block->length - HEADER_SIZE, 0, nullptr, nullptr, false);
        if (target)
            return Move(target, block, true);
    }
    return STEP_NONE;
}

DefragHeap::StepResult DefragHeap::MoveIntoNeighbours(MemoryEntry* block, MemoryEntry* before,
                                                      MemoryEntry* after)
{
    if (!IsEntryMovable(block))
        return STEP_NONE;
    if (before && before->length >= block->length)
        return Move(before, block, false);
    if (after && after->length >= block->length)
        return Move(after, block, true);
    return STEP_NONE;
}

DefragHeap::StepResult DefragHeap::RelaxedStep()
{
    // Composites: runs of used blocks that touch, in address order...
    compositeAllocLefts.clear();
    compositeAllocRights.clear();
    compositeSizes.clear();
    MemoryEntry* e = firstAlloc;
    while (e)
    {
        MemoryEntry* first = e;
        MemoryEntry* last = e;
        while (last->next && last->End() == reinterpret_cast<unsigned char*>(last->next))
            last = last->next;
        compositeAllocLefts.push_back(first);
        compositeAllocRights.push_back(last);
        compositeSizes.push_back(
            static_cast<unsigned>(last->End() - reinterpret_cast<unsigned char*>(first)));
        e = last->next;
    }
    const size_t count = compositeSizes.size();
    if (count < 2)
        return STEP_NONE;
    // ...then by span, largest first; of equal spans the later run first (as
    // inserting each run before the first one not larger than it would).
    compositeOrder.resize(count);
    for (size_t i = 0; i < count; ++i)
        compositeOrder[i] = static_cast<unsigned>(i);
    std::sort(compositeOrder.begin(), compositeOrder.end(),
              [this](unsigned a, unsigned b) {
                  return compositeSizes[a] != compositeSizes[b] ? compositeSizes[a] > compositeSizes[b]
                                                                : a > b;
              });

    // Gather the blocks of the small runs next to the large ones.
    for (size_t i = 0; i < count; ++i)
    {
        MemoryEntry* before = FreeEntryBefore(compositeAllocLefts[compositeOrder[i]]);
        MemoryEntry* after = FreeEntryAfter(compositeAllocRights[compositeOrder[i]]);
        if (!before && !after)
            continue;
        for (size_t j = count - 1; j > i; --j)
        {
            MemoryEntry* first = compositeAllocLefts[compositeOrder[j]];
            MemoryEntry* last = compositeAllocRights[compositeOrder[j]];
            StepResult result = MoveIntoNeighbours(first, before, after);
            if (result == STEP_NONE && last != first)
                result = MoveIntoNeighbours(last, before, after);
            for (MemoryEntry* inner = first->next; result == STEP_NONE && inner && inner != last;
                 inner = inner->next)
                result = MoveIntoNeighbours(inner, before, after);
            if (result != STEP_NONE)
                return result;
        }
    }
    return STEP_NONE;
}

bool DefragHeap::Defragmentation(bool singleStep)
{
    ScopedLock<CriticalSection> guard(lock);
    if (!firstFree)
        return false;
    MemoryEntry* biggest = GetBiggestFree();
    const bool exact = static_cast<float>(biggest->length) < criticalPercent * static_cast<float>(size);
    // A bound on the steps of one full call: the step rules can send a block
    // back and forth between two holes of equal use.
    unsigned stepsLeft = 4 * GetUsedCount() + 4;
    bool moved = false;
    while (stepsLeft > 0)
    {
        const StepResult result = exact ? ExactStep() : RelaxedStep();
        if (result == STEP_NONE)
            break;
        if (result == STEP_RETRY)
            continue; // waited for a pin; the lists may have changed
        --stepsLeft;
        moved = true;
        if (singleStep)
            break;
    }
    return moved;
}
