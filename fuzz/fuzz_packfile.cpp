// Pack files (a 16-byte header and one zlib stream) are outside input:
// decompressing any bytes must neither crash nor write past the output. The
// stream is also fed to ZStream in two pieces.
//
// Seed corpus: `datatool seeds DIR` writes DIR/packfile.
#include "Library/Debug/Debug.h"
#include "Library/File/PackFile.h"
#include "Library/File/ZStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Quiet(ReportLevel, const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetReportSink(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackFile pack;
    pack.OpenFromMemory(data, static_cast<unsigned>(size));
    const PackFile::Header header = pack.GetHeader();
    // The stated length sizes the output; huge claims are not worth the memory.
    if (header.uncompressedLength <= (4u << 20))
    {
        std::vector<unsigned char> out(header.uncompressedLength + 1);
        pack.Decompress(out.data());
    }

    if (size > PackFile::HEADER_SIZE)
    {
        std::vector<unsigned char> input(data + PackFile::HEADER_SIZE, data + size);
        const size_t half = input.size() / 2;
        ZStream stream;
        unsigned char out[8192];
        unsigned produced = 0;
        if (stream.OpenRead(input.data(), static_cast<unsigned>(half)))
        {
            produced += stream.Read(out, sizeof(out));
            if (stream.OpenRead(input.data() + half, static_cast<unsigned>(input.size() - half)))
                for (int i = 0; i < 64 && produced < (1u << 20); ++i)
                {
                    const unsigned n = stream.Read(out, sizeof(out));
                    if (n == 0)
                        break;
                    produced += n;
                }
        }
        stream.Close();
    }
    return 0;
}
