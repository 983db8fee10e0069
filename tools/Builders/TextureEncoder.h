#pragma once
// Encodes pictures into the pipe's texel layouts (documented in
// Console/GX/GX.h). Pictures are RGBA8: four bytes r, g, b, a per texel,
// rows top first. Intensity is the luminance (299 r + 587 g + 114 b) / 1000.
// The I8, RGBA8 and RGB565 layouts go through the engine's packers
// (TextureUtil); the others are written here. Texels past the picture in a
// partial tile are zero; CMPR blocks repeat the picture's edge.

#include <array>
#include <cstdint>
#include <vector>

using Rgba = std::array<uint8_t, 4>;

struct RgbaPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width x height x 4

    RgbaPicture() = default;
    RgbaPicture(int w, int h, Rgba fill = {0, 0, 0, 255});
    Rgba Get(int x, int y) const;
    void Put(int x, int y, Rgba colour);
};

// The texels of a direct format (GXTexFmt: I4, I8, IA4, IA8, RGB565,
// RGB5A3, RGBA8, CMPR); empty for any other number.
std::vector<uint8_t> EncodeTexels(const RgbaPicture& picture, uint32_t gxFormat);
// Colour-index texels (GX_TF_C4, C8, C14X2) of width x height indices.
std::vector<uint8_t> EncodeIndices(int width, int height, const std::vector<uint16_t>& indices, uint32_t ciFormat);
// 16-bit palette entries (GXTlutFmt), big-endian.
std::vector<uint8_t> EncodePalette(const std::vector<Rgba>& colours, uint32_t tlutFormat);

uint16_t ToRgb565(Rgba colour);
uint16_t ToRgb5a3(Rgba colour);
uint8_t Intensity(Rgba colour);

// The picture halved (2 x 2 box filter, at least 1 x 1).
RgbaPicture Halve(const RgbaPicture& picture);
