// The texture seeds are valid files, so that fuzzing starts from the parsers' good paths.
#include "Console/GX/GX.h"
#include "Console/GX/TPL.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TGALoader.h"
#include "Library/Graphics/TimgLoader.h"
#include "tools/Builders/ImageSeeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ImageSeedsTest, EverySeedIsReadByItsParser)
{
    for (NamedBlob& seed : MakeTimgSeeds())
    {
        // The loader fills this list with images that the caller has to delete, which is done
        // below even when the check fails.
        std::vector<Image*> images;
        int groups = 0;
        EXPECT_TRUE(TimgLoader::Instance().InterpretImages(seed.second.data(), static_cast<unsigned>(seed.second.size()),
                                                           images, groups, seed.first.c_str()))
            << seed.first;
        for (Image* image : images)
            delete image;
    }
    for (NamedBlob& seed : MakeTgaSeeds())
    {
        std::unique_ptr<Image> image(TGALoader::Instance().ReadImage(seed.second.data(), static_cast<unsigned>(seed.second.size())));
        EXPECT_NE(image, nullptr) << seed.first;
    }
    for (const NamedBlob& seed : MakeGxTextureSeeds())
    {
        // The fuzz target's layout: format, width - 1, height - 1, palette format, entries, palette, texels.
        const std::vector<unsigned char>& b = seed.second;
        // The five leading bytes must exist before b[4] is read.
        ASSERT_GE(b.size(), 5u) << seed.first;
        // Two bytes per palette entry: 16 entries take 32 bytes, so the texels start at offset 37.
        const size_t paletteBytes = b[4] * 2u;
        ASSERT_LE(5 + paletteBytes, b.size()) << seed.first;
        // Four bytes per texel. Sizes are stored less one, so a byte covers 1 to 256: stored 7 and
        // 3 mean 8 by 4 texels and 128 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(b[1] + 1) * (b[2] + 1) * 4);
        // Without entries the palette pointer is null, and the texels follow the five leading
        // bytes directly.
        EXPECT_TRUE(GXHostDecodeTexture(b.data() + 5 + paletteBytes, static_cast<uint32_t>(b.size() - 5 - paletteBytes),
                                        b[0], static_cast<uint16_t>(b[1] + 1), static_cast<uint16_t>(b[2] + 1),
                                        paletteBytes ? b.data() + 5 : nullptr, b[3], b[4], rgba.data()))
            << seed.first;
    }
    for (const NamedBlob& seed : MakeTplSeeds())
    {
        // Declared inside the loop, so no binding carries over to the next seed.
        TPLPalette palette;
        EXPECT_TRUE(TPLBind(&palette, seed.second.data(), static_cast<uint32_t>(seed.second.size()))) << seed.first;
    }
}

} // namespace
