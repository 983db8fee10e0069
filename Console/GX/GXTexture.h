#pragma once
// Texel layouts of the pipe's texture formats, and the one decoder and
// encoder of them (sampling, texture copies, host tools and tests).
//
// Every format is stored in tiles. A tile is 32 bytes (RGBA8: 64) and covers
// tw x th texels; the picture is padded to whole tiles, tiles run left to
// right, then top to bottom, and the texels inside a tile row by row. Values
// are big-endian.
//
//   format   tile   texel
//   I4       8 x 8  4 bits, the even texel in the high nibble; I = n x 17
//   I8       8 x 4  8 bits of intensity
//   IA4      8 x 4  high nibble alpha, low nibble intensity
//   IA8      4 x 4  byte 0 alpha, byte 1 intensity
//   RGB565   4 x 4  16 bits r5 g6 b5
//   RGB5A3   4 x 4  16 bits: top bit set: r5 g5 b5, opaque; clear: a3 r4 g4 b4
//   RGBA8    4 x 4  64-byte tile: 16 (a, r) pairs, then 16 (g, b) pairs
//   CMPR     8 x 8  four 4 x 4 blocks (top left, top right, bottom left,
//                   bottom right) of 8 bytes: colours c0, c1 (RGB565), then
//                   one byte a row, 2 bits a texel, the left texel highest.
//                   c0 > c1: c2 = (2 c0 + c1) / 3, c3 = (c0 + 2 c1) / 3;
//                   else c2 = (c0 + c1) / 2 and c3 transparent black
//   C4       8 x 8  4-bit palette index (as I4)
//   C8       8 x 4  8-bit palette index
//   C14X2    4 x 4  16 bits, the low 14 the index
//   R4, R8          copy-only: the layouts of I4 and I8
//
// Palette entries are 16 bits: IA8 (alpha high byte, intensity low), RGB565
// or RGB5A3. Intensity formats read back with alpha = intensity where they
// carry no alpha of their own (I4, I8).

#include "Console/GX/GXStruct.h"

#include <cstdint>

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
// Writes w x h RGBA texels (rows top to bottom) into out in the format's
// tiled layout; out holds LevelBytes. Intensity formats take the red channel.
// False for a format the pipe cannot write (CMPR, palettes).
bool EncodeTexels(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t format, uint8_t* out);

} // namespace gx
