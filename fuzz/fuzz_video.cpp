// Video files are outside input: any file must be refused with a reason or
// played without reading past its image, through open, decode and seeks.
#include "Console/DVD/DVD.h"
#include "Console/Kits/Video/VideoKit.h"
#include "Console/OS/OS.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::filesystem::path root = std::filesystem::temp_directory_path() / "zav_fuzz_video";
    // A static initializer runs once per process, so the folder and the virtual clock are set up
    // on the first accepted input.
    static bool prepared = [] {
        std::filesystem::create_directories(root);
        OSSetVirtualClock(true);
        return true;
    }();
    (void)prepared;
    {
        // Mode "wb" truncates, so no tail of a longer earlier input stays in the file.
        std::FILE* out = std::fopen((root / "v.bik").string().c_str(), "wb");
        if (!out)
            return 0;
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    DVDSetRoot(root.string().c_str());
    BINK* bink = BinkOpen("v.bik", BINKSNDTRACK);
    if (!bink)
        return 0;
    BINKFRAMEBUFFERS buffers;
    BinkGetFrameBuffersInfo(bink, &buffers);
    // Sized to exactly what the file's header led the kit to ask for; it must live until
    // BinkClose.
    std::vector<unsigned char> plane(buffers.PlaneBytes);
    buffers.Frames[0].Buffer = plane.data();
    buffers.Frames[0].BufferBytes = static_cast<uint32_t>(plane.size());
    BinkRegisterFrameBuffers(bink, &buffers);
    // Eight steps whatever the frame count, so a shorter video is driven past its end.
    for (int i = 0; i < 8; ++i)
    {
        BinkDoFrame(bink);
        BinkNextFrame(bink);
    }
    // Seeks to the middle, then to the largest 32-bit frame number, decoding after each.
    BinkGoto(bink, bink->Frames / 2, 1);
    BinkDoFrame(bink);
    BinkGoto(bink, 0xFFFFFFFFu, 1);
    BinkDoFrame(bink);
    BinkClose(bink);
    return 0;
}
