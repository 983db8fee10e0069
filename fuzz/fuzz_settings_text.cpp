// Text settings files are outside input: any bytes must read without a fault,
// and the scripts read run once.
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    FuzzSettingsCast target;
    AsciiSerializer::CreateDelegate create(&target.creator, &SeedCreator::Create);
    AsciiSerializer::ParseOpenFile(&file, "fuzz.txt", &target.cast, &target.creator,
                                   size % 2 ? &create : nullptr);
    target.RunScripts();
    return 0;
}
