// The console C library's random generator (the C standard's sample generator),
// kept apart from the host's rand() so that sequences match the console's.
#include "Console/OS/OS.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_state{1}; // as if srand(1) had been called

} // namespace

namespace ConsoleLibC {

int rand_r(unsigned int* state)
{
    *state = *state * 1103515245u + 12345u;
    return static_cast<int>((*state >> 16) & 0x7FFF);
}

int rand()
{
    unsigned int next = g_state.load(std::memory_order_relaxed);
    const int value = rand_r(&next);
    g_state.store(next, std::memory_order_relaxed);
    return value;
}

void srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }

} // namespace ConsoleLibC
