// The text display on the recording pipe: glyph quads, markup, layout,
// pages and the typewriter.
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Text/TextDisplay.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using enum TextTokenType;

// Feeds marked-up text to the shared TextDisplay and checks either the tokens that parsing and
// layout produce or the triangle lists that drawing leaves in the GX recording. SetUp registers
// two fonts of different size and empties the recording; a test then draws and takes its lists
// with Lists(), or stops earlier with Tokens() or Layout(). The display is a singleton, so
// TearDown has to put back the settings that tests change. Expected positions are built from these
// three sizes, which makes a wrong advance or line height show up as a plain number.
constexpr float W = 8.0f;  // glyph width of the test font
constexpr float H = 12.0f; // glyph height
constexpr float S = 4.0f;  // advance of the space

// Red goes in the top byte and alpha in the lowest, as in the recorded vertex colours: (255, 127,
// 0, 255) becomes 0xFF7F00FF.
uint32_t Rgba(int r, int g, int b, int a) { return (r << 24) | (g << 16) | (b << 8) | a; }

class TextDisplayTest : public GraphicsFixture
{
protected:
    // Exit comes first to drop fonts registered earlier, and "default" has to be added before
    // Reset, which makes that font current.
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        Render2d::Instance().Init();
        display.Exit();
        display.AddFont("default", font.get());
        display.AddFont("other", other.get());
        display.Reset();
        // The expected positions are worked out with this correction off; TearDown turns it on
        // again.
        display.ratioCorrection = false;
        // Throws away what setting up may have recorded, so the first Lists() of a test sees just
        // that test's drawing.
        GXHostTakePrimitives();
    }
    // The display holds plain pointers to fonts that the fixture owns, so Exit has to drop them
    // before the fixture is destroyed. The settings are written back by hand because the same
    // display serves the next test.
    void TearDown() override
    {
        display.Exit();
        display.fontStyle = FontStyle();
        display.clipping = false;
        display.ratioCorrection = true;
        display.verticalBlockAlignment = TextDisplay::TOP;
        display.displayRect = FRect(0.0f, 0.0f, 1024.0f, 600.0f);
        display.Reset();
        Render2d::Instance().Exit();
        GraphicsFixture::TearDown();
    }

    // The glyph lists drawn since the last call.
    static std::vector<GXPrimitiveRecord> Lists()
    {
        // Taking the primitives empties the recording, so a second call without drawing in between
        // returns nothing. The lists keep the order in which they were drawn.
        std::vector<GXPrimitiveRecord> lists;
        for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
            if (primitive.immediate && primitive.type == GX_TRIANGLES)
                lists.push_back(primitive);
        return lists;
    }
    // Top left corner of glyph quad i of a list.
    static float X(const GXPrimitiveRecord& list, size_t glyph) { return list.vertices[glyph * 6].position[0]; }
    // A glyph takes six vertices, two triangles: vertex 0 is the top left corner, 1 the top right,
    // 2 the bottom left and 5 the bottom right. Glyph 2 of a list therefore starts at vertex 12.
    static float Y(const GXPrimitiveRecord& list, size_t glyph) { return list.vertices[glyph * 6].position[1]; }
    // Bottom right corner.
    static float Right(const GXPrimitiveRecord& list, size_t glyph) { return list.vertices[glyph * 6 + 5].position[0]; }
    static float Bottom(const GXPrimitiveRecord& list, size_t glyph) { return list.vertices[glyph * 6 + 5].position[1]; }

    std::vector<TextToken> Tokens(const char* text)
    {
        std::vector<TextToken> tokens;
        display.ParseText(tokens, text);
        return tokens;
    }
    // DoLayout works on the tokens in place: it fills in their line and screen area and may change
    // the type of a blank. Nothing is drawn.
    std::vector<TextToken> Layout(const char* text, const FRect& rect)
    {
        std::vector<TextToken> tokens = Tokens(text);
        display.DoLayout(tokens, rect);
        return tokens;
    }

    TextDisplay& display = TextDisplay::Instance();
    // Made anew for each test, so a test may change the spacing or digit width of a font without
    // affecting the next.
    std::unique_ptr<Font> font = MakeTestFont(W, H, S);
    std::unique_ptr<Font> other = MakeTestFont(4.0f, 20.0f, 2.0f);
};

TEST_F(TextDisplayTest, ResetMakesTheDefaultFontCurrentInDarkGrey)
{
    // Font, colour, scale and style stack are all moved away from their defaults first, so that
    // each check below can fail if Reset skips one.
    display.SetFont("other");
    display.fontStyle.textColor[0] = Color(1.0f, 0.0f, 0.0f, 1.0f);
    display.fontStyle.scaleX = 3.0f;
    display.PushStyle();
    display.Reset();
    EXPECT_EQ(display.fontStyle.font, font.get());
    EXPECT_FLOAT_EQ(display.fontStyle.textColor[0].red, 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(display.fontStyle.textColor[1].green, 40.0f / 255.0f);
    EXPECT_EQ(display.fontStyle.textColor[0].alpha, 1.0f);
    EXPECT_EQ(display.fontStyle.scaleX, 1.0f);
    EXPECT_EQ(display.GetStyleDepth(), 0);
    display.SetFont("unknown");
    EXPECT_EQ(display.fontStyle.font, font.get()) << "an unknown name keeps the font";
    // Measuring must cope with a style that has no font, the state that Exit also leaves behind.
    display.fontStyle.font = nullptr;
    EXPECT_EQ(display.GetTextWidth("AB"), 0.0f) << "no font, no width";
    EXPECT_EQ(display.GetTextHeight("AB"), 0.0f);
}

TEST_F(TextDisplayTest, FontsStayTheirOwnersUnderEveryNameAndAfterExit)
{
    display.AddFont("alias", font.get());
    // The one font now stands under "default", "alias" and "other", while the font first
    // registered as "other" has no name left. Exit has to handle both without freeing either.
    display.AddFont("other", font.get());
    EXPECT_EQ(display.GetFont("alias"), font.get());
    EXPECT_EQ(display.GetFont("other"), font.get()) << "a name registered again refers to the new font";
    display.Exit();
    EXPECT_EQ(display.GetFont("default"), nullptr);
    EXPECT_EQ(display.GetFont("alias"), nullptr);
    EXPECT_EQ(display.fontStyle.font, nullptr);
    // Neither the replaced font nor the one of three names was freed (the
    // sanitizer would report reading them, or freeing them again at the end).
    EXPECT_EQ(font->fontHeight, H);
    EXPECT_EQ(other->fontHeight, 20.0f);
}

TEST_F(TextDisplayTest, AWordIsOneTriangleListOfCentredGlyphQuads)
{
    font->spacingX = 1.0f;
    font->proportionalNumbers = false;
    font->maxDigitWidth = 12.0f;
    display.fontStyle.textColor[0] = Color(1.0f, 0.5f, 0.0f, 1.0f);
    display.fontStyle.textColor[1] = Color(0.0f, 0.0f, 1.0f, 0.5f);
    display.fontStyle.scaleX = 2.0f;
    // DrawSimple puts the whole string into one list, blank included, where Draw makes a list for
    // each word. The last argument does not show in the expected positions.
    display.DrawSimple(100.0f, 50.0f, "A 1B", Vector2(9.0f, 9.0f));
    const std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].vertices.size(), 18u) << "three glyphs, the blank draws nothing";
    // Pen: A at 100; blank (4 + 1) x 2; digit centred in its 12: (12 - 8) / 2.
    EXPECT_FLOAT_EQ(X(lists[0], 0), 100.0f);
    EXPECT_FLOAT_EQ(Right(lists[0], 0), 116.0f);
    // "A" moves the pen by (8 + 1) x 2 = 18, the blank by 10 and the digit by (12 + 1) x 2 = 26,
    // so the digit's quad starts at 130 and "B" at 154.
    EXPECT_FLOAT_EQ(X(lists[0], 1), 100.0f + 18.0f + 10.0f + 2.0f);
    EXPECT_FLOAT_EQ(X(lists[0], 2), 100.0f + 18.0f + 10.0f + 26.0f);
    EXPECT_FLOAT_EQ(Y(lists[0], 0), 50.0f);
    // The height stays 12, since only the horizontal scale was set.
    EXPECT_FLOAT_EQ(Bottom(lists[0], 0), 62.0f);
    // The two top corners take colour 0 and the bottom ones colour 1. Channels are cut down to
    // whole bytes, not rounded: 0.5 x 255 = 127.5 becomes 127.
    EXPECT_EQ(lists[0].vertices[0].color[0], Rgba(255, 127, 0, 255));
    EXPECT_EQ(lists[0].vertices[1].color[0], Rgba(255, 127, 0, 255));
    EXPECT_EQ(lists[0].vertices[5].color[0], Rgba(0, 0, 255, 127));
    // The width includes the spacing after the last glyph and the full digit slot of 12: 36 x 2 =
    // 72.
    EXPECT_FLOAT_EQ(display.GetTextWidth("A 1B"), (8 + 1 + 4 + 1 + 12 + 1 + 8 + 1) * 2.0f);
}

TEST_F(TextDisplayTest, ItalicShearsTheTopAndClippingCutsTheTexture)
{
    display.Draw("<i>A</i>B", FRect(0, 0, 100, 100));
    const std::vector<GXPrimitiveRecord> tagged = Lists();
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_FLOAT_EQ(X(tagged[0], 0), 0.15f * H) << "the tag shears its word";
    // The shear of 0.15 x 12 = 1.8 is not added to the advance, so "B" starts at 8 as it would
    // after an upright "A".
    EXPECT_FLOAT_EQ(X(tagged[1], 0), W) << "and only its word";

    display.fontStyle.isItalic = true;
    display.DrawSimple(10.0f, 10.0f, "A", Vector2());
    std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(X(lists[0], 0), 10.0f + 0.15f * H);
    EXPECT_FLOAT_EQ(lists[0].vertices[2].position[0], 10.0f) << "bottom left stays";
    display.fontStyle.isItalic = false;

    display.clipping = true;
    // The glyph covers 10 to 18 across and 10 to 22 down. The area starts at x 12 and ends at y
    // 16, which cuts 2 of 8 columns on the left and 6 of 12 rows at the bottom.
    display.clipArea = FRect(12.0f, 0.0f, 100.0f, 16.0f);
    display.DrawSimple(10.0f, 10.0f, "A", Vector2());
    lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    const GXVertexRecord& topLeft = lists[0].vertices[0];
    const GXVertexRecord& bottomRight = lists[0].vertices[5];
    EXPECT_FLOAT_EQ(topLeft.position[0], 12.0f);
    EXPECT_FLOAT_EQ(bottomRight.position[1], 16.0f);
    const Font::CharDefinition* glyph = font->FindCharDefinition('A');
    // The test font's page is 1024 wide, so one glyph spans 8 / 1024 of it. The left edge moves in
    // by a quarter of that, in step with the cut, so the glyph is trimmed and not squeezed.
    const float u0 = glyph->rect.x / 1024.0f, du = W / 1024.0f;
    EXPECT_NEAR(topLeft.texCoord[0][0], u0 + du * 2.0f / 8.0f, 1e-6f);
    EXPECT_NEAR(lists[0].vertices[1].texCoord[0][0], u0 + du, 1e-6f) << "top right";
    EXPECT_NEAR(lists[0].vertices[1].texCoord[0][1], 0.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.texCoord[0][0], u0 + du, 1e-6f);
    // The page is 16 high: the full glyph reaches down to 12 / 16 = 0.75, and half of it remains,
    // 0.375.
    EXPECT_NEAR(bottomRight.texCoord[0][1], (H / 16.0f) * 6.0f / 12.0f, 1e-6f);
}

TEST_F(TextDisplayTest, ColourAndGradientTagsColourTheirWordsOnly)
{
    display.fontStyle.textColor[0] = display.fontStyle.textColor[1] = Color(0.0f, 1.0f, 0.0f, 1.0f);
    display.Draw("<color 255 0 0>red</color> green <gradient 255 255 255 0 0 0>grad</gradient>", FRect(0, 0, 600, 100));
    const std::vector<GXPrimitiveRecord> lists = Lists();
    // One list a word; the blanks beside the tags draw nothing.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].vertices[0].color[0], Rgba(255, 0, 0, 255));
    EXPECT_EQ(lists[0].vertices[5].color[0], Rgba(255, 0, 0, 255));
    EXPECT_EQ(lists[1].vertices[0].color[0], Rgba(0, 255, 0, 255));
    EXPECT_EQ(lists[2].vertices[0].color[0], Rgba(255, 255, 255, 255));
    EXPECT_EQ(lists[2].vertices[5].color[0], Rgba(0, 0, 0, 255));
    EXPECT_EQ(display.fontStyle.textColor[0].green, 1.0f) << "the style after the text";
}

TEST_F(TextDisplayTest, ColoursBeyondAByteOrNotANumberAreClamped)
{
    // The inner colour without alpha keeps the outer one's (1e30 / 255 of full).
    display.Draw("<color 1e12 -1e12 nan 1e30>a <color 7 8 9>b</color></color> "
                 "<gradient inf -inf 300 -5 0 nan 2e9>c</gradient>",
                 FRect(0, 0, 600, 100));
    const std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 3u);
    // Values above 255 end at 255, while negative ones and nan end at 0.
    EXPECT_EQ(lists[0].vertices[0].color[0], Rgba(255, 0, 0, 255));
    EXPECT_EQ(lists[1].vertices[0].color[0], Rgba(7, 8, 9, 255));
    // Seven numbers: the fourth, -5, is the top colour's alpha and becomes 0, and the bottom
    // colour has none and is opaque.
    EXPECT_EQ(lists[2].vertices[0].color[0], Rgba(255, 0, 255, 0));
    EXPECT_EQ(lists[2].vertices[5].color[0], Rgba(0, 0, 255, 255));
}

TEST_F(TextDisplayTest, ScaleDoublesGlyphsAdvanceAndLineHeightRscaleMultiplies)
{
    const std::vector<TextToken> tokens = Layout("<scale 2>AB <rscale 0.5>C</rscale></scale><br>D", FRect(0, 0, 600, 200));
    // Commands and blanks stay in the token list, so the words are picked out by type. These
    // pointers lead into tokens, which must not change while they are in use.
    std::vector<const TextToken*> words;
    for (const TextToken& token : tokens)
        if (token.type == TEXT)
            words.push_back(&token);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0]->screenArea.width, 2.0f * 2 * W);
    EXPECT_EQ(words[0]->screenArea.height, 2.0f * H);
    EXPECT_EQ(words[1]->screenArea.width, W) << "0.5 of 2";
    // "AB" takes 2 x 16 = 32 and the blank at scale 2 another 8, so "C" starts at 40.
    EXPECT_EQ(words[1]->screenArea.x, 2.0f * 2 * W + 2.0f * S);
    EXPECT_EQ(words[2]->screenArea.y, 2.0f * H) << "the first line is as tall as its scaled word";
    display.Draw("<scale 2>AB</scale>", FRect(0, 0, 600, 200));
    const std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(Right(lists[0], 0) - X(lists[0], 0), 2.0f * W);
    EXPECT_FLOAT_EQ(Bottom(lists[0], 0) - Y(lists[0], 0), 2.0f * H);
    EXPECT_FLOAT_EQ(X(lists[0], 1), 2.0f * W);
}

TEST_F(TextDisplayTest, EntitiesBlanksAndTagsBecomeTokens)
{
    // Each text with the tokens it must give, in order. A single blank before "!" or after the
    // byte 0xAB stays inside its word, so a line cannot break there. An escape of the form &x
    // takes up to five digits, fewer at the end of the text, and becomes a word of its own. A tag
    // that is never closed turns into text without its "<", and a lone "&" stays as it is.
    struct Case
    {
        const char* text;
        std::vector<std::pair<TextTokenType, std::string>> tokens;
    } cases[] = {
        {"&lt;b&gt;", {{TEXT, "<b>"}}},
        {"Hello !", {{TEXT, "Hello !"}}},
        {"a  b", {{TEXT, "a"}, {SPACE, " "}, {SPACE, " "}, {TEXT, "b"}}},
        {"\xAB a", {{TEXT, "\xAB a"}}},
        {"ab&x12345cd", {{TEXT, "ab"}, {TEXT, "&x12345"}, {TEXT, "cd"}}},
        {"ab&x12", {{TEXT, "ab"}, {TEXT, "&x12"}}},
        {"a&x", {{TEXT, "a"}, {TEXT, "&x"}}},
        {"a<color 1 2 3>b", {{TEXT, "a"}, {COMMAND, "color 1 2 3"}, {TEXT, "b"}}},
        {"a<open tag", {{TEXT, "a"}, {TEXT, "open tag"}}},
        {"a & b", {{TEXT, "a"}, {SPACE, " "}, {TEXT, "&"}, {SPACE, " "}, {TEXT, "b"}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextToken> tokens = Tokens(c.text);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i)
        {
            EXPECT_EQ(tokens[i].type, c.tokens[i].first) << c.text << " " << i;
            EXPECT_EQ(std::string(tokens[i].text.c_str()), c.tokens[i].second) << c.text << " " << i;
        }
    }
    const std::string huge(10000, 'w');
    // The word, the blank and the tag still give three tokens: what exceeds the limit is dropped
    // and does not spill into further tokens.
    const std::vector<TextToken> cut = Tokens((huge + " <" + huge + ">").c_str());
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].text.Length(), TextDisplay::WORD_LIMIT);
    EXPECT_EQ(cut[2].text.Length(), TextDisplay::WORD_LIMIT);
}

TEST_F(TextDisplayTest, LinesBreakBeforeWordsThatDoNotFit)
{
    // 10 pixels wide: "AAAA" (32) stays on line 0, "B" moves down.
    std::vector<TextToken> tokens = Layout("AAAA B", FRect(0, 0, 10, 100));
    // The blank keeps its place in the list after wrapping, so "B" is token 2 in either case.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].line, 0);
    EXPECT_EQ(tokens[2].line, 1);
    EXPECT_EQ(tokens[1].type, EMPTY) << "the wrapped line drops its leading blank";
    EXPECT_EQ(tokens[2].screenArea.x, 0.0f);
    EXPECT_EQ(tokens[2].screenArea.y, H);

    // A word split by a style tag moves to the new line whole.
    tokens = Layout("A B<color 1 1 1>C", FRect(0, 0, 22, 100));
    // "A", the blank and "B" take 20 of the 22 pixels and would fit, but "C" brings the line to
    // 28. No blank separates "B" and "C", so "B" has to go down with it.
    EXPECT_EQ(tokens.back().line, 1);
    EXPECT_EQ(tokens[2].line, 1);

    // The first break ends the line of "A" and the second ends an empty line of height 12, which
    // puts "B" at 24.
    tokens = Layout("A<br><br>B", FRect(0, 0, 100, 100));
    EXPECT_EQ(tokens.back().line, 2);
    EXPECT_EQ(tokens.back().screenArea.y, 2.0f * H) << "the empty line is as tall as the font";

    tokens = Layout("<center>A", FRect(0, 0, 100, 100));
    EXPECT_EQ(tokens.back().line, 0) << "a first center adds no line";
    EXPECT_FLOAT_EQ(tokens.back().screenArea.x, (100.0f - W) / 2.0f);
    // In the middle of a line the tag starts a new one, because the text before it is not centred.
    tokens = Layout("A<center>B", FRect(0, 0, 100, 100));
    EXPECT_EQ(tokens.back().line, 1);

    // Tags after a first word wider than the rectangle keep it on its line.
    tokens = Layout("<font other>AAA</font>", FRect(437, 271, 2, 28));
    // "AAA" is 12 wide in a rectangle of 2. Moving it down would not make it fit and would only
    // leave an empty line above it.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].line, 0);
    EXPECT_EQ(tokens[1].screenArea.x, 437.0f);
    EXPECT_EQ(tokens[1].screenArea.y, 271.0f);

    // The right edge is 110, and two glyphs take 16, so the word starts at 94.
    tokens = Layout("<halign right>AB", FRect(10, 0, 100, 100));
    EXPECT_FLOAT_EQ(tokens.back().screenArea.x, 10.0f + 100.0f - 2 * W);
    // Set on the display itself and not by a tag, so it stays until it is set back below.
    display.verticalBlockAlignment = TextDisplay::BOTTOM;
    tokens = Layout("A", FRect(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(tokens.back().screenArea.y, 100.0f - H);
    display.verticalBlockAlignment = TextDisplay::TOP;
    tokens = Layout("<valign center>a<font other>B", FRect(0, 0, 100, 100));
    // The line is 20 high because of "B", so the 12 high "a" moves down by 4. Token 0 is the tag,
    // which makes "a" token 1.
    EXPECT_FLOAT_EQ(tokens[1].screenArea.y, (20.0f - H) / 2.0f) << "a small word centred on a tall line";
}

TEST_F(TextDisplayTest, StyleAndStackComeBackAfterEveryText)
{
    // One style is already on the stack, so the depth must return to 1 and not to 0. Draw may
    // neither clear the caller's stack nor let surplus closing tags pop from it.
    display.PushStyle();
    const FontStyle before = display.fontStyle;
    // The texts leave tags open, close tags that were never opened, close them in the wrong order
    // and give too few numbers.
    for (const char* text : {"<color 255 0 0>a", "</color></color></scale>a", "<i><scale 2><font other>a</i>",
                             "<offset 3 4>a</offset></offset>", "<color>a<gradient 1>b<scale>c"})
    {
        display.Draw(text, FRect(0, 0, 100, 100));
        EXPECT_EQ(display.GetStyleDepth(), 1) << text;
        EXPECT_EQ(display.fontStyle.font, before.font) << text;
        EXPECT_EQ(display.fontStyle.scaleX, before.scaleX) << text;
        EXPECT_EQ(display.fontStyle.isItalic, false) << text;
        EXPECT_EQ(display.fontStyle.textColor[0].red, before.textColor[0].red) << text;
    }
    // Discards what the loop drew, so the next lists hold the two words below alone.
    Lists();
    // Too few numbers read as 0: transparent black, scale 0.
    display.Draw("<color 255>x</color><scale>y", FRect(0, 0, 100, 100));
    const std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 2u);
    // The one number is red, and green and blue read as 0. The alpha is the current one, full
    // after Reset, since the tag gives none.
    EXPECT_EQ(lists[0].vertices[0].color[0], Rgba(255, 0, 0, 255));
    // At scale 0 the word still produces its list, with quads of no width.
    EXPECT_FLOAT_EQ(Right(lists[1], 0) - X(lists[1], 0), 0.0f);
}

TEST_F(TextDisplayTest, PagesAndTheTypewriter)
{
    // Three lines of 12 in a rectangle 30 high: two pages.
    const FRect rect(0, 0, 20, 30);
    // Two words need 16 + 4 + 16 = 36 of 20 pixels, so each has a line of its own. Two lines take
    // 24 of the 30 and the third goes to page 1. The result is the page count, whichever page is
    // drawn.
    EXPECT_EQ(display.Draw("AA BB CC", rect, 0), 2);
    EXPECT_EQ(Lists().size(), 2u);
    EXPECT_EQ(display.Draw("AA BB CC", rect, 1), 2);
    std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(Y(lists[0], 0), 0.0f) << "a page starts at the top";
    EXPECT_EQ(display.Draw("AA BB CC", rect, 5), 2);
    EXPECT_TRUE(Lists().empty()) << "a page past the last draws nothing";

    // Starts as true, so the check for false proves that Draw writes it.
    bool done = true;
    EXPECT_TRUE(display.Draw("aaaaa bbbbb", FRect(0, 0, 500, 100), 0, 5, done));
    EXPECT_FALSE(done);
    lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    // Five glyphs of six vertices; the second word is not begun, so it leaves no list.
    EXPECT_EQ(lists[0].vertices.size(), 30u);
    display.Draw("aaaaa bbbbb", FRect(0, 0, 500, 100), 0, 10, done);
    // The limit of 10 equals the number of letters. If the blank counted, the last "b" would be
    // missing and the text unfinished.
    EXPECT_TRUE(done) << "the blank does not count";
    EXPECT_EQ(Lists().size(), 2u);
    display.Draw("aaaaa bbbbb", FRect(0, 0, 500, 100), 0, 3, done);
    lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].vertices.size(), 18u) << "three characters of the first word";
    // The limit holds for that one call; left in place, it would cut short the texts drawn later.
    EXPECT_FALSE(display.constrictCharactersToDisplay);
    EXPECT_EQ(display.maxDisplayedCharacters, -1);

    display.fontStyle.decoration = DECORATION_OUTLINE;
    display.fontStyle.decorationOffset = Vector2(1.0f, 1.0f);
    display.fontStyle.decorationColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    display.Draw("aaaaa bbbbb", FRect(0, 0, 500, 100), 0, 10, done);
    EXPECT_TRUE(done) << "outline copies do not count";
    // Each of the two words is drawn as four outline copies and the word itself.
    EXPECT_EQ(Lists().size(), 10u);
}

TEST_F(TextDisplayTest, RotationTurnsEveryCornerAboutTheCentre)
{
    // A quarter turn about (100, 100): a point d from the centre goes to
    // (-d.y, d.x) from it (row vectors times the z rotation).
    display.rotation = 1.57079632679f;
    display.rotationCenter = Vector2(100.0f, 100.0f);
    // The angle and the centre are plain fields, so the matrix has to be rebuilt after both are
    // set.
    display.UpdateRotMatrix();
    display.DrawSimple(110.0f, 100.0f, "A", Vector2());
    const std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    // The top left corner is (10, 0) from the centre and goes to (0, 10), which is (100, 110). The
    // top right one, (18, 0), ends at (100, 118), and the bottom left one, (10, 12), goes to (-12,
    // 10), which is (88, 110).
    const GXVertexRecords& v = lists[0].vertices;
    // Corners in the order top left, top right, bottom left.
    EXPECT_NEAR(v[0].position[0], 100.0f, 1e-3f);
    EXPECT_NEAR(v[0].position[1], 110.0f, 1e-3f);
    EXPECT_NEAR(v[1].position[0], 100.0f, 1e-3f);
    EXPECT_NEAR(v[1].position[1], 110.0f + W, 1e-3f);
    EXPECT_NEAR(v[2].position[0], 100.0f - H, 1e-3f);
    EXPECT_NEAR(v[2].position[1], 110.0f, 1e-3f);
    display.Reset();
    EXPECT_EQ(display.rotation, 0.0f);
    // Drawn without another UpdateRotMatrix call, so Reset must have renewed the matrix as well as
    // the angle.
    display.DrawSimple(110.0f, 100.0f, "A", Vector2());
    EXPECT_FLOAT_EQ(X(Lists()[0], 0), 110.0f) << "Reset takes the rotation away";
}

TEST_F(TextDisplayTest, ShadowAndOutlineCopiesSitAtTheDecorationOffsetInTheDecorationColour)
{
    // The copies come before the word, so the word covers them where they overlap. With an offset
    // of (2, 3) the shadow is one copy at (10 + 2, 20 + 3), and the outline has a copy for each
    // combination of signs.
    struct Case
    {
        Decoration decoration;
        std::vector<std::pair<float, float>> copies; // top left of each copy, then of the word
    } cases[] = {
        {DECORATION_SHADOW, {{12.0f, 23.0f}, {10.0f, 20.0f}}},
        {DECORATION_OUTLINE, {{12.0f, 23.0f}, {8.0f, 23.0f}, {12.0f, 17.0f}, {8.0f, 17.0f}, {10.0f, 20.0f}}},
    };
    for (const Case& c : cases)
    {
        display.fontStyle.textColor[0] = display.fontStyle.textColor[1] = Color(1.0f, 1.0f, 1.0f, 1.0f);
        display.fontStyle.decoration = c.decoration;
        display.fontStyle.decorationOffset = Vector2(2.0f, 3.0f);
        display.fontStyle.decorationColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
        display.Draw("A", FRect(10, 20, 100, 100));
        const std::vector<GXPrimitiveRecord> lists = Lists();
        ASSERT_EQ(lists.size(), c.copies.size()) << c.decoration;
        for (size_t i = 0; i < lists.size(); ++i)
        {
            EXPECT_FLOAT_EQ(X(lists[i], 0), c.copies[i].first) << c.decoration << " " << i;
            EXPECT_FLOAT_EQ(Y(lists[i], 0), c.copies[i].second) << c.decoration << " " << i;
            // The last list is the word in its own colour; those before it are copies in the
            // decoration colour.
            const bool word = i + 1 == lists.size();
            EXPECT_EQ(lists[i].vertices[5].color[0], word ? Rgba(255, 255, 255, 255) : Rgba(0, 0, 255, 255))
                << c.decoration << " " << i;
        }
    }
}

TEST_F(TextDisplayTest, OffsetTagMovesItsWordsAndGlobalScaleScalesSizes)
{
    display.Draw("A<offset 5 -3>B</offset>C", FRect(0, 0, 200, 100));
    std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 3u);
    // "B" would start at 8 and is drawn at 8 + 5 = 13, three higher, while "C" starts at 16 as if
    // there were no tag.
    EXPECT_FLOAT_EQ(X(lists[0], 0), 0.0f);
    EXPECT_FLOAT_EQ(X(lists[1], 0), W + 5.0f);
    EXPECT_FLOAT_EQ(Y(lists[1], 0), -3.0f);
    EXPECT_FLOAT_EQ(X(lists[2], 0), 2 * W) << "the offset moves the drawing, not the layout";
    EXPECT_FLOAT_EQ(Y(lists[2], 0), 0.0f);

    display.globalScaleX = 2.0f;
    display.globalScaleY = 3.0f;
    display.fontStyle.scaleX = 1.5f;
    // The style's scale and the global one multiply: 1.5 x 2 = 3, so 16 becomes 48. The height
    // takes just the global 3, since the style's vertical scale is still 1.
    EXPECT_FLOAT_EQ(display.GetTextWidth("AB"), 2 * W * 1.5f * 2.0f);
    EXPECT_FLOAT_EQ(display.GetTextHeight("AB"), H * 3.0f);
    display.DrawSimple(0.0f, 0.0f, "AB", Vector2());
    lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(Right(lists[0], 0), W * 3.0f);
    EXPECT_FLOAT_EQ(Bottom(lists[0], 0), H * 3.0f);
    EXPECT_FLOAT_EQ(X(lists[0], 1), W * 3.0f);
}

TEST_F(TextDisplayTest, AlphaOfColourAndGradientTagsFollowsTheirNumberCount)
{
    struct Case
    {
        const char* text;
        // Read from vertex 0 and vertex 5 of the first glyph.
        uint32_t top, bottom;
    } cases[] = {
        // Without an alpha the colour keeps the current one's.
        {"<color 10 20 30>a", Rgba(10, 20, 30, 153), Rgba(10, 20, 30, 153)},
        {"<color 10 20 30 40>a", Rgba(10, 20, 30, 40), Rgba(10, 20, 30, 40)},
        // Six numbers: both alphas full; seven: the first alpha read after b1.
        {"<gradient 1 2 3 4 5 6>a", Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255)},
        {"<gradient 1 2 3 9 4 5 6>a", Rgba(1, 2, 3, 9), Rgba(4, 5, 6, 255)},
        {"<gradient 1 2 3 9 4 5 6 7>a", Rgba(1, 2, 3, 9), Rgba(4, 5, 6, 7)},
    };
    // An alpha of 0.6 gives 153, which differs from the full 255 and from the numbers in the tags,
    // so each source of an alpha can be told apart. It is set once for all cases, as Draw restores
    // the style each time.
    display.fontStyle.textColor[0] = display.fontStyle.textColor[1] = Color(1.0f, 1.0f, 1.0f, 0.6f);
    for (const Case& c : cases)
    {
        display.Draw(c.text, FRect(0, 0, 100, 100));
        const std::vector<GXPrimitiveRecord> lists = Lists();
        ASSERT_EQ(lists.size(), 1u) << c.text;
        EXPECT_EQ(lists[0].vertices[0].color[0], c.top) << c.text;
        EXPECT_EQ(lists[0].vertices[5].color[0], c.bottom) << c.text;
    }
}

TEST_F(TextDisplayTest, AlignmentTagsPlaceLinesAndBlocks)
{
    // Draw at (x, y) lays the text out in the display rectangle moved by (x, y).
    display.displayRect = FRect(100, 50, 300, 200);
    // The rectangle moves to (105, 57) and keeps its size of 300 x 200, so the word starts at 405
    // - 8 = 397 and at 257 - 12 = 245.
    display.Draw("<halign right><vBlockAlign bottom>A", 5.0f, 7.0f);
    std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(X(lists[0], 0), 105.0f + 300.0f - W);
    EXPECT_FLOAT_EQ(Y(lists[0], 0), 57.0f + 200.0f - H);
    // A gradient tag marks its style as one; a colour tag takes the mark away.
    std::vector<TextToken> styled = Layout("<gradient 1 2 3 4 5 6>a<color 1 2 3>b", FRect(0, 0, 100, 100));
    // The tags stay in the list as tokens 0 and 2, so the words are tokens 1 and 3.
    ASSERT_EQ(styled.size(), 4u);
    EXPECT_TRUE(styled[1].fontStyle.hasGradient);
    EXPECT_FALSE(styled[3].fontStyle.hasGradient);

    // Line heights 12 and 20 (the other font); a rectangle of 100 x 100 at (10, 30).
    const FRect rect(10, 30, 100, 100);
    // "a" is 8 wide and "B" 4, so "c" after them starts at 10 + 8 + 4 = 22. On the line of 20, "c"
    // hangs 8 lower at the bottom and not at all at the top, which is also where it goes once the
    // valign tag is closed. "middle" means the same as "center": two lines take 24 of 100, so the
    // block starts 38 down. Of two nested halign tags the inner one counts, and an open center tag
    // reaches past a line break.
    struct Case
    {
        const char* text;
        float x, y; // of the last token
    } cases[] = {
        {"<valign bottom>a<font other>B", 10.0f + W, 30.0f},
        {"<valign bottom>a<font other>B</font>c", 10.0f + W + 4.0f, 30.0f + 20.0f - H},
        {"<valign top>a<font other>B</font>c", 10.0f + W + 4.0f, 30.0f},
        {"<valign center>a</valign><font other>B</font>c", 10.0f + W + 4.0f, 30.0f},
        {"<vBlockAlign bottom>a", 10.0f, 30.0f + 100.0f - H},
        {"<vBlockAlign center>a", 10.0f, 30.0f + (100.0f - H) / 2.0f},
        {"<vBlockAlign middle>a<br>b", 10.0f, 30.0f + (100.0f - 2 * H) / 2.0f + H},
        {"<halign center>ab", 10.0f + (100.0f - 2 * W) / 2.0f, 30.0f},
        {"<halign left><halign right>a", 10.0f + 100.0f - W, 30.0f},
        {"<halign right>a</halign><br>b", 10.0f, 30.0f + H},
        {"<center>a</center><br>b", 10.0f, 30.0f + H},
        {"<center>a<br>b", 10.0f + (100.0f - W) / 2.0f, 30.0f + H},
    };
    for (const Case& c : cases)
    {
        // Many of these texts leave tags open. The cases after the vBlockAlign ones expect the top
        // again, so neither the block alignment nor the style may carry over from one layout to
        // the next.
        const std::vector<TextToken> tokens = Layout(c.text, rect);
        EXPECT_FLOAT_EQ(tokens.back().screenArea.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(tokens.back().screenArea.y, c.y) << c.text;
    }
}

TEST_F(TextDisplayTest, PagesHoldTheLinesThatFitAndATallLineTakesAPageOfItsOwn)
{
    // Lines of 12, 20 (the other font), 12 in a rectangle 24 high: three pages.
    const char* text = "a<br><font other>B</font><br>c";
    const FRect rect(0, 0, 100, 24);
    // 12 + 20 and 20 + 12 both exceed 24, so no two neighbouring lines share a page.
    EXPECT_EQ(display.Draw(text, rect, 0), 3);
    std::vector<GXPrimitiveRecord> lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(display.Draw(text, rect, 1), 3);
    lists = Lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FLOAT_EQ(Bottom(lists[0], 0) - Y(lists[0], 0), 20.0f) << "the tall line alone";
    // The tall line starts at the top of its page: the height of the lines on earlier pages is
    // taken off.
    EXPECT_FLOAT_EQ(Y(lists[0], 0), 0.0f);
    // Exactly full: 12 + 12 fit a rectangle of 24.
    EXPECT_EQ(display.Draw("a<br>b", rect, 0), 1);
    EXPECT_EQ(Lists().size(), 2u);
    // The third line would bring the page to 36, so it alone moves to the second page.
    EXPECT_EQ(display.Draw("a<br>b<br>c", rect, 0), 2);
    EXPECT_EQ(Lists().size(), 2u);
    // Lines taller than the rectangle: one a page.
    EXPECT_EQ(display.Draw("a<br>b", FRect(0, 0, 100, 10), 0), 2);
    // A page takes at least one line even if that line does not fit; otherwise the text would
    // never move on to its next page.
    EXPECT_EQ(Lists().size(), 1u);
}

} // namespace
