#pragma once
// The engine's side of the console's asymmetric fence, for locks biased
// towards one thread: a compiler barrier on the frequent side (Light), the
// kernel's process-wide barrier on the rare side (Heavy). Of a store followed
// by Light and a load on one side, and a store followed by Heavy and a load
// on the other, at least one load sees the other side's store. Light is
// inline; while the kernel's barrier is not known to be in use it is a full
// fence, which pairs with either kind of Heavy. Under ThreadSanitizer
// (SANITIZED_THREADS), which sees neither, callers use sequentially
// consistent stores and loads instead.

#include <atomic>

namespace SplitFence
{

#if defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED_THREADS = true;
#else
constexpr bool SANITIZED_THREADS = false;
#endif

// Set once Heavy is the kernel's barrier.
extern std::atomic<bool> g_kernelBarrier;

// Makes the kernel's barrier ready (once; later calls do nothing).
void Prepare();

inline void Light()
{
    if (g_kernelBarrier.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Heavy();

} // namespace SplitFence
