/*
 * Keeps two independent, optional callbacks in atomics; running one that is not installed does
 * nothing.
 */
#include "Library/Platform/HostFrame.h"

#include <atomic>

namespace
{

std::atomic<HostFrameHook> g_hook{nullptr};
std::atomic<HostWaitHook> g_waitHook{nullptr};

} // namespace

void SetHostFrameHook(HostFrameHook hook)
{
    g_hook = hook;
}

void RunHostFrameHook()
{
    // A single load serves both test and call, so a concurrent removal cannot make the call null.
    if (HostFrameHook hook = g_hook.load())
        hook();
}

void SetHostWaitHook(HostWaitHook hook)
{
    g_waitHook = hook;
}

void RunHostWaitHook()
{
    if (HostWaitHook hook = g_waitHook.load())
        hook();
}
