#pragma once
// The one decoder and encoder of the pipe's texel layouts (documented with
// GXTexFmt in GX.h): sampling reads them, texture copies write them. I4 and
// I8 read back with alpha = intensity; R4 and R8, the copy-only formats, use
// the layouts of I4 and I8.

#include "Console/GX/GXStruct.h"
#include "Console/OS/HostAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gx {

struct TexImage
{
    const uint8_t* data = nullptr;
    uint32_t bytes = 0; // what may be read at data
    uint32_t width = 0, height = 0;
    uint32_t format = 0; // a GXTexFmt, or a GXCITexFmt when palette is set
    const uint8_t* palette = nullptr; // big-endian entries
    uint32_t paletteEntries = 0;
    uint32_t paletteFormat = 0;
};

// Bytes of one level of w x h in that format (whole tiles); 0 for an unknown
// format.
uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format);
bool IsPaletteFormat(uint32_t format);
// True when the image's level fits the bytes given and the format is known.
bool Decodable(const TexImage& image);
// Texel (x, y), both inside the picture, of a Decodable image.
GXColor FetchTexel(const TexImage& image, uint32_t x, uint32_t y);
// Every texel of a Decodable image, rows top to bottom, into out (width x
// height texels): what FetchTexel gives texel by texel.
void DecodeLevel(const TexImage& image, GXColor* out);
// Every texel of a Decodable image, rows top to bottom. Decoded once and
// shared while the image's bytes and palette stay as they were (checked on
// every call, so nothing need say when texture memory is written).
// Decoded texels live in host memory: the cache may hold megabytes, which are
// the pipe's and not the game's.
// sum: where given, the checksum the texels are kept under (of the bytes and
// palette as they are now).
using TexelVector = std::vector<GXColor, HostAllocator<GXColor>>;
std::shared_ptr<const TexelVector> DecodedTexels(const TexImage& image, uint64_t* sum = nullptr);
// A texture copy into image's bytes hands the cache the texels it writes,
// as sampling would decode them: TexelsForCopy gives the copy width x height
// texels to fill (null unless a lookup found the texels of one of the last
// four copies to that address, or the picture there: a picture no draw
// reads is not kept), and OfferCopiedTexels, once every
// byte is written, keeps them under sum, the BytesChecksum of the bytes as
// they are then. A lookup checks the bytes as always, so a write after the
// copy is seen.
std::shared_ptr<TexelVector> TexelsForCopy(const TexImage& image);
void OfferCopiedTexels(const TexImage& image, std::shared_ptr<TexelVector> texels, uint64_t sum);
// The cache's checksum of n bytes: bytes changed anywhere change it.
uint64_t BytesChecksum(const uint8_t* p, size_t n);
// Writes w x h RGBA texels (rows top to bottom) into out in the format's
// tiled layout; out holds LevelBytes. Intensity formats take the red channel.
// False for a format the pipe cannot write (CMPR, palettes).
bool EncodeTexels(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t format, uint8_t* out);
// Off, EncodeTexels writes every format texel by texel, not several texels
// a step (on by default; GXHostSetWideCopyLoops): the same bytes either way.
void SetWideEncoding(bool on);

} // namespace gx
