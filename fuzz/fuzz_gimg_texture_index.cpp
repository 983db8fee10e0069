// The level's texture index comes from the disc: any bytes must be refused
// or answer lookups without reading outside the table.
#include "Library/Graphics/ModelStreaming/GimgTextureInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GimgTextureInfo info;
    if (!info.LoadFromMemory(data, static_cast<unsigned>(size), "fuzz"))
        return 0;
    std::vector<const char*> names;
    std::vector<unsigned short*> slots;
    for (const char* path : {"a.gimg", "Hall.gimg", "x/y/Tower.GIMG", ""})
        info.GetTextures(path, names, slots);
    for (unsigned short* slot : slots)
        ++*slot;
    return 0;
}
