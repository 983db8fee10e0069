// The file layer against what a user would pick instead:
// - archive lookup among 10k entries (hash, binary search, name compare) against
//   std::unordered_map<std::string, ...>;
// - reading and inflating a 4 MB compressed entry through DataFile (in memory
//   and from the disc) against one zlib uncompress of the same stored bytes.
//   Aim: within 10% of uncompress.
#include "Console/DVD/DVD.h"
#include "Library/Debug/Debug.h"
#include "Library/File/DataFile.h"
#include "Library/File/DataFileSystem.h"
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

constexpr unsigned kEntries = 10000;
constexpr unsigned kBigSize = 4u << 20;

void Quiet(ReportLevel, const char*, void*) {}

std::string EntryPath(unsigned i)
{
    return "data/level" + std::to_string(i % 37) + "/models/object_" + std::to_string(i) + ".mdl";
}

// Text-like data that compresses about as well as the game's settings and models.
std::vector<unsigned char> BigContent()
{
    std::vector<unsigned char> v;
    v.reserve(kBigSize);
    unsigned x = 1;
    while (v.size() < kBigSize)
    {
        x = x * 1103515245u + 12345u;
        const std::string word =
            "key" + std::to_string((x >> 16) % 500) + " = " + std::to_string((x >> 8) % 10007) + "\n";
        v.insert(v.end(), word.begin(), word.end());
    }
    v.resize(kBigSize);
    return v;
}

// A disc folder with the benchmark archives, built once.
struct FileDisc
{
    std::filesystem::path root;
    std::vector<unsigned char> storedBig; // the compressed bytes of big.bin
    std::vector<std::string> paths;

    FileDisc()
    {
        SetReportSink(&Quiet, nullptr);
        root = std::filesystem::temp_directory_path() / ("file_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);

        ArchiveBuilder many;
        for (unsigned i = 0; i < kEntries; ++i)
        {
            paths.push_back(EntryPath(i));
            many.AddText(paths.back(), "x");
        }
        many.WriteToFile((root / "many.dat").string());

        // zlib's default level: the builder's best level takes seconds on
        // this repetitive text and changes nothing that is measured.
        ArchiveBuilder::Options options;
        options.compressionLevel = Z_DEFAULT_COMPRESSION;
        ArchiveBuilder big(options);
        big.Add("data/big.bin", BigContent(), true);
        std::vector<unsigned char> bytes;
        big.Build(bytes);
        ArchiveReader reader;
        reader.Parse(bytes);
        reader.Extract(reader.Entries()[0], storedBig, false);
        big.WriteToFile((root / "big.dat").string());
        DVDSetRoot(root.string().c_str());
    }
    ~FileDisc() { std::filesystem::remove_all(root); }
};

FileDisc& TheFileDisc()
{
    static FileDisc disc;
    return disc;
}

// A name looked up in the archive's index against an unordered_map of the
// same names; 256 lookups per timed run (one is too short to time).
void BM_ArchiveFind_vs_UnorderedMapFind(benchmark::State& state)
{
    constexpr int kLookups = 256;
    BenchMemory memory(BenchMemory::HOST);
    FileDisc& disc = TheFileDisc();
    DataFileSystem& dfs = DataFileSystem::Instance();
    dfs.Open("many.dat", DataFileSystem::OM_SYNC, DataFileSystem::MH_DEFAULT);
    std::unordered_map<std::string, unsigned> map;
    for (unsigned i = 0; i < kEntries; ++i)
        map.emplace(disc.paths[i], i);
    unsigned ourKey = 0;
    unsigned plainKey = 0;
    RunPair(
        state,
        [&]
        {
            for (int n = 0; n < kLookups; ++n)
            {
                unsigned archive;
                benchmark::DoNotOptimize(dfs.Find(disc.paths[ourKey].c_str(), archive));
                ourKey = (ourKey + 7919) % kEntries;
            }
        },
        [&]
        {
            for (int n = 0; n < kLookups; ++n)
            {
                benchmark::DoNotOptimize(map.find(disc.paths[plainKey]));
                plainKey = (plainKey + 7919) % kEntries;
            }
        });
    dfs.Close("many.dat");
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK_PAIR(BM_ArchiveFind_vs_UnorderedMapFind);

// Reading and inflating the entry through DataFile against one uncompress of
// the same stored bytes.
void ReadBig(benchmark::State& state, DataFileSystem::OpenMode mode)
{
    BenchMemory memory(BenchMemory::HOST);
    FileDisc& disc = TheFileDisc();
    DataFileSystem& dfs = DataFileSystem::Instance();
    dfs.Open("big.dat", mode, DataFileSystem::MH_DEFAULT);
    std::vector<unsigned char> out(kBigSize);
    std::vector<unsigned char> plain(kBigSize);
    bool failed = false;
    RunPair(
        state,
        [&]
        {
            std::unique_ptr<DataFile> f(dfs.OpenFromDataFile("data/big.bin", "rb"));
            if (!f || f->Read(out.data(), kBigSize) != kBigSize)
                failed = true;
            benchmark::DoNotOptimize(out.data());
        },
        [&]
        {
            uLongf length = kBigSize;
            if (uncompress(plain.data(), &length, disc.storedBig.data(),
                           static_cast<uLong>(disc.storedBig.size())) != Z_OK ||
                length != kBigSize)
                failed = true;
            benchmark::DoNotOptimize(plain.data());
        });
    if (failed)
        state.SkipWithError("entry not read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
    dfs.Close("big.dat");
}

void BM_DataFileInflateInMemory_vs_Uncompress(benchmark::State& state)
{
    ReadBig(state, DataFileSystem::OM_SYNC);
}
BENCHMARK_PAIR(BM_DataFileInflateInMemory_vs_Uncompress)->Unit(benchmark::kMillisecond);

void BM_DataFileInflateFromDisc_vs_Uncompress(benchmark::State& state)
{
    ReadBig(state, DataFileSystem::OM_LEAVE);
}
BENCHMARK_PAIR(BM_DataFileInflateFromDisc_vs_Uncompress)->Unit(benchmark::kMillisecond);

} // namespace
