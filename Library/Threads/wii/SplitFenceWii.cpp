// The split fence over the console's asymmetric fence.
#include "Console/OS/AsymmetricFence.h"
#include "Library/Threads/SplitFence.h"

namespace SplitFence
{

std::atomic<bool> g_kernelBarrier{false};

void Prepare()
{
    if (AsymmetricFence::Prepare())
        g_kernelBarrier.store(true, std::memory_order_relaxed);
}

void Heavy()
{
    AsymmetricFence::Heavy();
}

} // namespace SplitFence
