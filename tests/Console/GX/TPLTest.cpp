// TPL files: binding checks every offset and size against the file.
#include "Console/GX/GX.h"
#include "Console/GX/TPL.h"
#include "tools/Builders/ImageWriters.h"
#include "tools/Builders/TextureEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<TplImageDesc> TwoImages()
{
    TplImageDesc compressed;
    compressed.width = 16;
    compressed.height = 8;
    compressed.format = GX_TF_CMPR;
    compressed.texels = EncodeTexels(RgbaPicture(16, 8, {255, 0, 0, 255}), GX_TF_CMPR);
    TplImageDesc indexed;
    indexed.width = 8;
    indexed.height = 4;
    indexed.format = GX_TF_C8;
    indexed.levels = 2;
    // An 8 by 4 image at one byte a texel fills one 32-byte tile, and its 4 by 2 second level
    // still takes a whole tile, so two levels need 64 index bytes. Index 1 picks the palette's
    // second entry, which is green.
    indexed.texels.assign(64, 1);
    indexed.hasPalette = true;
    indexed.paletteFormat = GX_TL_RGB565;
    indexed.paletteEntries = EncodePalette({{255, 0, 0, 255}, {0, 255, 0, 255}}, GX_TL_RGB565);
    return {compressed, indexed};
}

TEST(TPLTest, BindGivesEveryImageAndPalette)
{
    const std::vector<uint8_t> file = BuildTpl(TwoImages());
    TPLPalette palette;
    ASSERT_TRUE(TPLBind(&palette, file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(palette.numDescriptors, 2u);
    const TPLDescriptor* first = TPLGet(&palette, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textureHeader->width, 16);
    EXPECT_EQ(first->textureHeader->height, 8);
    EXPECT_EQ(first->textureHeader->format, uint32_t{GX_TF_CMPR});
    // 16 by 8 texels at 4 bits each make 64 bytes.
    EXPECT_EQ(first->textureHeader->dataSize, 64u);
    EXPECT_EQ((first->textureHeader->data - file.data()) % 32, 0);
    EXPECT_EQ(first->CLUTHeader, nullptr);
    const TPLDescriptor* second = TPLGet(&palette, 1);
    ASSERT_NE(second->CLUTHeader, nullptr);
    EXPECT_EQ(second->CLUTHeader->numEntries, 2);
    EXPECT_EQ(second->textureHeader->dataSize, 32u + 32u) << "two levels, each a whole tile";
    // Full red in RGB565 is 0xF800; the file is big-endian, so the high byte comes first.
    EXPECT_EQ(second->CLUTHeader->data[0], 0xF8);
    EXPECT_EQ(TPLGet(&palette, 2), nullptr);
}

TEST(TPLTest, RefusesFilesThatPointOutsideThemselves)
{
    const std::vector<uint8_t> valid = BuildTpl(TwoImages());
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Assembles a big-endian word byte by byte, so the result does not depend on the host's byte
    // order.
    const auto u32At = [&](size_t at) { return uint32_t{valid[at]} << 24 | uint32_t{valid[at + 1]} << 16 | uint32_t{valid[at + 2]} << 8 | valid[at + 3]; };
    const size_t firstHeader = u32At(12), secondPalette = u32At(20);
    // Each case replaces one 32-bit word of a file that binds, so only that value can cause the
    // refusal. For the texels, size - 32 leaves room for 32 bytes while the first image needs 64.
    const Case cases[] = {
        {"magic", 0, 0x0020AF31},
        {"no images", 4, 0},
        {"too many images", 4, 2000},
        {"table past the end", 8, static_cast<uint32_t>(valid.size() - 8)},
        {"image header past the end", 12, static_cast<uint32_t>(valid.size() - 4)},
        {"texels past the end", firstHeader + 8, static_cast<uint32_t>(valid.size() - 32)},
        {"unknown format", firstHeader + 4, 7},
        {"palette header past the end", 20, 0xFFFFFFF0},
        {"palette entries past the end", secondPalette + 8, static_cast<uint32_t>(valid.size() - 2)},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = valid;
        // Writes the value high byte first: 2000 is 0x7D0 and becomes 00 00 07 D0.
        for (int k = 0; k < 4; ++k)
            file[c.offset + static_cast<size_t>(k)] = static_cast<uint8_t>(c.value >> (24 - 8 * k));
        TPLPalette palette;
        // Starts as null so that the check below shows the refused bind filled it in.
        const char* reason = nullptr;
        EXPECT_FALSE(TPLBind(&palette, file.data(), static_cast<uint32_t>(file.size()), &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_EQ(TPLGet(&palette, 0), nullptr) << c.what;
    }
    // Tries each shorter prefix, from the empty file to one missing just its last byte. Each gets
    // its own vector of exactly that length.
    for (size_t cut = 0; cut < valid.size(); ++cut)
    {
        std::vector<uint8_t> part(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut));
        TPLPalette palette;
        EXPECT_FALSE(TPLBind(&palette, part.data(), static_cast<uint32_t>(part.size()))) << "cut at " << cut;
    }
}

} // namespace
