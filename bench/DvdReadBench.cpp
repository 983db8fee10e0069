// Reading files through the disc stand-in against plain fread on the same
// files in the same run: one large file in 64 KB chunks (the preload cache's
// and the buffered file's pattern), and many small files opened, read whole
// and closed (the file system's pattern for small files).

#include "Console/DVD/DVD.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Times disc reads against stdio on files it generates itself. The first call to Disc() writes
// them into a new temporary folder and makes that folder the disc root, so the DVD calls and fread
// reach the same bytes by two routes. Each benchmark prepares its paths and one buffer, then gives
// RunPair two lambdas that share the buffer and a failure flag. The flag becomes a benchmark error
// only after RunPair returns.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kLargeSize = 8 * 1024 * 1024;
constexpr int kSmallCount = 64;
constexpr size_t kSmallSize = 4 * 1024;

// The bench disc: made once in a temporary folder, removed at exit.
class BenchDisc
{
public:
    BenchDisc()
    {
        std::string pattern = (fs::temp_directory_path() / "zav-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string that ends
        // with them. On failure root stays empty, no files are written and the disc root is not
        // set.
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        Write("Data/Large.bin", kLargeSize);
        for (int i = 0; i < kSmallCount; ++i)
            Write(SmallName(i), kSmallSize);
        DVDSetRoot(root.c_str());
    }
    ~BenchDisc()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }

    static std::string SmallName(int i) { return "Data/Small/File" + std::to_string(i) + ".bin"; }
    fs::path HostPath(const std::string& name) const { return root / name; }

private:
    void Write(const std::string& name, size_t size)
    {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        std::vector<unsigned char> bytes(size);
        // Values wrap at 256: 0, 31, 62 up to 248, then 23. As 31 is odd, all 256 byte values
        // appear before the sequence repeats.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 31);
        if (std::FILE* fp = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), fp);
            std::fclose(fp);
        }
    }

    fs::path root;
};

BenchDisc& Disc()
{
    static BenchDisc disc;
    return disc;
}

// The DVD library wants its destination buffers on a 32-byte boundary, which a plain byte array
// would not guarantee.
struct alignas(32) Chunk
{
    unsigned char bytes[kChunk];
};

void LargeFileChunks_DVD_vs_fread(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const fs::path path = Disc().HostPath("Data/Large.bin");
    auto buffer = std::make_unique<Chunk>();
    bool failed = false;
    RunPair(
        state,
        [&]
        {
            DVDFileInfo file;
            // The game's own spelling differs in case from the folder's.
            if (!DVDOpen("/data/large.bin", &file))
            {
                failed = true;
                return;
            }
            // 8 MB in 64 KB steps makes 128 reads. Each asks for a full chunk, which fits only
            // because kLargeSize is an exact multiple of kChunk; keep it so when changing either.
            for (uint32_t offset = 0; offset < file.length; offset += kChunk)
                benchmark::DoNotOptimize(DVDRead(&file, buffer->bytes, kChunk, offset));
            DVDClose(&file);
        },
        [&]
        {
            std::FILE* fp = std::fopen(path.c_str(), "rb");
            if (fp == nullptr)
            {
                failed = true;
                return;
            }
            // Ends at the first short read: 128 full chunks, then one more call that returns 0.
            while (std::fread(buffer->bytes, 1, kChunk, fp) == kChunk)
                benchmark::ClobberMemory();
            std::fclose(fp);
        });
    if (failed)
        state.SkipWithError("cannot open the bench file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeSize);
}
BENCHMARK_PAIR(LargeFileChunks_DVD_vs_fread);

void SmallFiles_DVD_vs_fread(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Disc();
    std::vector<std::string> names;
    std::vector<fs::path> paths;
    for (int i = 0; i < kSmallCount; ++i)
    {
        names.push_back("/DATA/small/file" + std::to_string(i) + ".BIN");
        paths.push_back(Disc().HostPath(BenchDisc::SmallName(i)));
    }
    auto buffer = std::make_unique<Chunk>();
    bool failed = false;
    RunPair(
        state,
        [&]
        {
            for (const std::string& name : names)
            {
                DVDFileInfo file;
                if (!DVDOpen(name.c_str(), &file))
                {
                    failed = true;
                    return;
                }
                // Disc reads go in units of 32 bytes, so the length is rounded up: 4,096 stays as
                // it is, 4,097 would become 4,128. The rounded size must still fit the 64 KB
                // buffer.
                benchmark::DoNotOptimize(DVDRead(&file, buffer->bytes, (file.length + 31) & ~31u, 0));
                DVDClose(&file);
            }
        },
        [&]
        {
            for (const fs::path& path : paths)
            {
                std::FILE* fp = std::fopen(path.c_str(), "rb");
                if (fp == nullptr)
                {
                    failed = true;
                    return;
                }
                benchmark::DoNotOptimize(std::fread(buffer->bytes, 1, kSmallSize, fp));
                std::fclose(fp);
            }
        });
    if (failed)
        state.SkipWithError("cannot open a bench file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallCount * kSmallSize);
}
BENCHMARK_PAIR(SmallFiles_DVD_vs_fread);

} // namespace
