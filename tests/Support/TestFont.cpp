/*
 * Computes a font's glyph table in code, so that text tests need no font asset.
 */
#include "tests/Support/TestFont.h"

#include <vector>

std::unique_ptr<Font> MakeTestFont(float glyphWidth, float glyphHeight, float space)
{
    auto font = std::make_unique<Font>();
    std::vector<Font::CharDefinition> glyphs;
    for (int code = '!'; code <= '~'; ++code)
    {
        Font::CharDefinition glyph;
        glyph.characterCode = static_cast<uint16_t>(code);
        // Cells are one unit wider than the glyph: at width 8, "!" starts at 0, the next at 9 and
        // "~" at 837.
        glyph.rect = FRect(static_cast<float>(code - '!') * (glyphWidth + 1.0f), 0.0f, glyphWidth, glyphHeight);
        glyphs.push_back(glyph);
    }
    font->FillCharacterTable(glyphs, static_cast<int>(glyphs.size()));
    font->SetTextureSize(1024, 16);
    font->widthSpace = space;
    font->fontHeight = glyphHeight;
    font->maxDigitWidth = glyphWidth;
    return font;
}
