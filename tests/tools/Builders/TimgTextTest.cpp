// The text form of a texture, read back through the engine's TIMG and TGA loaders.
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TGALoader.h"
#include "Library/Graphics/TimgLoader.h"
#include "tools/Builders/TimgText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Follows a small description through ParseTimgText and BuildTimg into the loader, and checks that
// the levels, the shared palette and the indexed texels come out as described.
TEST(TimgTextTest, ADescriptionBecomesALoadableTextureWithItsLevels)
{
    TimgDesc desc;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseTimgText("# splash\nsize 8 4\nformat I8\nlevels 3\nfill 000000FF\nrect 0 0 2 2 FF0000FF\n", "a.txt",
                              desc, errors))
        << (errors.empty() ? "" : errors[0]);
    std::vector<uint8_t> file = BuildTimg(desc);
    std::vector<Image*> images;
    int groups = 0;
    ASSERT_TRUE(TimgLoader::Instance().InterpretImages(file.data(), static_cast<unsigned>(file.size()), images, groups));
    // The loader hands back raw pointers. They are wrapped at once so that the images are freed
    // even when an ASSERT below leaves the test early.
    std::vector<std::unique_ptr<Image>> owned(images.begin(), images.end());
    ASSERT_EQ(images.size(), 3u);
    // A level halves both sides of the one before: 8 x 4, 4 x 2, 2 x 1.
    EXPECT_EQ(images[2]->width, 2);
    EXPECT_EQ(images[2]->height, 1);
    EXPECT_EQ(images[0]->format, FORMAT_I8);
    // Both colours used end in FF, so nothing in the picture is translucent.
    EXPECT_FALSE(images[0]->GetUseAlpha());
    EXPECT_EQ(images[1]->palette, images[0]->palette);
    // Texel (0, 0) is colour 0 (red, first used), (2, 0) colour 1 (black).
    EXPECT_EQ(images[0]->pixels[0], 0);
    // The red rectangle is two texels wide and covers x 0 and 1, which makes x 2 the first texel
    // of the fill.
    EXPECT_EQ(images[0]->pixels[2], 1);
    // Red in RGB565 is 31 << 11 = 0xF800, and the high byte is stored first.
    EXPECT_EQ(images[0]->palette[0], 0xF8);
}

TEST(TimgTextTest, TheSameTextAsATgaPictureKeepsItsTexelsInPlace)
{
    // A picture whose rows and columns all differ: a row or column turned
    // round, or two channels swapped, moves a texel.
    TgaDesc desc;
    std::vector<std::string> errors;
    // The rectangles put opaque red at (2, 0) and half transparent blue at (0, 1); the other four
    // texels keep the fill.
    ASSERT_TRUE(ParseTgaText("size 3 2\nformat I8\nlevels 2\nfill 102030FF\nrect 2 0 1 1 FF0000FF\n"
                             "rect 0 1 1 1 0000FF80\n",
                             "a.txt", desc, errors))
        << (errors.empty() ? "" : errors[0]);
    std::vector<uint8_t> file = BuildTga(desc);
    std::unique_ptr<Image> image(TGALoader::Instance().ReadImage(file.data(), static_cast<unsigned>(file.size())));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    EXPECT_EQ(image->format, FORMAT_A8R8G8B8) << "true colour whatever format the texture would have";
    EXPECT_TRUE(image->GetUseAlpha());
    // A, R, G, B at (x, y).
    const auto texel = [&](int x, int y) { return image->pixels + y * image->stride + x * 4; };
    // The offset uses the stride, not the width, to step down a row: (2, 1) lies at stride + 8.
    // Two opposite corners hold the fill and the other two a colour of their own.
    const struct
    {
        int x, y;
        uint8_t argb[4];
    } cases[] = {{0, 0, {0xFF, 0x10, 0x20, 0x30}}, {2, 0, {0xFF, 0xFF, 0, 0}}, {0, 1, {0x80, 0, 0, 0xFF}},
                 {2, 1, {0xFF, 0x10, 0x20, 0x30}}};
    for (const auto& c : cases)
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(texel(c.x, c.y)[channel], c.argb[channel]) << c.x << ", " << c.y << " channel " << channel;

    TgaDesc bad;
    EXPECT_FALSE(ParseTgaText("size 2 2\nrect 0 0 1 1 red\n", "b.txt", bad, errors));
    // The list still belongs to the first parse, so the newest error is taken from its end. "red"
    // is refused because the colour must be written in hex digits.
    EXPECT_EQ(errors.back(), "b.txt:2: rect needs x, y, width, height and an RRGGBBAA colour");
}

TEST(TimgTextTest, BadLinesAreNamedByLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"fill FF0000FF\n", "a.txt:1: 'fill' before size"},
        {"size 0 4\n", "a.txt:1: size needs a width and a height from 1 to 1024"},
        {"size 4 4\nformat RGBA\n", "a.txt:2: unknown format 'RGBA'"},
        {"size 2 2\ntexels\nFF0000FF FF0000FF\n", "a.txt:3: texels needs 2 rows"},
        {"size 2 1\ntexels\nFF0000FF\n", "a.txt:3: row 0 needs 2 RRGGBBAA colours"},
    };
    for (const auto& c : cases)
    {
        TimgDesc desc;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseTimgText(c.text, "a.txt", desc, errors)) << c.text;
        // Checked before errors[0] is read. Later errors are allowed, since just the first one is
        // compared.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0], c.error);
    }
}

} // namespace
