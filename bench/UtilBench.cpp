// String-keyed lookups and block copies against the standard library.
#include "Library/Platform/Platform.h"
#include "Library/Util/StringHashTable.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// The number i keeps the keys distinct while only 17 folder names repeat, so many share a long
// prefix. For i = 20 the key is data/level3/texture_20.tga.
std::vector<std::string> Keys(int count)
{
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back("data/level" + std::to_string(i % 17) + "/texture_" + std::to_string(i) + ".tga");
    return keys;
}

// Lookups and copies are too short to time one by one: each timed run does
// kRepeats of them.
constexpr int kRepeats = 256;

void BM_Lookup_StringHashTable_vs_UnorderedMap(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const int count = static_cast<int>(state.range(0));
    const auto keys = Keys(count);
    StringHashTable<int> table(static_cast<unsigned>(count * 2));
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < count; ++i)
    {
        table.Add(String(keys[static_cast<size_t>(i)].c_str()), i);
        map.emplace(keys[static_cast<size_t>(i)], i);
    }
    // The positions live outside the lambdas and carry over between runs. With 256 keys one run of
    // kRepeats visits each key once; with 2048 it takes eight runs. Separate positions give both
    // sides the same sequence of keys.
    size_t ourKey = 0;
    size_t plainKey = 0;
    RunPair(
        state,
        [&]
        {
            for (int r = 0; r < kRepeats; ++r)
            {
                benchmark::DoNotOptimize(table.Get(keys[ourKey].c_str()));
                ourKey = (ourKey + 1) % keys.size();
            }
        },
        [&]
        {
            // Building the std::string from plain text is deliberately inside the loop, so its
            // cost counts as part of each map lookup.
            for (int r = 0; r < kRepeats; ++r)
            {
                // Callers hold plain texts, as with the engine's table.
                benchmark::DoNotOptimize(map.find(std::string(keys[plainKey].c_str())));
                plainKey = (plainKey + 1) % keys.size();
            }
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRepeats);
}
BENCHMARK_PAIR(BM_Lookup_StringHashTable_vs_UnorderedMap)->Arg(256)->Arg(2048);

void BM_Copy_MemCopy_vs_Memcpy(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const size_t size = static_cast<size_t>(state.range(0));
    // Small blocks are repeated to make a run long enough to time: 256 bytes gives 65536 bytes a
    // run. From 4096 bytes up a single copy is made.
    const int repeats = size >= 4096 ? 1 : kRepeats;
    // Both buffers are written here, so no run meets memory that has not been touched yet.
    std::vector<unsigned char> from(size, 1), to(size);
    RunPair(
        state,
        [&]
        {
            for (int r = 0; r < repeats; ++r)
            {
                MemCopy(to.data(), from.data(), static_cast<int>(size));
                benchmark::ClobberMemory();
            }
        },
        [&]
        {
            for (int r = 0; r < repeats; ++r)
            {
                std::memcpy(to.data(), from.data(), size);
                benchmark::ClobberMemory();
            }
        });
    // The repeats have to be counted in: a 16-byte run moves 256 * 16 = 4096 bytes per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * repeats * static_cast<int64_t>(size));
}
BENCHMARK_PAIR(BM_Copy_MemCopy_vs_Memcpy)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);

} // namespace
