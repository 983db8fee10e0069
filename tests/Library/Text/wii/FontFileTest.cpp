// Fonts created from disc files: the sheet route, the prebuilt route, and a
// font that cannot be read.
#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Text/Font.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/FontBuilder.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Writes font sheets, info texts and prebuilt pages into a temporary folder used as the disc,
// loads them through Font::Create and checks the glyph table, the metrics and the texture that
// result. SetUp maps the CP shortcut to common and TP to Textures, so this path means
// common/misc/fonts/Textures/sheet.tga. The info text and the prebuilt pair lie one folder higher,
// outside Textures. A file has to be Put before the Create that is meant to find it.
constexpr const char* SHEET = "<CP>\\misc\\fonts\\<TP>\\sheet.tga";

class FontFileTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        GraphicsManager::Instance().Init(nullptr);
        DVDSetRoot(disc.String().c_str());
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        fs.SetShortcut("<TP>", "Textures");
        fs.SetShortcut("<CP>", "common");
    }
    void TearDown() override
    {
        FileSystem::Instance().Exit();
        GraphicsFixture::TearDown();
    }
    // The root is set again after the write, so that files added since SetUp belong to the disc
    // the next Create reads.
    void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        disc.Write(path, std::string(bytes.begin(), bytes.end()));
        DVDSetRoot(disc.String().c_str());
    }
    void Put(const std::string& path, const std::string& text)
    {
        disc.Write(path, text);
        DVDSetRoot(disc.String().c_str());
    }

    // Glyphs of 3 x 5 (the "1" only 1 wide), four columns apart, on row 2.
    static TgaDesc Sheet(const std::string& charset)
    {
        // For "AB1" the sheet is 3 x 7 + 2 = 23 wide and the glyphs start at columns 1, 8 and 15.
        // Column 0, the gaps and the rows above and below stay empty, so no glyph touches another
        // or the edge.
        TgaDesc tga;
        tga.width = static_cast<int>(charset.size()) * 7 + 2;
        tga.height = 9;
        tga.topLeft = true;
        tga.pixels.assign(static_cast<size_t>(tga.width) * tga.height * 4, 0);
        for (size_t i = 0; i < charset.size(); ++i)
        {
            const int width = charset[i] == '1' ? 1 : 3;
            for (int y = 2; y < 7; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Four bytes a pixel, row by row from the top. In the 23 wide sheet the first
                    // pixel of "B" on row 2 is pixel 2 x 23 + 1 + 7 = 54, at byte 216.
                    uint8_t* p = tga.pixels.data() + ((y * tga.width) + 1 + static_cast<int>(i) * 7 + x) * 4;
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
        }
        return tga;
    }

    // Destroyed with the fixture, after TearDown, so the folder still exists while the file system
    // shuts down.
    TempFolder disc;
};

TEST_F(FontFileTest, ASheetWithItsInfoTextIsScannedAndPacked)
{
    Put("common/misc/fonts/Textures/sheet.tga", BuildTga(Sheet("AB1")));
    Put("common/misc/fonts/sheet.txt", "charset AB1\nspacingX 1\nproportionalNumbers false\n");
    Font font;
    // "XYZ" gives way to the charset line of the info text, as the next check shows.
    ASSERT_TRUE(font.Create(SHEET, "XYZ"));
    EXPECT_STREQ(font.characterSet.c_str(), "AB1");
    EXPECT_EQ(font.characterTable.GetSize(), 3u);
    ASSERT_NE(font.FindCharDefinition('B'), nullptr);
    EXPECT_EQ(font.FindCharDefinition('B')->rect.width, 3.0f);
    EXPECT_EQ(font.fontHeight, 6.0f);
    EXPECT_EQ(font.spacingX, 1.0f);
    EXPECT_EQ(font.maxDigitWidth, 1.0f) << "the widest digit's own width";
    // The spacing of 1 is not part of a character's width, or this would be 2.
    EXPECT_EQ(font.GetCharWidth('1', false), 1.0f);
    ASSERT_NE(font.GetTexture(), nullptr);
    EXPECT_EQ(font.GetTexture()->GetWidth(), font.textureWidth);
    EXPECT_EQ(font.GetMaterial().GetTexture(0), font.GetTexture());
    EXPECT_FLOAT_EQ(font.oneByTexWidth, 1.0f / static_cast<float>(font.textureWidth));
}

TEST_F(FontFileTest, AFontThatCannotBeReadIsReportedAndStaysUsable)
{
    ScopedReportCapture reports;
    Font font;
    // Create returns true although neither the sheet nor the info text exists; the failure shows
    // in the two reports and in the empty font.
    ASSERT_TRUE(font.Create("<CP>\\misc\\fonts\\<TP>\\none.tga", Font::CHARSET_EUROPE));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Font::Create - could not find <CP>\\misc\\fonts\\<TP>\\none.tga."));
    // The info path is the sheet path without its TP folder and with the extension changed to txt.
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "No font info file for font <<CP>\\misc\\fonts\\none.txt>"));
    EXPECT_EQ(font.FindCharDefinition('A'), nullptr);
    // A font without glyphs still gives the blank a width.
    EXPECT_EQ(font.GetCharWidth(' ', false), 5.0f);
    EXPECT_EQ(font.texture, nullptr);
}

TEST_F(FontFileTest, BothRoutesGiveTheSameFont)
{
    const TgaDesc sheet = Sheet("AB1?");
    const std::string info = "charset AB1?\nspacingY 3\n";
    Put("common/misc/fonts/Textures/sheet.tga", BuildTga(sheet));
    Put("common/misc/fonts/sheet.txt", info);
    // Both fonts are created from the same path, and the files written between the two calls
    // select the prebuilt route. This one must therefore be created before sheet.fnt is on the
    // disc.
    Font fromSheet;
    fromSheet.Create(SHEET, Font::CHARSET_EUROPE);

    Image image;
    RgbaToImage(sheet.width, sheet.height, sheet.pixels, image);
    PrebuiltFont built;
    std::string error;
    ASSERT_TRUE(BuildPrebuiltFont(image, info, Font::CHARSET_EUROPE, built, error)) << error;
    Put("common/misc/fonts/sheet.fnt", built.fnt);
    Put("common/misc/fonts/sheet.tga", built.page);
    Font prebuilt;
    prebuilt.Create(SHEET, Font::CHARSET_EUROPE);
    ASSERT_NE(prebuilt.GetTexture(), nullptr);
    EXPECT_EQ(prebuilt.GetTexture()->GetWidth(), built.pageWidth);

    EXPECT_STREQ(prebuilt.characterSet.c_str(), fromSheet.characterSet.c_str());
    ASSERT_EQ(prebuilt.characterTable.GetSize(), fromSheet.characterTable.GetSize());
    for (const char c : std::string("AB1?"))
    {
        // The rectangles are compared exactly, without a tolerance: the prebuilt route has to find
        // each glyph at the very place the scan put it.
        const Font::CharDefinition* a = fromSheet.FindCharDefinition(c);
        const Font::CharDefinition* b = prebuilt.FindCharDefinition(c);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->rect.x, b->rect.x) << c;
        EXPECT_EQ(a->rect.y, b->rect.y) << c;
        EXPECT_EQ(a->rect.width, b->rect.width) << c;
        EXPECT_EQ(a->rect.height, b->rect.height) << c;
    }
    EXPECT_EQ(prebuilt.textureWidth, fromSheet.textureWidth);
    EXPECT_EQ(prebuilt.textureHeight, fromSheet.textureHeight);
    EXPECT_EQ(prebuilt.widthSpace, fromSheet.widthSpace);
    // The spacing comes from the info text given to the builder, so this shows that the prebuilt
    // data carries it.
    EXPECT_EQ(prebuilt.spacingY, 3.0f);
    EXPECT_EQ(prebuilt.fontHeight, fromSheet.fontHeight);
    EXPECT_EQ(prebuilt.maxDigitWidth, fromSheet.maxDigitWidth);

    // A sheet that does not hold a glyph per character is refused.
    EXPECT_FALSE(BuildPrebuiltFont(image, "charset AB\n", "", built, error));
    EXPECT_NE(error.find("4 glyphs for 2 characters"), std::string::npos) << error;
}

} // namespace
