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

std::vector<std::string> Keys(int count)
{
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back("data/level" + std::to_string(i % 17) + "/texture_" + std::to_string(i) + ".tga");
    return keys;
}

void BM_Lookup_StringHashTable(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const int count = static_cast<int>(state.range(0));
    const auto keys = Keys(count);
    StringHashTable<int> table(static_cast<unsigned>(count * 2));
    for (int i = 0; i < count; ++i)
        table.Add(String(keys[static_cast<size_t>(i)].c_str()), i);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table.Get(keys[i].c_str()));
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Lookup_StringHashTable)->Arg(256)->Arg(2048);

void BM_Lookup_UnorderedMap(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const int count = static_cast<int>(state.range(0));
    const auto keys = Keys(count);
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < count; ++i)
        map.emplace(keys[static_cast<size_t>(i)], i);
    size_t i = 0;
    for (auto _ : state)
    {
        // Callers hold plain texts, as with the engine's table.
        benchmark::DoNotOptimize(map.find(std::string(keys[i].c_str())));
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Lookup_UnorderedMap)->Arg(256)->Arg(2048);

void BM_Copy_MemCopy(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const int size = static_cast<int>(state.range(0));
    std::vector<unsigned char> from(static_cast<size_t>(size), 1), to(static_cast<size_t>(size));
    for (auto _ : state)
    {
        MemCopy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_Copy_MemCopy)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);

void BM_Copy_Memcpy(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> from(size, 1), to(size);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_Copy_Memcpy)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);

} // namespace
