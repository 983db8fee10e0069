#include "bench/BenchSupport.h"

#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"

#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <system_error>

namespace
{

// Live blocks of the string heap, its pools' wholly free chunks returned.
unsigned StringHeapBlocks()
{
    static_cast<SmartHeap*>(String::GetHeap())->Minimize();
    unsigned blocks = 0;
    unsigned freeBytes = 0;
    unsigned largest = 0;
    String::GetHeap()->GetStatistics(blocks, freeBytes, largest);
    return blocks;
}

// The routing as the game sets it up: operator new's 16-byte alignment. And
// glibc keeps freed memory, so that no reference is charged page faults for
// memory it gave back a moment before.
const bool g_hostSetUp = []
{
    SetRoutingServesOperatorNew();
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // glibc's largest
    return true;
}();

} // namespace

BenchMemory::BenchMemory(Setup setup) : wasInOTI(String::isInOTI.load()), stringBlocks(StringHeapBlocks())
{
    if (setup == GAME_OTI)
    {
        InitMemoryAlloc();
        PushHint(HEAPHINT_SYSTEM);
        String::isInOTI.store(true);
    }
    else
    {
        PushHint(HEAPHINT_MEM1);
        String::isInOTI.store(false);
    }
}

BenchMemory::~BenchMemory()
{
    PopHint();
    String::isInOTI.store(wasInOTI);
    const unsigned now = StringHeapBlocks();
    if (now != stringBlocks)
        std::fprintf(stderr, "note: %d blocks stayed in the string heap (objects made on first use, or a leak)\n",
                     static_cast<int>(now - stringBlocks));
}

std::string BenchDemoDisc()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path candidates[] = {
        error ? std::filesystem::path() : self.parent_path().parent_path() / "demo_disc",
        std::filesystem::current_path(error) / "demo_disc",
    };
    for (const auto& disc : candidates)
        if (!disc.empty() && std::filesystem::is_directory(disc / "common", error))
            return disc.string();
    return std::string();
}
