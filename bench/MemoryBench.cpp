// The engine's heaps against what a user would pick instead: glibc malloc/free
// and std::pmr::unsynchronized_pool_resource, on the same request patterns.
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory_resource>
#include <vector>

namespace
{

constexpr unsigned HEAP_BYTES = 32u << 20;
constexpr int SLOTS = 256;

unsigned char* HeapBuffer()
{
    static std::vector<unsigned char> buffer(HEAP_BYTES + 32);
    auto* p = buffer.data();
    return p + (32 - reinterpret_cast<uintptr_t>(p) % 32) % 32;
}

// Request sizes from a fixed pseudo-random sequence in [low, high].
std::vector<unsigned> Sizes(unsigned low, unsigned high)
{
    std::vector<unsigned> sizes(4096);
    uint32_t state = 7;
    for (unsigned& s : sizes)
    {
        state = state * 1103515245u + 12345u;
        s = low + ((state >> 16) % (high - low + 1));
    }
    return sizes;
}

// A steady mix: each step releases the oldest of 256 live blocks and takes a
// new one.
template <class Alloc, class Free>
void RunMix(benchmark::State& state, const std::vector<unsigned>& sizes, Alloc alloc, Free release)
{
    void* live[SLOTS] = {};
    unsigned liveSize[SLOTS] = {};
    size_t step = 0;
    for (auto _ : state)
    {
        const int slot = static_cast<int>(step % SLOTS);
        if (live[slot])
            release(live[slot], liveSize[slot]);
        const unsigned size = sizes[step % sizes.size()];
        live[slot] = alloc(size);
        liveSize[slot] = size;
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (int i = 0; i < SLOTS; ++i)
        if (live[i])
            release(live[i], liveSize[i]);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Fixed-size blocks: 64 allocations, then 64 releases in reverse order.
template <class Alloc, class Free> void RunBatch(benchmark::State& state, Alloc alloc, Free release)
{
    const unsigned size = static_cast<unsigned>(state.range(0));
    void* blocks[64];
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = alloc(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = 63; i >= 0; --i)
            release(blocks[i], size);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64);
}

// ---- Small blocks (8 to 128 bytes) --------------------------------------------------------------

void BM_SmallMix_SmartHeap(benchmark::State& state)
{
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false);
    RunMix(
        state, Sizes(8, 128), [&](unsigned n) { return heap.Alloc(n, 0, 0); },
        [&](void* p, unsigned) { heap.Free(p); });
}
BENCHMARK(BM_SmallMix_SmartHeap);

void BM_SmallMix_SmartHeapKnownSize(benchmark::State& state)
{
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false);
    RunMix(
        state, Sizes(8, 128), [&](unsigned n) { return heap.AllocWithKnownSize(n); },
        [&](void* p, unsigned n) { heap.FreeWithKnownSize(p, n); });
}
BENCHMARK(BM_SmallMix_SmartHeapKnownSize);

// The pool operations alone, without the heap's lock: what a small block costs
// apart from locking.
void BM_SmallMix_MemoryPoolsUnlocked(benchmark::State& state)
{
    Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench");
    MemoryPool pools[] = {{8, &heap}, {16, &heap}, {32, &heap}, {64, &heap}, {96, &heap}, {128, &heap}};
    auto poolFor = [&](unsigned n) -> MemoryPool&
    {
        const unsigned limits[] = {8, 16, 32, 64, 96, 128};
        int i = 0;
        while (n > limits[i])
            ++i;
        return pools[i];
    };
    RunMix(
        state, Sizes(8, 128), [&](unsigned n) { return poolFor(n).Alloc(); },
        [&](void* p, unsigned n) { poolFor(n).Free(p); });
}
BENCHMARK(BM_SmallMix_MemoryPoolsUnlocked);

// Through the allocation routing (its lock, then the heap's).
void BM_SmallMix_MemoryAlloc(benchmark::State& state)
{
    RunMix(
        state, Sizes(8, 128), [](unsigned n) { return MemoryAlloc(n); },
        [](void* p, unsigned) { MemoryFree(p); });
}
BENCHMARK(BM_SmallMix_MemoryAlloc);

void BM_SmallMix_Malloc(benchmark::State& state)
{
    RunMix(
        state, Sizes(8, 128), [](unsigned n) { return std::malloc(n); },
        [](void* p, unsigned) { std::free(p); });
}
BENCHMARK(BM_SmallMix_Malloc);

void BM_SmallMix_PmrPool(benchmark::State& state)
{
    std::pmr::unsynchronized_pool_resource pool;
    RunMix(
        state, Sizes(8, 128), [&](unsigned n) { return pool.allocate(n, 4); },
        [&](void* p, unsigned n) { pool.deallocate(p, n, 4); });
}
BENCHMARK(BM_SmallMix_PmrPool);

void BM_SmallBatch_SmartHeap(benchmark::State& state)
{
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false);
    RunBatch(
        state, [&](unsigned n) { return heap.Alloc(n, 0, 0); }, [&](void* p, unsigned) { heap.Free(p); });
}
BENCHMARK(BM_SmallBatch_SmartHeap)->Arg(8)->Arg(32)->Arg(64)->Arg(124);

void BM_SmallBatch_Malloc(benchmark::State& state)
{
    RunBatch(
        state, [](unsigned n) { return std::malloc(n); }, [](void* p, unsigned) { std::free(p); });
}
BENCHMARK(BM_SmallBatch_Malloc)->Arg(8)->Arg(32)->Arg(64)->Arg(124);

void BM_SmallBatch_PmrPool(benchmark::State& state)
{
    std::pmr::unsynchronized_pool_resource pool;
    RunBatch(
        state, [&](unsigned n) { return pool.allocate(n, 4); },
        [&](void* p, unsigned n) { pool.deallocate(p, n, 4); });
}
BENCHMARK(BM_SmallBatch_PmrPool)->Arg(8)->Arg(32)->Arg(64)->Arg(124);

// ---- General blocks (16 bytes to 4 KB) ----------------------------------------------------------

void BM_GeneralMix_Heap(benchmark::State& state)
{
    Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench");
    RunMix(
        state, Sizes(16, 4096), [&](unsigned n) { return heap.Alloc(n, 0, 0); },
        [&](void* p, unsigned) { heap.Free(p); });
}
BENCHMARK(BM_GeneralMix_Heap);

void BM_GeneralMix_HeapFirstFit(benchmark::State& state)
{
    Heap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, false);
    RunMix(
        state, Sizes(16, 4096), [&](unsigned n) { return heap.Alloc(n, 0, 0); },
        [&](void* p, unsigned) { heap.Free(p); });
}
BENCHMARK(BM_GeneralMix_HeapFirstFit);

void BM_GeneralMix_SmartHeap(benchmark::State& state)
{
    SmartHeap heap(0, HeapBuffer(), HEAP_BYTES, 4, "bench", Heap::DUMP_NO_CONTENT, true, false);
    RunMix(
        state, Sizes(16, 4096), [&](unsigned n) { return heap.Alloc(n, 0, 0); },
        [&](void* p, unsigned) { heap.Free(p); });
}
BENCHMARK(BM_GeneralMix_SmartHeap);

void BM_GeneralMix_Malloc(benchmark::State& state)
{
    RunMix(
        state, Sizes(16, 4096), [](unsigned n) { return std::malloc(n); },
        [](void* p, unsigned) { std::free(p); });
}
BENCHMARK(BM_GeneralMix_Malloc);

void BM_GeneralMix_PmrPool(benchmark::State& state)
{
    std::pmr::unsynchronized_pool_resource pool;
    RunMix(
        state, Sizes(16, 4096), [&](unsigned n) { return pool.allocate(n, 4); },
        [&](void* p, unsigned n) { pool.deallocate(p, n, 4); });
}
BENCHMARK(BM_GeneralMix_PmrPool);

} // namespace
