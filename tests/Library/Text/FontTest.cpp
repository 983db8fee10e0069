// Fonts: finding glyphs in a sheet, packing them, character codes and
// lookups, the prebuilt description and the info text.
#include "Library/Graphics/Image.h"
#include "Library/Text/Font.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/FntWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A clear A8R8G8B8 sheet.
struct Sheet
{
    Image image;
    Sheet(int width, int height)
    {
        // The sheet starts with every byte at zero, alpha included, so the scan finds just the
        // pixels that Ink sets.
        image.Create(width, height, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
        std::memset(image.pixels, 0, image.pixelLength);
    }
    void Ink(int x, int y, unsigned char alpha = 255)
    {
        // Rows are reached through the stride, which may be wider than four bytes times the width.
        // There is no bounds check, so callers must stay inside the sheet.
        unsigned char* p = image.pixels + y * image.stride + x * 4;
        p[0] = alpha;
        // The colour depends on the position, so a pixel copied to the wrong place shows up in a
        // byte comparison: (84, 1) gives 589, stored as 77, and its right neighbour gives 84.
        p[1] = p[2] = p[3] = static_cast<unsigned char>(x * 7 + y);
    }
    // Covers columns x to x + width - 1 and rows y to y + height - 1: Box(2, 2, 3, 4) inks columns
    // 2-4 and rows 2-5.
    void Box(int x, int y, int width, int height)
    {
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                Ink(column, row);
    }
};

// Makes glyph records without any sheet. Glyph i lies at x = i * 10, so a test can tell from
// rect.x which glyph a lookup returned: 20 means index 2.
std::vector<Font::CharDefinition> Glyphs(int count, float width = 6.0f)
{
    std::vector<Font::CharDefinition> glyphs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        glyphs[static_cast<size_t>(i)].rect = FRect(static_cast<float>(i) * 10.0f, 0.0f, width, 9.0f);
    return glyphs;
}

TEST(FontScanTest, ThreeEmptyColumnsSeparateGlyphsTwoDoNot)
{
    for (const int gap : {1, 2, 3, 4})
    {
        Sheet sheet(30, 8);
        sheet.Box(2, 2, 3, 4);
        // The first box ends in column 4, so starting the second at 5 + gap leaves exactly `gap`
        // empty columns between them.
        sheet.Box(5 + gap, 2, 3, 4);
        Font font;
        std::vector<Font::CharDefinition> glyphs;
        font.FindCharacterPositions(glyphs, sheet.image);
        ASSERT_EQ(glyphs.size(), gap >= 3 ? 2u : 1u) << gap;
        if (gap < 3)
        {
            // A merged glyph runs from column 2 to the end of the second box: 3 inked columns, the
            // gap and 3 more. With a gap of 2 that is columns 2-9, width 8.
            EXPECT_EQ(glyphs[0].rect.width, 6.0f + gap) << "the neighbour is inside";
        }
    }
}

TEST(FontScanTest, RectsAreOneRowTallerThanTheInkAndShareTheTopRow)
{
    Sheet sheet(40, 20);
    sheet.Box(1, 5, 4, 6);  // rows 5-10
    sheet.Box(10, 8, 4, 3); // rows 8-10
    // The second glyph's topmost ink in its rightmost column.
    sheet.Box(20, 9, 3, 2);
    // This pixel touches the box in columns 20-22, so it widens the glyph to 4. It is also the
    // highest ink on the sheet and thereby moves the top of the other two glyphs up to row 3.
    sheet.Ink(23, 3);
    Font font;
    std::vector<Font::CharDefinition> glyphs;
    font.FindCharacterPositions(glyphs, sheet.image);
    ASSERT_EQ(glyphs.size(), 3u);
    for (const Font::CharDefinition& glyph : glyphs)
    {
        EXPECT_EQ(glyph.rect.y, 3.0f);
        // The offset repeats the shared top row, even for the second glyph, whose own ink starts
        // at row 8.
        EXPECT_EQ(glyph.yOffset, 3);
    }
    EXPECT_EQ(glyphs[0].rect.x, 1.0f);
    EXPECT_EQ(glyphs[0].rect.width, 4.0f);
    // The ink of this glyph starts at row 5, but its rect is measured from the shared top: rows
    // 3-10 are 8 rows, and the extra one makes 9.
    EXPECT_EQ(glyphs[0].rect.height, 9.0f) << "rows 3-10 and one more";
    EXPECT_EQ(glyphs[2].rect.x, 20.0f);
    EXPECT_EQ(glyphs[2].rect.width, 4.0f);
    EXPECT_EQ(glyphs[2].rect.height, 9.0f);
    EXPECT_EQ(font.fontHeight, 9.0f);
}

// Each glyph is 10 wide and 6 tall (5 inked rows and one more). With one pixel of spacing the
// packing steps by 11 across and 7 down.
TEST(FontScanTest, SevenGlyphsPackInRowsAndThePageDoublesItsHeight)
{
    Sheet sheet(7 * 14, 8);
    for (int i = 0; i < 7; ++i)
        sheet.Box(i * 14, 1, 10, 5);
    Font font;
    std::vector<Font::CharDefinition> glyphs;
    font.FindCharacterPositions(glyphs, sheet.image);
    ASSERT_EQ(glyphs.size(), 7u);
    Image page;
    font.BuildTexturePage(glyphs, sheet.image, page);
    // Half the mean advance: (10 + 1) / 2 = 5.5.
    EXPECT_FLOAT_EQ(font.widthSpace, 5.5f);
    EXPECT_EQ(font.textureWidth, 32);
    // A third row at y = 14 needs 14 + 6 = 20 rows, more than 16. After doubling, the fourth row
    // fits too, since 21 + 6 = 27.
    EXPECT_EQ(font.textureHeight, 32) << "32 x 16 doubled when the third row opened";
    EXPECT_EQ(page.width, 32);
    EXPECT_EQ(page.height, 32);
    // Two glyphs fit in a row. A third at x = 22 would end at 32, but its spacing column needs 33,
    // so it moves to the next row.
    const float expected[7][2] = {{0, 0}, {11, 0}, {0, 7}, {11, 7}, {0, 14}, {11, 14}, {0, 21}};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(glyphs[i].rect.x, expected[i][0]) << i;
        EXPECT_EQ(glyphs[i].rect.y, expected[i][1]) << i;
    }
    // The seventh glyph's ink landed on the page, row for row.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column)
        {
            // Glyph 6 starts at column 6 * 14 = 84, row 1 of the sheet and was placed at (0, 21).
            // The sixth row compared is the empty one below the ink, which belongs to the rect.
            const unsigned char* source = sheet.image.pixels + (1 + row) * sheet.image.stride + (84 + column) * 4;
            const unsigned char* target = page.pixels + (21 + row) * page.stride + column * 4;
            ASSERT_EQ(std::memcmp(source, target, 4), 0) << row << ", " << column;
        }
}

TEST(FontScanTest, GlyphsLargerThanThePageGrowIt)
{
    // One glyph taller than the square's page, one wider: both stay on it.
    Sheet tall(8, 200);
    // The ink fills the sheet from top to bottom, so the sheet has no empty row left for the
    // additional row of the rect.
    tall.Box(0, 0, 3, 200);
    Sheet wide(300, 4);
    wide.Box(0, 0, 300, 3);
    for (Sheet* sheet : {&tall, &wide})
    {
        Font font;
        std::vector<Font::CharDefinition> glyphs;
        font.FindCharacterPositions(glyphs, sheet->image);
        ASSERT_EQ(glyphs.size(), 1u);
        Image page;
        font.BuildTexturePage(glyphs, sheet->image, page);
        // The width must leave room for the spacing column, the height for the rect alone. Both
        // are lower bounds, so the test leaves open how far the page is rounded up.
        EXPECT_GE(font.textureWidth, glyphs[0].rect.x + glyphs[0].rect.width + 1.0f);
        EXPECT_GE(font.textureHeight, glyphs[0].rect.y + glyphs[0].rect.height);
        EXPECT_EQ(page.height, font.textureHeight);
    }
}

TEST(FontScanTest, AnEmptySheetLeavesAUsableEmptyFont)
{
    Sheet sheet(16, 16);
    Font font;
    std::vector<Font::CharDefinition> glyphs;
    font.FindCharacterPositions(glyphs, sheet.image);
    EXPECT_TRUE(glyphs.empty());
    Image page;
    // Packing no glyphs must neither divide by their count nor create a page image, so the pixels
    // stay null.
    font.BuildTexturePage(glyphs, sheet.image, page);
    EXPECT_EQ(font.widthSpace, 5.0f) << "no mean advance to halve";
    EXPECT_EQ(page.pixels, nullptr);
    EXPECT_EQ(font.FindCharDefinition('A'), nullptr);
    // The width of a space comes from widthSpace, so it is available even with an empty character
    // table.
    EXPECT_EQ(font.GetCharWidth(' ', false), 5.0f);
}

TEST(FontGlyphTest, TheEuropeanSetCodes109CharactersFirstGlyphWins)
{
    ASSERT_EQ(std::strlen(Font::CHARSET_EUROPE), 111u);
    Font font;
    font.characterSet = Font::CHARSET_EUROPE;
    std::vector<Font::CharDefinition> glyphs = Glyphs(111);
    // Codes have to be assigned before the table is filled, because the table is keyed by them.
    font.CreateCharacterCodes(glyphs, 111);
    font.FillCharacterTable(glyphs, 111);
    // Two of the 111 positions repeat an earlier character. A repeated code adds no entry and must
    // not replace the glyph stored first.
    EXPECT_EQ(font.characterTable.GetSize(), 109u);
    // strchr returns the first occurrence, and its distance from the start of the set is the index
    // of the glyph that has to win.
    const int firstU = static_cast<int>(std::strchr(Font::CHARSET_EUROPE, '\xFC') - Font::CHARSET_EUROPE);
    const int firstQuestion = static_cast<int>(std::strchr(Font::CHARSET_EUROPE, '?') - Font::CHARSET_EUROPE);
    // Lookups take the code as 252, not as the negative number that a signed char holding the same
    // byte would give.
    EXPECT_EQ(font.FindCharDefinition(0xFC)->rect.x, firstU * 10.0f);
    EXPECT_EQ(font.FindCharDefinition('?')->rect.x, firstQuestion * 10.0f);
}

TEST(FontGlyphTest, OnlyThePairsOfSetAndGlyphsThatExistGetCodes)
{
    Font longer;
    longer.characterSet = "ABCDE";
    std::vector<Font::CharDefinition> three = Glyphs(3);
    longer.CreateCharacterCodes(three, 3);
    longer.FillCharacterTable(three, 3);
    // "D" and "E" have no glyph and are left out of the table, so looking them up cannot lead past
    // the glyph array.
    EXPECT_EQ(longer.characterTable.GetSize(), 3u);
    EXPECT_EQ(three[2].characterCode, 'C');

    Font shorter;
    shorter.characterSet = "AB";
    std::vector<Font::CharDefinition> four = Glyphs(4);
    shorter.CreateCharacterCodes(four, 4);
    shorter.FillCharacterTable(four, 4);
    EXPECT_EQ(four[3].characterCode, 0);
    // Glyphs 2 and 3 both keep code 0 and share one entry, so four glyphs give three entries.
    EXPECT_EQ(shorter.characterTable.GetSize(), 3u) << "A, B and the uncoded glyphs under 0";
    EXPECT_EQ(shorter.FindCharDefinition(0), nullptr) << "0 is never looked up";
}

TEST(FontGlyphTest, DigitsOfAFixedWidthFontAdvanceByTheWidestDigit)
{
    Font font;
    font.characterSet = "0123456789";
    std::vector<Font::CharDefinition> glyphs = Glyphs(10);
    // The digits differ in width: "1" is 3 wide, "8" is 9 and the others keep 6. The fixed advance
    // must therefore be 9.
    glyphs[1].rect.width = 3.0f;
    glyphs[8].rect.width = 9.0f;
    font.CreateCharacterCodes(glyphs, 10);
    font.FillCharacterTable(glyphs, 10);
    font.proportionalNumbers = false;
    font.ComputeMaxDigitWidth();
    EXPECT_EQ(font.maxDigitWidth, 9.0f);
    for (int digit = '0'; digit <= '9'; ++digit)
        EXPECT_EQ(font.GetCharWidth(digit, false), 9.0f) << static_cast<char>(digit);
    // With true as the second argument the glyph's own width is returned, even while digits are
    // set to a fixed advance.
    EXPECT_EQ(font.GetCharWidth('1', true), 3.0f);
    float advance = 0, width = 0;
    FRect uv, screen;
    // The two results part here: the pen moves by the common 9, while the drawn glyph stays 3 wide
    // and is not stretched.
    ASSERT_TRUE(font.GetCharData('1', advance, width, uv, screen));
    EXPECT_EQ(advance, 9.0f);
    EXPECT_EQ(width, 3.0f);
    font.proportionalNumbers = true;
    EXPECT_EQ(font.GetCharWidth('1', false), 3.0f);
}

TEST(FontGlyphTest, LookupsMapCaseAndFallBack)
{
    Font font;
    font.characterSet = "AX?";
    std::vector<Font::CharDefinition> glyphs = Glyphs(3);
    font.CreateCharacterCodes(glyphs, 3);
    font.FillCharacterTable(glyphs, 3);
    // The texture coordinates are fractions of the page, so its size must be known before
    // GetCharData can give meaningful ones.
    font.SetTextureSize(64, 32);
    EXPECT_EQ(font.FindCharDefinition('a'), font.FindCharDefinition('?')) << "no case mapping asked";
    font.onlyUpperCase = true;
    EXPECT_EQ(font.FindCharDefinition('a'), font.FindCharDefinition('A'));
    // Glyph 2 is the "?" of the set. The fallbacks are tried in a fixed order, and removing them
    // one by one from the table makes the next one visible.
    EXPECT_EQ(font.FindCharDefinition('Z')->rect.x, 20.0f) << "missing: \"?\"";
    font.characterTable.Remove('?');
    EXPECT_EQ(font.FindCharDefinition('Z')->rect.x, 10.0f) << "then \"X\"";
    font.characterTable.Remove('X');
    // "A" is still in the table, but it is no fallback, so the lookup ends with null and callers
    // have to expect that.
    EXPECT_EQ(font.FindCharDefinition('Z'), nullptr);
    // The outputs start at 1 so that the zeros checked below prove that a failed call clears them
    // instead of leaving old values.
    float advance = 1, width = 1;
    FRect uv(1, 1, 1, 1), screen(1, 1, 1, 1);
    EXPECT_FALSE(font.GetCharData('Z', advance, width, uv, screen));
    EXPECT_EQ(advance, 0.0f);
    EXPECT_EQ(uv.width, 0.0f);
    for (int code : {0, 10, 31})
        EXPECT_EQ(font.FindCharDefinition(code), nullptr) << code;
    EXPECT_EQ(font.GetCharWidth(' ', false), font.widthSpace);
    ASSERT_TRUE(font.GetCharData('A', advance, width, uv, screen));
    EXPECT_FLOAT_EQ(uv.width, 6.0f / 64.0f);
    EXPECT_FLOAT_EQ(uv.height, 9.0f / 32.0f);
    EXPECT_EQ(screen.width, 6.0f);
}

// A consistent description that the tests below change in one place each. A glyph is listed as
// vertical offset, x, y, width and height. The three lie side by side with one free column between
// them and end at column 17 of a 32 x 16 page.
FntDesc ValidDesc()
{
    FntDesc desc;
    desc.charset = "AB1";
    desc.glyphs = {{3, 0, 0, 6, 9}, {3, 7, 0, 5, 9}, {3, 13, 0, 4, 9}};
    desc.textureWidth = 32;
    desc.textureHeight = 16;
    desc.widthSpace = 3.5f;
    desc.spacingX = 1.0f;
    desc.spacingY = 4.0f;
    desc.proportionalNumbers = false;
    desc.onlyUpperCase = true;
    desc.fontHeight = 9.0f;
    desc.maxDigitWidth = 4.0f;
    return desc;
}

TEST(FontDescriptionTest, ThePrebuiltDescriptionRoundTrips)
{
    const std::vector<uint8_t> bytes = BuildFnt(ValidDesc());
    Font font;
    std::vector<Font::CharDefinition> records;
    int count = 0;
    ASSERT_TRUE(font.ReadFontData(records, count, bytes.data(), static_cast<unsigned>(bytes.size()), "a.fnt"));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(records[1].rect.x, 7.0f);
    EXPECT_EQ(records[1].rect.width, 5.0f);
    EXPECT_EQ(records[1].yOffset, 3);
    EXPECT_STREQ(font.characterSet.c_str(), "AB1");
    EXPECT_EQ(font.textureWidth, 32);
    EXPECT_EQ(font.textureHeight, 16);
    // The reciprocal is not set in the description built here; reading derives it from the page
    // height.
    EXPECT_FLOAT_EQ(font.oneByTexHeight, 1.0f / 16.0f);
    EXPECT_EQ(font.widthSpace, 3.5f);
    EXPECT_EQ(font.spacingX, 1.0f);
    EXPECT_EQ(font.spacingY, 4.0f);
    EXPECT_FALSE(font.proportionalNumbers);
    EXPECT_FALSE(font.onlyLowerCase);
    EXPECT_TRUE(font.onlyUpperCase);
    EXPECT_EQ(font.fontHeight, 9.0f);
    EXPECT_EQ(font.maxDigitWidth, 4.0f);
    // Reading fills just the records. Codes and table are still built by the same two calls as for
    // a scanned font.
    font.CreateCharacterCodes(records, count);
    font.FillCharacterTable(records, count);
    // The upper case flag read from the description turns "b" into "B", the second glyph, at x =
    // 7.
    EXPECT_EQ(font.FindCharDefinition('b')->rect.x, 7.0f);
}

TEST(FontDescriptionTest, AGlyphReachingThePageEdgeIsTaken)
{
    FntDesc desc = ValidDesc();
    desc.glyphs[2] = FntGlyph{3, 26, 7, 6, 9}; // ends at (32, 16), the page's corner
    const std::vector<uint8_t> bytes = BuildFnt(desc);
    Font font;
    std::vector<Font::CharDefinition> records;
    int count = 0;
    // The limits include the page size itself: 26 + 6 = 32 and 7 + 9 = 16 pass, whereas a bottom
    // edge of 17 is refused in the damage test.
    EXPECT_TRUE(font.ReadFontData(records, count, bytes.data(), static_cast<unsigned>(bytes.size()), "a.fnt"));
    EXPECT_EQ(count, 3);
}

// Flipped bytes in the version: reported with the file, not fatal (the font
// can still be read from its glyph sheet).
TEST(FontDescriptionTest, AWrongVersionIsReportedWithTheFile)
{
    FntDesc desc = ValidDesc();
    desc.version = 0;
    const std::vector<uint8_t> bytes = BuildFnt(desc);
    // Both captures must exist before the read, so that the report is collected and its level can
    // be told from a fatal one.
    ScopedFatalCapture fatal;
    ScopedReportCapture reports;
    Font font;
    std::vector<Font::CharDefinition> records;
    int count = 0;
    EXPECT_FALSE(font.ReadFontData(records, count, bytes.data(), static_cast<unsigned>(bytes.size()), "a.fnt"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Font file a.fnt: Font has wrong version (0)"));
    EXPECT_FALSE(fatal.Contains("wrong version"));
    EXPECT_EQ(count, 0);
}

TEST(FontDescriptionTest, ADamagedDescriptionIsReportedAndLeavesAnEmptyFont)
{
    struct Case
    {
        const char* what;
        FntDesc desc;
        size_t cut = 0; // bytes removed from the end
    };
    std::vector<Case> cases;
    {
        Case c{"charset without its zero", ValidDesc()};
        c.desc.terminateCharset = false;
        // The length covers just the three letters of "AB1", so the last byte of the stored set is
        // not a zero and it cannot be used as a C string.
        c.desc.charsetLengthOverride = 3;
        cases.push_back(c);
    }
    {
        Case c{"charset longer than the file", ValidDesc()};
        c.desc.charsetLengthOverride = 100000;
        cases.push_back(c);
    }
    {
        Case c{"negative charset length", ValidDesc()};
        // The smallest 32-bit integer stays negative even when negated, and read as unsigned it
        // would be a huge length. It has to be refused by its sign.
        c.desc.charsetLengthOverride = INT32_MIN;
        cases.push_back(c);
    }
    {
        Case c{"records past the end", ValidDesc()};
        c.desc.glyphCountOverride = 400;
        cases.push_back(c);
    }
    {
        Case c{"huge record count", ValidDesc()};
        // Times a record size of several bytes this count overflows 32 bits, so a product computed
        // that way could look small enough. The case with 400 records stays below that and is
        // simply too long.
        c.desc.glyphCountOverride = 0x7FFFFFFF;
        cases.push_back(c);
    }
    {
        // The metrics stand at the end of the data, so removing 3 bytes leaves the last value
        // incomplete after everything before it was readable.
        Case c{"metrics cut", ValidDesc(), 3};
        cases.push_back(c);
    }
    {
        Case c{"page width 0", ValidDesc()};
        // A page width of 0 has no reciprocal, so texture coordinates could not be computed from
        // it.
        c.desc.textureWidth = 0;
        cases.push_back(c);
    }
    {
        Case c{"negative page height", ValidDesc()};
        c.desc.textureHeight = -16;
        cases.push_back(c);
    }
    // Against the 32 x 16 page these are a right edge at 36, a bottom edge at 17, a negative x, a
    // negative width and a NaN. Comparisons such as "greater than" are false for NaN, so a check
    // written to find bad values that way would let it pass.
    for (const FntGlyph glyph : {FntGlyph{3, 30, 0, 6, 9}, FntGlyph{3, 0, 8, 6, 9}, FntGlyph{3, -1, 0, 6, 9},
                                 FntGlyph{3, 0, 0, -2, 9}, FntGlyph{3, 0, 0, NAN, 9}})
    {
        Case c{"glyph off its page", ValidDesc()};
        c.desc.glyphs[1] = glyph;
        cases.push_back(c);
    }
    {
        Case c{"only the version", ValidDesc()};
        // Everything but the first 4 bytes, the version, is removed.
        c.cut = BuildFnt(ValidDesc()).size() - 4;
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = BuildFnt(c.desc);
        bytes.resize(bytes.size() - c.cut);
        ScopedReportCapture reports;
        Font font;
        std::vector<Font::CharDefinition> records;
        int count = 0;
        EXPECT_FALSE(font.ReadFontData(records, count, bytes.data(), static_cast<unsigned>(bytes.size()), "bad.fnt"))
            << c.what;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "bad.fnt")) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_TRUE(records.empty()) << c.what;
        // Nothing may remain from the parts read before the damage was found, such as the page
        // size or the character set. Otherwise the font would look loaded although it has no
        // glyphs.
        EXPECT_EQ(font.textureWidth, 0) << c.what;
        EXPECT_TRUE(font.characterSet.IsEmpty()) << c.what;
    }
}

TEST(FontDescriptionTest, TheInfoTextSetsKeysAndKerning)
{
    ScopedReportCapture reports;
    Font font;
    font.characterSet = "abc";
    // The text holds a kerning line without a pair and a second line for AV whose key starts with
    // a capital letter.
    font.ReadFontInfoText("charset XYZ\nspacingX 2\nproportionalNumbers false\nkerning AV -1.5\nkerning\n"
                          "kerning To -0.5\nKerning AV -2\n");
    // The charset line replaces the set assigned before the call.
    EXPECT_STREQ(font.characterSet.c_str(), "XYZ");
    EXPECT_EQ(font.spacingX, 2.0f);
    EXPECT_EQ(font.spacingY, 2.0f) << "a missing key keeps the default";
    EXPECT_FALSE(font.proportionalNumbers);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Illegal Kerning Information: <kerning>"));
    // Four kerning lines leave two entries, AV and To: the incomplete line adds none, and the
    // repeated AV does not add a third.
    ASSERT_EQ(font.kerningInfo.size(), 2u);
}

} // namespace
