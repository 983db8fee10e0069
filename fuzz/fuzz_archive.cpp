// Game data archives are outside input: opening any bytes as an archive, in
// every open mode, and reading every entry (inflated, stored and raw, by
// lines and with seeks) must neither crash nor read past a buffer.
//
// Seed corpus: `datatool seeds DIR` writes DIR/archive (small archives made by
// the archive builder: stored, compressed, colliding names, unpadded).
#include "Console/DVD/DVD.h"
#include "Library/File/DataFile.h"
#include "Library/File/DataFileSystem.h"
#include "Library/Debug/Debug.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path g_disc;

void Quiet(ReportLevel, const char*, void*) {}

// Reads at most `limit` bytes of an entry in odd-sized pieces.
void Drain(DataFile* f, unsigned limit)
{
    unsigned char buffer[4099];
    unsigned total = 0;
    while (total < limit)
    {
        const unsigned n = f->Read(buffer, sizeof(buffer));
        if (n == 0)
            break;
        total += n;
    }
}

void ReadEntries(DataFileSystem& dfs)
{
    const DataFileSystem::DataFileInfo& info = dfs.GetInfo(0);
    const unsigned count = info.entryCount < 64 ? info.entryCount : 64;
    for (unsigned i = 0; i < count; ++i)
    {
        const DataFileSystem::FileHeader entry = info.Entry(i);
        const std::string path = std::string(info.pathDB + entry.PathDBOffset()) + entry.Name();
        for (const char* mode : {"rb", "rc"})
        {
            std::unique_ptr<DataFile> f(dfs.OpenFromDataFile(path.c_str(), mode));
            if (!f)
                continue;
            char line[64];
            for (int l = 0; l < 4 && !f->Eof(); ++l)
                f->GetString(line, sizeof(line));
            f->Seek(0, 0);
            Drain(f.get(), 1u << 20);
            f->Seek(3, 2);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetReportSink(&Quiet, nullptr);
    g_disc = std::filesystem::temp_directory_path() / ("fuzz_archive_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_disc);
    std::FILE* f = std::fopen((g_disc / "fuzz.dat").string().c_str(), "wb");
    if (f)
        std::fclose(f);
    DVDSetRoot(g_disc.string().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen((g_disc / "fuzz.dat").string().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    DataFileSystem& dfs = DataFileSystem::Instance();
    for (auto mode : {DataFileSystem::OM_LEAVE, DataFileSystem::OM_SYNC, DataFileSystem::OM_ASYNC})
    {
        if (!dfs.Open("fuzz.dat", mode, DataFileSystem::MH_DEFAULT))
            continue;
        ReadEntries(dfs);
        dfs.Close("fuzz.dat");
    }
    return 0;
}
