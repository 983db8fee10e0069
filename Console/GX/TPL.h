#pragma once
// Texture files of the pipe (TPL), in our own big-endian layout with 32-bit
// offsets from the start of the file:
//
//   header (12 bytes)      u32 magic 0x0020AF30, u32 image count (1..1024),
//                          u32 offset of the image table
//   image table            per image: u32 image header offset,
//                          u32 palette header offset (0: no palette)
//   image header (16)      u16 height, u16 width, u32 format (GXTexFmt, or
//                          GXCITexFmt for colour-index textures), u32 texel
//                          data offset, u8 levels (0 reads as 1), u8 wrap s,
//                          u8 wrap t, u8 reserved
//   palette header (12)    u16 entry count, u16 reserved, u32 format
//                          (GXTlutFmt), u32 entry data offset
//   texel data             GXGetTexBufferSize(width, height, format, levels)
//                          bytes in the tiled layout of the format (GX.h)
//   palette data           entry count x 2 bytes
//
// Any pipe format may be stored. TPLBind checks every offset and size
// against the file's length; nothing is read outside it. The descriptors
// point into the file, which must stay alive while they are used.

#include <cstdint>
#include <vector>

constexpr uint32_t TPL_MAGIC = 0x0020AF30;
constexpr uint32_t TPL_MAX_IMAGES = 1024;
constexpr uint32_t TPL_HEADER_SIZE = 12;
constexpr uint32_t TPL_IMAGE_HEADER_SIZE = 16;
constexpr uint32_t TPL_PALETTE_HEADER_SIZE = 12;

struct TPLHeader
{
    uint16_t height;
    uint16_t width;
    uint32_t format;
    uint8_t levels;
    uint8_t wrapS;
    uint8_t wrapT;
    const uint8_t* data; // texel bytes (dataSize of them)
    uint32_t dataSize;
};

struct TPLClutHeader
{
    uint16_t numEntries;
    uint32_t format;
    const uint8_t* data; // numEntries x 2 bytes
};

struct TPLDescriptor
{
    const TPLHeader* textureHeader;
    const TPLClutHeader* CLUTHeader; // null: no palette
};

// A bound file: its descriptors, filled by TPLBind.
struct TPLPalette
{
    uint32_t numDescriptors = 0;
    std::vector<TPLHeader> headers;
    std::vector<TPLClutHeader> cluts;
    std::vector<TPLDescriptor> descriptors;
};

// Reads the file's tables; false, with the reason in *error when given,
// for a file that is not a TPL or points outside itself.
bool TPLBind(TPLPalette* palette, const void* file, uint32_t length, const char** error = nullptr);
// The descriptor of image id, or null past the last.
const TPLDescriptor* TPLGet(const TPLPalette* palette, uint32_t id);
// Whether the format number is one the pipe reads (colour-index formats included).
bool TPLIsTextureFormat(uint32_t format);
