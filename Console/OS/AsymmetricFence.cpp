/*
 * Registers the process for Linux's private expedited membarrier, once and on first need, and
 * issues that barrier as the rare half of the fence, or a full fence where registration did not
 * succeed.
 */
#include "Console/OS/AsymmetricFence.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace AsymmetricFence
{

std::atomic<bool> g_registered{false};

bool Prepare()
{
    // Heavy never answers before registration has ended.
    static const bool registered = []
    {
        if (SANITIZED_THREADS)
            return false;
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        // The query returns a bit mask of supported commands, or -1 on failure.
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
            return false;
        const bool ok = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        g_registered.store(ok, std::memory_order_relaxed);
        return ok;
    }();
    return registered;
}

void Heavy()
{
    if (!Prepare() || syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

} // namespace AsymmetricFence
