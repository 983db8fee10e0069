// Streaming: one defragmentation step on a resource-sized heap (29 MB, 10k
// blocks) measured against the 1/30 s frame budget it has to fit in, and the
// loader's throughput for 1000 small archive files against reading the same
// files one after another on one thread.

#include "Console/DVD/DVD.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Streaming/RequestScheduler.h"
#include "tools/Builders/ArchiveBuilder.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// ---- Defragmentation ------------------------------------------------------------------------

constexpr unsigned kHeapSize = 0x1C80000; // resource heap 0 of the game
constexpr int kBlocks = 10000;
constexpr double kFrameBudget = 1.0 / 30.0;

// 10k blocks of 256 bytes to 4 KB filling most of the heap, then every third
// one freed: memory cut into many holes, as after a few level sectors came
// and went.
struct FragmentedHeap
{
    explicit FragmentedHeap(float criticalPercent) : heap(kHeapSize, HEAPHINT_MEM2)
    {
        heap.criticalPercent = criticalPercent;
        std::mt19937 random(7);
        blocks.reserve(kBlocks);
        for (int i = 0; i < kBlocks; ++i)
        {
            auto block = std::make_unique<MovableMemory>(256 + random() % 3840);
            if (heap.Alloc(block.get()))
                blocks.push_back(std::move(block));
        }
        for (size_t i = 0; i < blocks.size(); i += 3)
            blocks[i].reset();
    }
    ~FragmentedHeap()
    {
        blocks.clear(); // freed before the heap goes
    }

    DefragHeap heap;
    std::vector<std::unique_ptr<MovableMemory>> blocks;
};

// criticalPercent 0.1: the heap's own choice (relaxed here, as the largest
// free entry is the untouched end); 1.0 forces the exact step. The reference
// is the frame's budget: "ratio" is the median step's share of it.
void BM_DefragmentationStep_vs_FrameBudget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const float critical = state.range(0) == 0 ? 0.1f : 1.0f;
    auto fragmented = std::make_unique<FragmentedHeap>(critical);
    double worst = 0.0;
    std::vector<double> shares;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool moved = fragmented->heap.Defragmentation(true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        shares.push_back(seconds / kFrameBudget);
        // A heap with nothing left to move is built again, outside the timed step.
        if (!moved)
            fragmented = std::make_unique<FragmentedHeap>(critical);
    }
    if (!shares.empty())
    {
        std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
        state.counters["ratio"] = shares[shares.size() / 2];
    }
    state.counters["ref_ms"] = kFrameBudget * 1e3;
    state.counters["worst_step_share_of_frame"] = worst / kFrameBudget;
    state.counters["steps"] = static_cast<double>(shares.size());
    state.SetLabel(critical < 0.5f ? "default mode" : "exact steps");
}
BENCHMARK(BM_DefragmentationStep_vs_FrameBudget)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- Loader throughput ----------------------------------------------------------------------

constexpr int kFiles = 1000;
constexpr unsigned kFileSize = 4096;

std::string FileName(int i)
{
    return "data/small/f" + std::to_string(i) + ".bin";
}

// A disc with one archive of 1000 small files, opened and left on the disc.
class BenchArchive
{
public:
    BenchArchive()
    {
        std::string pattern = (fs::temp_directory_path() / "zav-stream-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        ArchiveBuilder builder;
        for (int i = 0; i < kFiles; ++i)
        {
            std::vector<unsigned char> bytes(kFileSize, static_cast<unsigned char>(i));
            builder.Add(FileName(i), bytes);
        }
        builder.WriteToFile((root / "small.dat").string());
        DVDSetRoot(root.c_str());
        ok = DataFileSystem::Instance().Open("small.dat", DataFileSystem::OM_LEAVE,
                                             DataFileSystem::MH_DEFAULT);
    }
    ~BenchArchive()
    {
        DataFileSystem::Instance().Close("small.dat");
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }

    bool ok = false;

private:
    fs::path root;
};

BenchArchive& Archive()
{
    static BenchArchive archive;
    return archive;
}

struct Counter
{
    void OnResult(const RequestResult& result)
    {
        if (result.state == REQUEST_STATE_SUCCESS && result.memoryLength == kFileSize)
            ++delivered;
    }
    int delivered = 0;
};

// The loader thread reading 1000 small archive files, the main thread
// delivering the results, against one thread reading the same files one
// after another. The loader is one thread and the disc serves one read at a
// time, so the pair runs near 1.0: the loader's gain is the main thread kept
// free, not throughput.
void BM_LoaderThousandSmallFiles_vs_OneThread(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    if (!Archive().ok)
    {
        state.SkipWithError("the bench archive could not be made");
        return;
    }
    Counter counter;
    RequestScheduler scheduler(RequestScheduler::Callback(&counter, &Counter::OnResult));
    scheduler.Start();
    std::vector<unsigned char> buffer(kFileSize);
    int read = 0;
    RunPair(
        state,
        [&]
        {
            counter.delivered = 0;
            for (int i = 0; i < kFiles; ++i)
                scheduler.AddRequest(FileName(i).c_str(), REQUEST_PRIORITY_NORMAL, false, nullptr);
            // The main thread delivers as results come (each frees its buffer).
            while (counter.delivered < kFiles)
                if (!scheduler.CallbackForNextFinishedRequest())
                    std::this_thread::yield();
        },
        [&]
        {
            read = 0;
            for (int i = 0; i < kFiles; ++i)
                read += FileSystem::Instance().OpenToMemory(FileName(i).c_str(), buffer.data(), kFileSize) ==
                        kFileSize;
            benchmark::DoNotOptimize(read);
        });
    if (read != kFiles)
        state.SkipWithError("a file was not read");
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<int64_t>(kFileSize));
}
BENCHMARK_PAIR(BM_LoaderThousandSmallFiles_vs_OneThread)->Unit(benchmark::kMillisecond);

} // namespace
