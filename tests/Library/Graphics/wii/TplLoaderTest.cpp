// TPL files as images: the first image must be compressed.
#include "Console/GX/GX.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TplLoader.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TplLoaderTest, ACompressedFirstImageBecomesAPackedDxt1Image)
{
    TplImageDesc image;
    image.width = 16;
    image.height = 8;
    image.format = GX_TF_CMPR;
    // The alpha is 255 over the whole picture, the case in which the loaded image must report that
    // it uses no alpha.
    image.texels = EncodeTexels(RgbaPicture(16, 8, {0, 255, 0, 255}), GX_TF_CMPR);
    std::vector<uint8_t> file = BuildTpl({image});
    std::unique_ptr<Image> read(TplLoader::Instance().ReadImage(file.data(), static_cast<unsigned>(file.size()), "a.tpl"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->format, FORMAT_DXT1);
    EXPECT_TRUE(read->IsPacked());
    EXPECT_FALSE(read->GetUseAlpha());
    EXPECT_EQ(read->palette, nullptr);
    // CMPR stores four bits per texel, so 128 texels take 64 bytes, which is also the length the
    // next comparison reads from pixels.
    EXPECT_EQ(read->pixelLength, 16u * 8u / 2u);
    EXPECT_EQ(std::vector<uint8_t>(read->pixels, read->pixels + 64), image.texels);
}

TEST(TplLoaderTest, OtherFirstImagesAndBadFilesAreRefusedByName)
{
    TplImageDesc image;
    image.width = 4;
    image.height = 4;
    image.format = GX_TF_RGB565;
    std::vector<uint8_t> file = BuildTpl({image});
    {
        ScopedReportCapture capture;
        EXPECT_EQ(TplLoader::Instance().ReadImage(file.data(), static_cast<unsigned>(file.size()), "Other/moss.tpl"), nullptr);
        // An assertion, because Texts()[0] is read next and an empty list would be indexed out of
        // range.
        ASSERT_EQ(capture.Count(ReportLevel::Error), 1);
        EXPECT_NE(capture.Texts(ReportLevel::Error)[0].find("Other/moss.tpl"), std::string::npos);
    }
    // Twenty bytes keep the start of the file and drop the rest. The first capture ended with its
    // block, so the count below covers this refusal alone.
    file.resize(20);
    ScopedReportCapture capture;
    EXPECT_EQ(TplLoader::Instance().ReadImage(file.data(), static_cast<unsigned>(file.size()), "cut.tpl"), nullptr);
    EXPECT_EQ(capture.Count(ReportLevel::Error), 1);
}

} // namespace
