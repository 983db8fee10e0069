// The pipe's texel layouts as the encoders write them.
#include "Console/GX/GX.h"
#include "tools/Builders/ImageWriters.h"
#include "tools/Builders/TextureEncoder.h"

#include <gtest/gtest.h>

namespace {

// A 8 x 8 picture whose texel (x, y) has red x * 32, green y * 32.
RgbaPicture Gradient()
{
    RgbaPicture picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.Put(x, y, {static_cast<uint8_t>(x * 32), static_cast<uint8_t>(y * 32), 64, static_cast<uint8_t>(x * 36)});
    return picture;
}

TEST(TextureEncoderTest, EveryFormatHasItsTileSizeAndTexelOrder)
{
    const RgbaPicture picture = Gradient();
    struct
    {
        uint32_t format;
        size_t bytes;
    } sizes[] = {{GX_TF_I4, 32},     {GX_TF_I8, 64},     {GX_TF_IA4, 64},  {GX_TF_IA8, 128},
                 {GX_TF_RGB565, 128}, {GX_TF_RGB5A3, 128}, {GX_TF_RGBA8, 256}, {GX_TF_CMPR, 32}};
    for (const auto& s : sizes)
    {
        EXPECT_EQ(EncodeTexels(picture, s.format).size(), s.bytes) << s.format;
        EXPECT_EQ(s.bytes, GXGetTexBufferSize(8, 8, s.format, 0, 0)) << s.format;
    }
    // Texel (5, 1): IA8 tile 1 (x 4-7), texel 1 * 4 + 1; alpha then intensity.
    const std::vector<uint8_t> ia8 = EncodeTexels(picture, GX_TF_IA8);
    EXPECT_EQ(ia8[32 + 5 * 2], 5 * 36);
    EXPECT_EQ(ia8[32 + 5 * 2 + 1], Intensity(picture.Get(5, 1)));
    // RGB565 texel (1, 4): tile 2 (second row of tiles), texel 1.
    const std::vector<uint8_t> rgb = EncodeTexels(picture, GX_TF_RGB565);
    const uint16_t v = ToRgb565(picture.Get(1, 4));
    EXPECT_EQ(rgb[64 + 2], v >> 8);
    EXPECT_EQ(rgb[64 + 3], v & 0xFF);
    // RGBA8 texel (0, 0) of the second tile (4, 0): A, R then G, B 32 bytes on.
    const std::vector<uint8_t> rgba = EncodeTexels(picture, GX_TF_RGBA8);
    EXPECT_EQ(rgba[64], 4 * 36);
    EXPECT_EQ(rgba[65], 4 * 32);
    EXPECT_EQ(rgba[64 + 32], 0);
    EXPECT_EQ(rgba[64 + 33], 64);
    // I4: two texels a byte, the left one high.
    const std::vector<uint8_t> i4 = EncodeTexels(picture, GX_TF_I4);
    EXPECT_EQ(i4[0] >> 4, Intensity(picture.Get(0, 0)) >> 4);
    EXPECT_EQ(i4[0] & 0xF, Intensity(picture.Get(1, 0)) >> 4);
}

TEST(TextureEncoderTest, RGB5A3KeepsOpaqueColoursInFiveBitsAndTranslucentOnesWithAlpha)
{
    EXPECT_EQ(ToRgb5a3({255, 0, 8, 255}), 0x8000 | 31 << 10 | 1);
    EXPECT_EQ(ToRgb5a3({255, 0, 16, 64}), 2 << 12 | 15 << 8 | 1);
}

TEST(TextureEncoderTest, CompressedBlocksKeepTwoColoursAndTransparency)
{
    RgbaPicture picture(8, 8, {255, 0, 0, 255});
    for (int x = 0; x < 4; ++x)
        picture.Put(x, 0, {0, 0, 255, 255});
    picture.Put(4, 0, {0, 0, 0, 0});
    const std::vector<uint8_t> blocks = EncodeTexels(picture, GX_TF_CMPR);
    // First block: four colours (c0 > c1), red and blue.
    const uint16_t c0 = static_cast<uint16_t>(blocks[0] << 8 | blocks[1]), c1 = static_cast<uint16_t>(blocks[2] << 8 | blocks[3]);
    EXPECT_GT(c0, c1);
    EXPECT_EQ(std::min(c0, c1), ToRgb565({0, 0, 255, 255}));
    EXPECT_EQ(std::max(c0, c1), ToRgb565({255, 0, 0, 255}));
    // Second block (top right): transparent texel 0 takes index 3 with c0 <= c1.
    const uint8_t* second = blocks.data() + 8;
    EXPECT_LE(second[0] << 8 | second[1], second[2] << 8 | second[3]);
    EXPECT_EQ(second[4] >> 6, 3);
}

TEST(TextureEncoderTest, IndexedTexelsAndPalettes)
{
    const std::vector<uint8_t> c4 = EncodeIndices(8, 8, std::vector<uint16_t>(64, 0xA), GX_TF_C4);
    EXPECT_EQ(c4.size(), 32u);
    EXPECT_EQ(c4[0], 0xAA);
    const std::vector<uint8_t> c14 = EncodeIndices(4, 4, std::vector<uint16_t>(16, 0x1234), GX_TF_C14X2);
    EXPECT_EQ(c14[0], 0x12);
    const std::vector<uint8_t> ia8 = EncodePalette({{255, 255, 255, 7}}, GX_TL_IA8);
    EXPECT_EQ(ia8[0], 7);
    EXPECT_EQ(ia8[1], 255);
}

} // namespace
