// Marked-up text (from the text tables) through parsing, styles and both
// layouts: any bytes, without reading past the text or leaving the style
// stack changed.
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

Font* MakeFont(float width, float height)
{
    Font* font = new Font;
    std::vector<Font::CharDefinition> glyphs;
    for (int code = 33; code < 256; ++code)
    {
        Font::CharDefinition glyph;
        glyph.characterCode = static_cast<uint16_t>(code);
        glyph.rect = FRect(0.0f, 0.0f, width, height);
        glyphs.push_back(glyph);
    }
    font->FillCharacterTable(glyphs, static_cast<int>(glyphs.size()));
    font->SetTextureSize(256, 256);
    font->fontHeight = height;
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextDisplay& display = []() -> TextDisplay&
    {
        TextDisplay& d = TextDisplay::Instance();
        d.AddFont("default", MakeFont(8.0f, 12.0f));
        d.AddFont("symbols", MakeFont(20.0f, 20.0f));
        d.Reset();
        return d;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int depth = display.GetStyleDepth();
    std::vector<TextToken> tokens;
    display.ParseText(tokens, text.c_str());
    std::vector<TextToken> paged = tokens;
    display.DoLayout(tokens, FRect(10.0f, 10.0f, 200.0f, 100.0f));
    display.DoLayout(paged, FRect(0.0f, 0.0f, 50.0f, 30.0f), size % 4);
    if (display.GetStyleDepth() != depth)
        __builtin_trap();
    return 0;
}
