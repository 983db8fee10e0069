#pragma once
// Writers of the texture files the engine reads: TIMG (the engine's own
// container, Library/Graphics/TimgLoader.h), TGA and TPL (Console/GX/TPL.h).
// They write what they are given, faults included, so that tests can build
// damaged files on purpose; the defaults give valid files.

#include "tools/Builders/TextureEncoder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- TIMG ----

struct TimgImageDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint8_t format = 0;        // the stored code (version 1 numbers formats differently)
    uint8_t paletteFormat = 0; // the stored code
    bool useAlpha = false;
    bool packed = true;
    std::vector<uint8_t> palette; // empty: palette size 0
    // The 16 bytes after the palette; by default derived from its contents.
    bool explicitIdentity = false;
    std::array<uint8_t, 16> paletteIdentity{};
    std::vector<uint8_t> pixels;
    // Written as the pixel size when set (a damaged file), else pixels.size().
    int64_t pixelSizeOverride = -1;
};

struct TimgDesc
{
    int version = 2; // 1-3; version 3 writes the group count
    std::vector<std::vector<TimgImageDesc>> groups;
    // Bytes after the pad count of each group; -1: as many as bring the
    // group's pixel data to a multiple of 32 from the file start.
    int padCount = -1;
};

std::vector<uint8_t> BuildTimg(const TimgDesc& desc);
// A one-group version 2 file of one packed image per level.
TimgImageDesc TimgImageOf(const RgbaPicture& picture, uint8_t imageFormat, bool useAlpha);
// The 16 identity bytes derived from a palette's contents.
std::array<uint8_t, 16> PaletteIdentity(const std::vector<uint8_t>& palette);

// ---- TGA ----

struct TgaDesc
{
    int type = 2;  // 1, 2, 9 or 10
    int depth = 32; // 8 for the colour-mapped types
    int width = 0;
    int height = 0;
    bool topLeft = false; // rows stored top first (descriptor bit 5)
    int alphaBits = 8;    // the descriptor's low 4 bits (32-bit pictures)
    std::string id;
    int mapEntryBits = 32;    // 24 or 32 (others are written as given)
    std::vector<Rgba> colourMap; // colour-mapped types
    // Rows top first: RGBA per texel (true colour) or one index per texel.
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> BuildTga(const TgaDesc& desc);

// ---- TPL ----

struct TplImageDesc
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0; // GXTexFmt or GXCITexFmt
    uint8_t levels = 1;
    std::vector<uint8_t> texels; // padded with zeros to the size the pipe reads
    bool hasPalette = false;
    uint32_t paletteFormat = 0; // GXTlutFmt
    std::vector<uint8_t> paletteEntries; // 2 bytes an entry
};

std::vector<uint8_t> BuildTpl(const std::vector<TplImageDesc>& images);
