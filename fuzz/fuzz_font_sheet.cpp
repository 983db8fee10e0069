// A glyph sheet with its info text through the glyph scan and the packing:
// bytes 0-1 the sheet's size (1-64 x 1-32), byte 2 the info text's length,
// then the info text, then the pixels (four bytes each, alpha first; short
// input leaves the rest clear).
#include "Library/Graphics/Image.h"
#include "Library/Text/Font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 32 + 1;
    const size_t infoLength = std::min<size_t>(data[2], size - 3);
    const std::string info(reinterpret_cast<const char*>(data + 3), infoLength);
    Image sheet;
    sheet.Create(width, height, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    std::memset(sheet.pixels, 0, sheet.pixelLength);
    const size_t pixels = std::min<size_t>(size - 3 - infoLength, sheet.pixelLength);
    std::memcpy(sheet.pixels, data + 3 + infoLength, pixels);

    Font font;
    font.characterSet = Font::CHARSET_EUROPE;
    font.ReadFontInfoText(info.c_str());
    std::vector<Font::CharDefinition> glyphs;
    font.FindCharacterPositions(glyphs, sheet);
    Image page;
    font.BuildTexturePage(glyphs, sheet, page);
    const int count = static_cast<int>(glyphs.size());
    font.CreateCharacterCodes(glyphs, count);
    font.FillCharacterTable(glyphs, count);
    font.ComputeMaxDigitWidth();
    for (const Font::CharDefinition& glyph : glyphs)
        if (glyph.rect.x + glyph.rect.width > static_cast<float>(page.width) ||
            glyph.rect.y + glyph.rect.height > static_cast<float>(page.height))
            __builtin_trap();
    for (int code = 0; code < 256; ++code)
        font.GetCharWidth(code, false);
    return 0;
}
