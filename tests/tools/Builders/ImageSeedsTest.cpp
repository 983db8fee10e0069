// The texture seeds are valid files, so that fuzzing starts from the parsers' good paths.
#include "Console/GX/TPL.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TGALoader.h"
#include "Library/Graphics/TimgLoader.h"
#include "tools/Builders/ImageSeeds.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ImageSeedsTest, EverySeedIsReadByItsParser)
{
    for (NamedBlob& seed : MakeTimgSeeds())
    {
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
    for (const NamedBlob& seed : MakeTplSeeds())
    {
        TPLPalette palette;
        EXPECT_TRUE(TPLBind(&palette, seed.second.data(), static_cast<uint32_t>(seed.second.size()))) << seed.first;
    }
}

} // namespace
