#pragma once
// A heap's lock, biased towards one thread: the first thread that takes it
// (the main thread, for the routed heaps) enters and leaves with plain stores
// while no other thread uses the heap; nothing of an atomic read-modify-write
// or a host lock on its way. Another thread that needs the heap takes the
// shared lock, revokes the bias (the heavy half of an asymmetric fence, then
// waiting until the owner is out) and works under the shared lock; from then
// on the owner takes the shared lock too, until it has taken it alone many
// times in a row and takes the bias back. So a heap that one thread uses
// costs that thread almost nothing to lock, and one that threads share costs
// a kernel barrier only when the sharing starts again after a long pause.
// Like CriticalSection the lock may be taken again by its holder.

#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/SplitFence.h"

#include <atomic>
#include <cstdint>

class HeapLock
{
public:
    // The owner's entries under the shared lock after which, with no other
    // thread in between, it takes the bias back.
    static constexpr unsigned REBIAS_AFTER = 4096;

    HeapLock();
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    void Lock()
    {
        if (owner.load(std::memory_order_relaxed) == Self()) [[likely]]
        {
            if (ownerDepth++ == 0)
                OwnerEnter();
            return;
        }
        LockOther();
    }
    void Unlock()
    {
        if (owner.load(std::memory_order_relaxed) == Self()) [[likely]]
        {
            if (--ownerDepth == 0)
                OwnerLeave();
            return;
        }
        shared.Unlock();
    }

    // The owner's short way in while the bias holds and it is not inside
    // already: nothing to count, no call. False when that way is closed; the
    // caller then takes Lock(). Left with LeaveBiased.
    bool EnterBiased()
    {
        if (owner.load(std::memory_order_relaxed) != Self() || ownerDepth != 0 ||
            !biased.load(std::memory_order_relaxed) || !EnterWithBias())
            return false;
        // A nested Lock() in between counts on from here.
        ownerDepth = 1;
        return true;
    }
    void LeaveBiased()
    {
        ownerDepth = 0;
        ownerInside.store(false, std::memory_order_release);
    }

    // Whether the owner enters without the shared lock now (for tests).
    bool IsBiased() const { return biased.load(std::memory_order_relaxed); }
    // Times another thread found the bias and revoked it.
    unsigned GetRevocationCount() const { return revocations; }

private:
    // Unique among live threads: a thread that ends leaves the lock as it
    // found it, so a later thread given the same address may take its place.
    static constinit inline thread_local char identity = 0;
    static const void* Self() { return &identity; }

    // With the bias seen: whether the owner is inside under it.
    bool EnterWithBias()
    {
        if constexpr (SplitFence::SANITIZED_THREADS)
        {
            ownerInside.store(true, std::memory_order_seq_cst);
            if (biased.load(std::memory_order_seq_cst))
                return true;
        }
        else
        {
            ownerInside.store(true, std::memory_order_relaxed);
            SplitFence::Light();
            if (biased.load(std::memory_order_relaxed)) [[likely]]
            {
                // The heap's reads stay after the check.
                std::atomic_thread_fence(std::memory_order_acquire);
                return true;
            }
        }
        ownerInside.store(false, std::memory_order_release);
        return false;
    }
    void OwnerEnter()
    {
        if (biased.load(std::memory_order_relaxed) && EnterWithBias())
            return;
        OwnerEnterShared();
    }
    void OwnerLeave()
    {
        if (!viaShared) [[likely]]
        {
            ownerInside.store(false, std::memory_order_release);
            return;
        }
        // Cleared here, so that entering with the bias writes nothing to it.
        viaShared = false;
        shared.Unlock();
    }
    void OwnerEnterShared();
    void LockOther();
    void Revoke();

    CriticalSection shared;
    // The thread the bias belongs to (its identity), set by the first Lock.
    std::atomic<const void*> owner{nullptr};
    // Whether the owner may enter without the shared lock; cleared by another
    // thread under the shared lock, set by the owner under it.
    std::atomic<bool> biased{true};
    // The owner is inside without the shared lock.
    std::atomic<bool> ownerInside{false};
    // The owner's alone.
    unsigned ownerDepth = 0;
    bool viaShared = false;
    // Under the shared lock.
    unsigned otherEntries = 0;
    unsigned otherEntriesSeen = 0;
    unsigned ownerRun = 0;
    unsigned revocations = 0;
};
