#include "Library/Memory/HeapLock.h"

#include <thread>

HeapLock::HeapLock()
{
    SplitFence::Prepare();
}

void HeapLock::OwnerEnterShared()
{
    shared.Lock();
    viaShared = true;
    // The bias comes back after a long enough run of the owner alone.
    if (otherEntries != otherEntriesSeen)
    {
        otherEntriesSeen = otherEntries;
        ownerRun = 0;
    }
    if (++ownerRun >= REBIAS_AFTER)
    {
        ownerRun = 0;
        biased.store(true, std::memory_order_relaxed);
    }
}

void HeapLock::LockOther()
{
    const void* none = nullptr;
    if (owner.load(std::memory_order_relaxed) == nullptr &&
        owner.compare_exchange_strong(none, Self(), std::memory_order_relaxed))
    {
        // The first thread to lock the heap takes the bias.
        Lock();
        return;
    }
    shared.Lock();
    ++otherEntries;
    if (biased.load(std::memory_order_relaxed))
        Revoke();
}

void HeapLock::Revoke()
{
    ++revocations;
    if constexpr (SplitFence::SANITIZED_THREADS)
    {
        biased.store(false, std::memory_order_seq_cst);
        while (ownerInside.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        return;
    }
    biased.store(false, std::memory_order_relaxed);
    SplitFence::Heavy();
    // The owner either saw the bias gone or is inside; wait for it to leave.
    while (ownerInside.load(std::memory_order_acquire))
        std::this_thread::yield();
}
