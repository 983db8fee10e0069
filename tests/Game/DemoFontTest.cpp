// The demo's "normal" font: its prebuilt files and its glyph sheet give the
// same font, and a word drawn in it on the software pipe lights pixels only
// in its layout rectangle, in the text colour where the glyphs are solid.
#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/Settings.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

// SetUp maps the shortcuts, so this resolves to common/misc/fonts/Textures/normal.tga, the same
// sheet that the first test reads directly by its plain path.
constexpr const char* NORMAL = "<CP>\\misc\\fonts\\<TP>\\normal.tga";

// The display, the text manager and the file system are singletons that outlive a test, so
// whatever a test changes in them has to be put back before the next one starts.
class DemoFontTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, because GTEST_SKIP returns at once and a skipped test
        // must leave nothing half started.
        if (!std::filesystem::is_directory("demo_disc"))
            GTEST_SKIP() << "no demo disc in the working folder";
        PixelFixture::SetUp();
        // The root is made absolute, so it does not depend on the working folder once it is set.
        DVDSetRoot(std::filesystem::absolute("demo_disc").string().c_str());
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        fs.SetShortcut("<CP>", "common");
        fs.SetShortcut("<TP>", "Textures");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp; without this return it would stop
        // systems that were never started.
        if (IsSkipped())
            return;
        TextDisplay& display = TextDisplay::Instance();
        display.Exit();
        // The drawing test switches this off, and the singleton would otherwise carry the setting
        // into later tests.
        display.ratioCorrection = true;
        display.Reset();
        FileSystem::Instance().Exit();
        PixelFixture::TearDown();
    }
};

TEST_F(DemoFontTest, ThePrebuiltFontEqualsItsGlyphSheetPacked)
{
    Font prebuilt;
    prebuilt.Create(NORMAL, Font::CHARSET_EUROPE);
    // Guards the comparison: if Create had fallen back to the sheet, both fonts would come by one
    // route and the test would prove nothing.
    ASSERT_TRUE(prebuilt.IsPrebuilt());

    // The sheet route, step by step (Create prefers the prebuilt files).
    Font sheet;
    sheet.characterSet = Font::CHARSET_EUROPE;
    Settings info;
    ASSERT_TRUE(info.Load("common/misc/fonts/normal.txt"));
    std::string text;
    // Settings hands the file out line by line, while ReadFontInfoText takes one text, so the
    // lines are joined again with their line ends.
    for (const String& line : info.GetLines())
        text += std::string(line.c_str()) + "\n";
    sheet.ReadFontInfoText(text.c_str());
    std::unique_ptr<Image> image(ImageReader::Instance().ReadImage("common/misc/fonts/Textures/normal.tga"));
    ASSERT_NE(image, nullptr);
    std::vector<Font::CharDefinition> glyphs;
    sheet.FindCharacterPositions(glyphs, *image);
    ASSERT_EQ(glyphs.size(), 111u) << "one glyph per character of the European set";
    sheet.CreateTexturePage(glyphs, *image);
    sheet.CreateCharacterCodes(glyphs, 111);
    sheet.FillCharacterTable(glyphs, 111);
    sheet.ComputeMaxDigitWidth();

    // Both routes end with 109 table entries, two fewer than the 111 glyphs found on the sheet.
    ASSERT_EQ(prebuilt.characterTable.GetSize(), 109u);
    ASSERT_EQ(sheet.characterTable.GetSize(), 109u);
    for (int code = 32; code < 256; ++code)
    {
        const Font::CharDefinition* a = prebuilt.FindCharDefinition(code);
        const Font::CharDefinition* b = sheet.FindCharDefinition(code);
        // A code missing from both fonts passes and is skipped; one missing from a single font
        // stops the test before the null pointer is used.
        ASSERT_EQ(a == nullptr, b == nullptr) << code;
        if (!a)
            continue;
        EXPECT_EQ(a->rect.x, b->rect.x) << code;
        EXPECT_EQ(a->rect.y, b->rect.y) << code;
        EXPECT_EQ(a->rect.width, b->rect.width) << code;
        EXPECT_EQ(a->rect.height, b->rect.height) << code;
    }
    EXPECT_EQ(prebuilt.textureWidth, sheet.textureWidth);
    EXPECT_EQ(prebuilt.textureHeight, sheet.textureHeight);
    EXPECT_EQ(prebuilt.widthSpace, sheet.widthSpace);
    EXPECT_EQ(prebuilt.spacingX, sheet.spacingX);
    EXPECT_EQ(prebuilt.spacingY, sheet.spacingY);
    EXPECT_EQ(prebuilt.fontHeight, sheet.fontHeight);
    EXPECT_EQ(prebuilt.maxDigitWidth, sheet.maxDigitWidth);
    EXPECT_GT(prebuilt.fontHeight, 30.0f) << "a 32-pixel face";
}

TEST_F(DemoFontTest, AWordLightsPixelsOnlyInItsRectangleInTheTextColour)
{
    Font normal;
    normal.Create(NORMAL, Font::CHARSET_EUROPE);
    TextDisplay& display = TextDisplay::Instance();
    // The display is given the address of a local font, so the font has to live through the
    // drawing and the measuring.
    display.AddFont("default", &normal);
    display.Reset();
    // Switched off so that layout units can be compared with pixel coordinates one to one.
    display.ratioCorrection = false;
    const GXColor colour{200, 100, 50, 255};
    display.fontStyle.textColor[0] = display.fontStyle.textColor[1] = Color(200, 100, 50);
    GXHostFillEfb(pixels::BLACK, 0xFFFFFF);
    const FRect rect(100.0f, 100.0f, 400.0f, 80.0f);
    display.Draw("Hello", rect);

    const float width = display.GetTextWidth("Hello");
    const float height = display.GetTextHeight("Hello");
    int solid = 0;
    int lit = 0;
    for (int y = 0; y < pixels::HEIGHT; ++y)
        for (int x = 0; x < pixels::WIDTH; ++x)
        {
            const GXColor c = pixels::Pixel(x, y);
            // With tolerance 0 even the faintest edge pixel counts as lit and has to pass the
            // checks below.
            if (pixels::Near(c, pixels::BLACK, 0))
                continue;
            ++lit;
            // The bound is the measured text size, not the 400 by 80 layout area. The extra 1
            // allows for a fractional edge: a width of 60.5 admits x up to 161.
            ASSERT_TRUE(x >= 100 && x < 100 + width + 1 && y >= 100 && y < 100 + height + 1)
                << x << ", " << y << " lies outside the word's rectangle";
            // A partly covered edge pixel mixes the text colour with black, so it can only be
            // darker: half cover of 200, 100, 50 gives about 100, 50, 25.
            ASSERT_TRUE(c.r <= colour.r + 1 && c.g <= colour.g + 1 && c.b <= colour.b + 1) << pixels::Describe(c);
            solid += pixels::Near(c, colour, 1) ? 1 : 0;
        }
    // The checks in the loop also pass on an empty picture, so these counts prove that something
    // was drawn.
    EXPECT_GT(lit, 200);
    EXPECT_GT(solid, 100) << "the glyphs' solid parts show the text colour";
}

TEST_F(DemoFontTest, TheDemoTablesHoldTheTextsInBothLanguages)
{
    TextManager& texts = TextManager::Instance();
    texts.Exit();
    ASSERT_TRUE(texts.AddTextFile("<CP>\\Text\\text_ENUK.csv"));
    EXPECT_STREQ(texts.GetText(60001, 0), "Level 1");
    EXPECT_STREQ(texts.GetText(90100, 0), "Paused");
    EXPECT_STREQ(texts.GetText(70060, 0), "Slot %d");
    // Empties the manager, so the lookups that follow are answered by the German table alone.
    texts.Exit();
    ASSERT_TRUE(texts.AddTextFile("<CP>\\Text\\text_DE.csv"));
    // Windows-1252: the umlauts and the sharp s are single bytes.
    EXPECT_STREQ(texts.GetText(70400, 0), "M\xF6" "chtest du zum Titelbild zur\xFC" "ckkehren?");
    EXPECT_STREQ(texts.GetText(70401, 0), "Nicht gespeicherte Spielst\xE4" "nde gehen verloren.");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \xDF escape.
    EXPECT_NE(std::string(texts.GetText(20996, 0)).find("schlie\xDF" "e"), std::string::npos);
    for (int id : {20996, 20997, 60001, 70060, 70400, 70401, 75000, 90100, 90101, 90102, 90110, 90111, 90112, 90120,
                   90121, 90122})
        EXPECT_TRUE(texts.HasText(id, 0)) << id;
    texts.Exit();
}

} // namespace
