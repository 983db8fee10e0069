// The two memory arenas: large blocks taken from the host once, at the first
// question about them, and never given back (the engine owns them to the end).
#include "Console/OS/OSInternal.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

namespace {

struct Arena
{
    uint32_t size;
    void* lo = nullptr;
    void* hi = nullptr;
    // The block as taken from the host; lo and hi move as the program claims it.
    uintptr_t blockLo = 0, blockHi = 0;
};

std::mutex g_lock;
bool g_taken = false;
Arena g_mem1{24u << 20};
Arena g_mem2{64u << 20};

void Take(Arena& arena, const char* name)
{
    const size_t size = (static_cast<size_t>(arena.size) + 31) & ~static_cast<size_t>(31);
    void* block = size ? std::aligned_alloc(32, size) : nullptr;
    if (size && !block)
    {
        std::fprintf(stderr, "OS: cannot reserve %zu bytes for the %s arena\n", size, name);
        std::abort();
    }
    arena.lo = block;
    arena.hi = static_cast<uint8_t*>(block) + size;
    arena.blockLo = reinterpret_cast<uintptr_t>(block);
    arena.blockHi = arena.blockLo + size;
}

// Locks the arenas, taking them on first use.
std::unique_lock<std::mutex> Lock()
{
    std::unique_lock<std::mutex> lock(g_lock);
    if (!g_taken)
    {
        Take(g_mem1, "MEM1");
        Take(g_mem2, "MEM2");
        g_taken = true;
    }
    return lock;
}

} // namespace

void OSSetArenaSizes(uint32_t mem1Bytes, uint32_t mem2Bytes)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_taken)
    {
        std::fprintf(stderr, "OSSetArenaSizes: the arenas are already in use; sizes unchanged\n");
        return;
    }
    g_mem1.size = mem1Bytes;
    g_mem2.size = mem2Bytes;
}

bool OSHostIsInArenas(const void* p, size_t bytes)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    std::lock_guard<std::mutex> lock(g_lock); // blocks never taken hold nothing
    for (const Arena* arena : {&g_mem1, &g_mem2})
        if (at >= arena->blockLo && at <= arena->blockHi && bytes <= arena->blockHi - at)
            return true;
    return false;
}

void* OSGetMEM1ArenaLo()
{
    auto lock = Lock();
    return g_mem1.lo;
}

void* OSGetMEM1ArenaHi()
{
    auto lock = Lock();
    return g_mem1.hi;
}

void OSSetMEM1ArenaLo(void* lo)
{
    auto lock = Lock();
    g_mem1.lo = lo;
}

void OSSetMEM1ArenaHi(void* hi)
{
    auto lock = Lock();
    g_mem1.hi = hi;
}

void* OSGetMEM2ArenaLo()
{
    auto lock = Lock();
    return g_mem2.lo;
}

void* OSGetMEM2ArenaHi()
{
    auto lock = Lock();
    return g_mem2.hi;
}

void OSSetMEM2ArenaLo(void* lo)
{
    auto lock = Lock();
    g_mem2.lo = lo;
}

void OSSetMEM2ArenaHi(void* hi)
{
    auto lock = Lock();
    g_mem2.hi = hi;
}

void DCFlushRange(void*, uint32_t) {}
