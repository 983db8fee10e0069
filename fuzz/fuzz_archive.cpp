// Game data archives are outside input: opening any bytes as an archive, in
// every open mode, and reading every entry (inflated, stored and raw, by
// lines and with seeks) must neither crash nor read past a buffer.
//
// Seed corpus: `datatool seeds DIR` writes DIR/archive (small archives made by
// the archive builder: stored, compressed, colliding names, unpadded). The
// input is opened from memory, never written to a disc folder.
#include "Library/Debug/Debug.h"
#include "Library/File/DataFile.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/IAsyncFile.h"
#include "Library/File/MemFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Quiet(ReportLevel, const char*, void*) {}

// The input as a file in memory that also "reads in the background": each
// read completes at once, so the archive's background path runs without a
// disc and without threads.
class AsyncMemFile : public MemFile, public IAsyncFile
{
public:
    bool BeginRead(void* dst, unsigned n) override
    {
        got = Read(dst, n);
        return true;
    }
    unsigned EndRead() override { return got; }
    bool IsFinished() override { return true; }
    unsigned GetBytesRead() override { return got; }

private:
    unsigned got = 0;
};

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    DataFileSystem& dfs = DataFileSystem::Instance();
    for (auto mode : {DataFileSystem::OM_LEAVE, DataFileSystem::OM_SYNC, DataFileSystem::OM_ASYNC})
    {
        // A copy per open: the registry owns and frees the file's block.
        auto* block = new unsigned char[size != 0 ? size : 1];
        std::memcpy(block, data, size);
        auto* file = new AsyncMemFile;
        file->OpenMemory(block, static_cast<int>(size), block);
        if (!dfs.Open(file, "fuzz.dat", mode, DataFileSystem::MH_DEFAULT))
            continue;
        ReadEntries(dfs);
        dfs.Close("fuzz.dat");
    }
    return 0;
}
