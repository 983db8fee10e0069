// The engine's heaps against glibc malloc/free on the same request patterns,
// as fair pairs: each side gets the same sizes, the same alignment (16, what
// the host's operator new needs) and the same rounding as the operator new
// route, which rounds to 4 and leaves the 16-byte placement to the heap.
#include "bench/BenchSupport.h"
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/CriticalSection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory_resource>
#include <vector>

namespace
{

constexpr unsigned HEAP_BYTES = 32u << 20;
constexpr unsigned ALIGNMENT = 16;
constexpr int SLOTS = 256;
constexpr int MIX_STEPS = 16384;
constexpr int BATCH_ROUNDS = 256;

unsigned char* HeapBuffer()
{
    static std::vector<unsigned char> buffer(HEAP_BYTES + 32);
    auto* p = buffer.data();
    return p + (32 - reinterpret_cast<uintptr_t>(p) % 32) % 32;
}

unsigned RoundedAsNew(unsigned n)
{
    return (n + 3) & ~3u;
}

// Request sizes from a fixed pseudo-random sequence in [low, high].
std::vector<unsigned> Sizes(unsigned low, unsigned high)
{
    std::vector<unsigned> sizes(4096);
    uint32_t state = 7;
    for (unsigned& s : sizes)
    {
        state = state * 1103515245u + 12345u;
        s = RoundedAsNew(low + ((state >> 16) % (high - low + 1)));
    }
    return sizes;
}

// A steady mix: 256 live blocks; each step releases the oldest and takes a
// new one. Everything is released at the end.
template <class Alloc, class Free> auto Mix(const std::vector<unsigned>& sizes, Alloc alloc, Free release)
{
    return [&sizes, alloc, release]
    {
        void* live[SLOTS] = {};
        unsigned liveSize[SLOTS] = {};
        for (int step = 0; step < MIX_STEPS; ++step)
        {
            const int slot = step % SLOTS;
            if (live[slot])
                release(live[slot], liveSize[slot]);
            const unsigned size = sizes[static_cast<size_t>(step) % sizes.size()];
            void* const block = alloc(size);
            live[slot] = block;
            liveSize[slot] = size;
            // The value, not the slot: this compiler may keep a slot handed
            // to the in-out form in a register and lose its store.
            benchmark::DoNotOptimize(block);
        }
        for (int i = 0; i < SLOTS; ++i)
            if (live[i])
                release(live[i], liveSize[i]);
    };
}

// A fragmenting mix: 512 live blocks (or fewer); each step releases one chosen
// at random and takes a new one, so the free blocks scatter through the heap
// as a game's strings, lists and nodes do. Everything is released at the end.
constexpr int RANDOM_SLOTS = 512;
constexpr int RANDOM_STEPS = 8192;
// So few live blocks that both sides' blocks and bookkeeping stay in the
// first-level cache: what is left between them is the work of the path.
constexpr int CACHED_SLOTS = 48;

template <class Alloc, class Free>
auto RandomMix(const std::vector<unsigned>& sizes, Alloc alloc, Free release, int slots = RANDOM_SLOTS)
{
    return [&sizes, alloc, release, slots]
    {
        void* live[RANDOM_SLOTS] = {};
        unsigned liveSize[RANDOM_SLOTS] = {};
        for (int i = 0; i < slots; ++i)
        {
            liveSize[i] = sizes[static_cast<size_t>(i) % sizes.size()];
            live[i] = alloc(liveSize[i]);
        }
        uint32_t state = 11;
        for (int step = 0; step < RANDOM_STEPS; ++step)
        {
            state = state * 1103515245u + 12345u;
            const int slot = static_cast<int>((state >> 16) % static_cast<uint32_t>(slots));
            release(live[slot], liveSize[slot]);
            const unsigned size = sizes[static_cast<size_t>(step + slots) % sizes.size()];
            void* const block = alloc(size);
            live[slot] = block;
            liveSize[slot] = size;
            benchmark::DoNotOptimize(block);
        }
        for (int i = 0; i < slots; ++i)
            if (live[i])
                release(live[i], liveSize[i]);
    };
}

// Fixed-size blocks: 64 allocations, then 64 releases in reverse order.
template <class Alloc, class Free> auto Batch(unsigned size, Alloc alloc, Free release)
{
    return [size, alloc, release]
    {
        void* blocks[64];
        for (int round = 0; round < BATCH_ROUNDS; ++round)
        {
            for (void*& b : blocks)
                b = alloc(size);
            benchmark::DoNotOptimize(blocks);
            for (int i = 63; i >= 0; --i)
                release(blocks[i], size);
        }
    };
}

auto MallocMix(const std::vector<unsigned>& sizes)
{
    return Mix(
        sizes, [](unsigned n) { return std::malloc(n); }, [](void* p, unsigned) { std::free(p); });
}

// ---- Small blocks (8 to 128 bytes) --------------------------------------------------------------

void BM_SmallMix_SmartHeap_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    const auto sizes = Sizes(8, 128);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); },
            [&](void* p, unsigned) { heap.Free(p); }),
        MallocMix(sizes));
}
BENCHMARK_PAIR(BM_SmallMix_SmartHeap_vs_Malloc);

void BM_SmallMix_SmartHeapKnownSize_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    const auto sizes = Sizes(8, 128);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return heap.AllocWithKnownSize(n); },
            [&](void* p, unsigned n) { heap.FreeWithKnownSize(p, n); }),
        MallocMix(sizes));
}
BENCHMARK_PAIR(BM_SmallMix_SmartHeapKnownSize_vs_Malloc);

// The pool operations alone, without the heap's lock: what a small block costs
// apart from locking.
void BM_SmallMix_PoolsUnlocked_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench");
    MemoryPool pools[] = {{16, &heap}, {16, &heap}, {32, &heap}, {64, &heap}, {96, &heap}, {128, &heap}};
    auto poolFor = [&](unsigned n) -> MemoryPool&
    {
        const unsigned limits[] = {8, 16, 32, 64, 96, 128};
        int i = 0;
        while (n > limits[i])
            ++i;
        return pools[i];
    };
    const auto sizes = Sizes(8, 128);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return poolFor(n).Alloc(); },
            [&](void* p, unsigned n) { poolFor(n).Free(p); }),
        MallocMix(sizes));
}
BENCHMARK_PAIR(BM_SmallMix_PoolsUnlocked_vs_Malloc);

// Both through the operator new route: the engine's routing (hint, lock,
// heap "H1") against malloc behind the same call shape.
__attribute__((noinline)) void* HostRouteAlloc(unsigned long n)
{
    return std::malloc(n ? n : 1);
}

__attribute__((noinline)) void HostRouteFree(void* p)
{
    std::free(p);
}

// The game routes operator new, which asks for 16-aligned blocks, from its
// first allocation on, so its pools hand out 16-aligned elements. This program
// routes only what asks the routing itself: the route pairs tell it what the
// game's operator new does before the routing starts, and their counter
// `pools` says whether it was in time (1: small blocks come from the pools, as
// in the game; 0: some earlier benchmark started the routing, and they come
// from the general heap).
void RouteAsOperatorNew(benchmark::State& state)
{
    if (!IsMemoryInitialized())
        SetRoutingServesOperatorNew();
    void* probe = MemoryAllocAligned(8, ALIGNMENT);
    state.counters["pools"] = static_cast<SmartHeap*>(GetHeap1())->GetBlockPool(probe) >= 0 ? 1 : 0;
    MemoryFree(probe);
}

void BM_SmallMix_NewRoute_vs_MallocRoute(benchmark::State& state)
{
    RouteAsOperatorNew(state);
    BenchMemory memory(BenchMemory::GAME_OTI);
    PushHint(HEAPHINT_MEM1);
    const auto sizes = Sizes(8, 128);
    RunPair(
        state,
        Mix(
            sizes, [](unsigned n) { return MemoryAllocAligned(n, ALIGNMENT); },
            [](void* p, unsigned) { MemoryFree(p); }),
        Mix(
            sizes, [](unsigned n) { return HostRouteAlloc(n); }, [](void* p, unsigned) { HostRouteFree(p); }));
    PopHint();
}
BENCHMARK_PAIR(BM_SmallMix_NewRoute_vs_MallocRoute);

// The random mix through the operator new route against malloc behind the
// same call shape: range 0 the pools' sizes (8-128 bytes), range 1 sizes that
// reach the general heap as well (16-512 bytes), range 2 those sizes with so
// few blocks live that neither side misses the first-level cache (set beside
// range 1, it tells what the memory touched costs each side).
void BM_RandomMix_NewRoute_vs_MallocRoute(benchmark::State& state)
{
    RouteAsOperatorNew(state);
    BenchMemory memory(BenchMemory::GAME_OTI);
    PushHint(HEAPHINT_MEM1);
    const auto sizes = state.range(0) == 0 ? Sizes(8, 128) : Sizes(16, 512);
    const int slots = state.range(0) == 2 ? CACHED_SLOTS : RANDOM_SLOTS;
    RunPair(
        state,
        RandomMix(
            sizes, [](unsigned n) { return MemoryAllocAligned(n, ALIGNMENT); },
            [](void* p, unsigned) { MemoryFree(p); }, slots),
        RandomMix(
            sizes, [](unsigned n) { return HostRouteAlloc(n); }, [](void* p, unsigned) { HostRouteFree(p); },
            slots));
    PopHint();
}
BENCHMARK_PAIR(BM_RandomMix_NewRoute_vs_MallocRoute)->Arg(0)->Arg(1)->Arg(2);

// The same random mix of 16-512 bytes on the heaps alone, without the routing:
// range 0 a plain heap (every block through its best-fit search, placed as the
// small-block heap places its larger blocks: alignment 16 after a 4-byte owner
// word), range 1 the small-block heap with its pools. What the routing and
// the lock add is the difference to the pair above.
void BM_RandomMix_Heap_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const auto sizes = Sizes(16, 512);
    auto reference = RandomMix(
        sizes, [](unsigned n) { return std::malloc(n); }, [](void* p, unsigned) { std::free(p); });
    if (state.range(0) == 0)
    {
        Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench");
        RunPair(state,
                RandomMix(
                    sizes,
                    [&](unsigned n)
                    { return heap.Alloc(n + SmartHeap::OWNER_WORD, ALIGNMENT, SmartHeap::OWNER_WORD); },
                    [&](void* p, unsigned) { heap.Free(p); }),
                reference);
        return;
    }
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    RunPair(state,
            RandomMix(
                sizes, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); },
                [&](void* p, unsigned) { heap.Free(p); }),
            reference);
}
BENCHMARK_PAIR(BM_RandomMix_Heap_vs_Malloc)->Arg(0)->Arg(1);

// The floor the heap's lock sets: malloc with a lock of the heap's kind taken
// and released around every call, on the same random mix. Range 0 the pools'
// sizes (8-128 bytes), range 1 16-512 bytes.
auto LockedMallocMix(const std::vector<unsigned>& sizes, CriticalSection& lock)
{
    return RandomMix(
        sizes,
        [&lock](unsigned n)
        {
            ScopedLock<CriticalSection> guard(lock);
            return std::malloc(n);
        },
        [&lock](void* p, unsigned)
        {
            ScopedLock<CriticalSection> guard(lock);
            std::free(p);
        });
}

// What the lock alone costs malloc.
void BM_RandomMix_LockedMalloc_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const auto sizes = state.range(0) == 0 ? Sizes(8, 128) : Sizes(16, 512);
    CriticalSection lock;
    RunPair(state, LockedMallocMix(sizes, lock),
            RandomMix(
                sizes, [](unsigned n) { return std::malloc(n); }, [](void* p, unsigned) { std::free(p); }));
}
BENCHMARK_PAIR(BM_RandomMix_LockedMalloc_vs_Malloc)->Arg(0)->Arg(1);

// The small-block heap against that floor.
void BM_RandomMix_SmartHeap_vs_LockedMalloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const auto sizes = state.range(0) == 0 ? Sizes(8, 128) : Sizes(16, 512);
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    CriticalSection lock;
    RunPair(state,
            RandomMix(
                sizes, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); },
                [&](void* p, unsigned) { heap.Free(p); }),
            LockedMallocMix(sizes, lock));
}
BENCHMARK_PAIR(BM_RandomMix_SmartHeap_vs_LockedMalloc)->Arg(0)->Arg(1);

void BM_SmallMix_PmrPool_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    std::pmr::unsynchronized_pool_resource pool;
    const auto sizes = Sizes(8, 128);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return pool.allocate(n, ALIGNMENT); },
            [&](void* p, unsigned n) { pool.deallocate(p, n, ALIGNMENT); }),
        MallocMix(sizes));
}
BENCHMARK_PAIR(BM_SmallMix_PmrPool_vs_Malloc);

void BM_SmallBatch_SmartHeap_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    const unsigned size = static_cast<unsigned>(state.range(0));
    RunPair(
        state,
        Batch(
            size, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); }, [&](void* p, unsigned) { heap.Free(p); }),
        Batch(
            size, [](unsigned n) { return std::malloc(n); }, [](void* p, unsigned) { std::free(p); }));
}
BENCHMARK_PAIR(BM_SmallBatch_SmartHeap_vs_Malloc)->Arg(8)->Arg(32)->Arg(64)->Arg(124);

// ---- General blocks (16 bytes to 4 KB) ----------------------------------------------------------

void BM_GeneralMix_Heap_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, state.range(0) != 0);
    const auto sizes = Sizes(16, 4096);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); },
            [&](void* p, unsigned) { heap.Free(p); }),
        MallocMix(sizes));
}
// 1: best fit (the heaps' default), 0: first fit.
BENCHMARK_PAIR(BM_GeneralMix_Heap_vs_Malloc)->Arg(1)->Arg(0);

void BM_GeneralMix_SmartHeap_vs_Malloc(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false, ALIGNMENT);
    const auto sizes = Sizes(16, 4096);
    RunPair(
        state,
        Mix(
            sizes, [&](unsigned n) { return heap.Alloc(n, ALIGNMENT, 0); },
            [&](void* p, unsigned) { heap.Free(p); }),
        MallocMix(sizes));
}
BENCHMARK_PAIR(BM_GeneralMix_SmartHeap_vs_Malloc);

} // namespace
