#include "Library/Platform/HostFrame.h"

#include <atomic>

namespace
{

std::atomic<HostFrameHook> g_hook{nullptr};

} // namespace

void SetHostFrameHook(HostFrameHook hook)
{
    g_hook = hook;
}

void RunHostFrameHook()
{
    if (HostFrameHook hook = g_hook.load())
        hook();
}
