#pragma once
// A fence split into two unequal halves, for an order that one side needs
// often and the other rarely: the frequent side pays a compiler barrier
// (Light), the rare side has the kernel run a barrier on every thread of the
// process (Heavy). Of a store followed by Light and a load on one side, and a
// store followed by Heavy and a load on the other, at least one load sees the
// other side's store. Without the kernel's support both halves are full
// fences. ThreadSanitizer sees neither the kernel's barrier nor fences: its
// builds order such pairs with sequentially consistent stores and loads
// instead (SANITIZED_THREADS).

#include <atomic>

namespace AsymmetricFence
{

#if defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED_THREADS = true;
#else
constexpr bool SANITIZED_THREADS = false;
#endif

// Set once the process is registered for the kernel's barrier.
extern std::atomic<bool> g_registered;

// Registers the process (once; later calls only answer). Whether Heavy is
// the kernel's barrier.
bool Prepare();

// The frequent half. A side that reads the registration as not done yet uses
// a full fence, which pairs with either kind of Heavy.
inline void Light()
{
    if (g_registered.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The rare half.
void Heavy();

} // namespace AsymmetricFence
