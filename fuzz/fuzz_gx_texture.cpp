// Texels reach the pipe from texture files: any bytes, in any format and size,
// with any palette, decode or are refused without reading past a buffer.
#include "Console/GX/GX.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const uint32_t format = data[0] & 0x3F;
    const uint16_t width = static_cast<uint16_t>(data[1] % 64 + 1);
    const uint16_t height = static_cast<uint16_t>(data[2] % 64 + 1);
    const uint32_t paletteFormat = data[3] % 4;
    const uint16_t entries = data[4];
    // Exact-size copies, so that a read past either is caught.
    const size_t paletteBytes = std::min<size_t>(size - 5, static_cast<size_t>(entries) * 2);
    std::vector<uint8_t> palette(data + 5, data + 5 + paletteBytes);
    std::vector<uint8_t> texels(data + 5 + paletteBytes, data + size);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    GXHostDecodeTexture(texels.data(), static_cast<uint32_t>(texels.size()), format, width, height,
                        palette.empty() ? nullptr : palette.data(), paletteFormat,
                        static_cast<uint16_t>(palette.size() / 2), rgba.data());
    return 0;
}
