#pragma once
// A font built in code for the text and menu fuzz targets: a glyph of the
// given size for every code from 33 to 255, sixteen to a row of a 256 x 256
// sheet. The text display only refers to the fonts registered with it, so a
// target keeps its fonts itself, for as long as the process runs.

#include "Library/Text/Font.h"

#include <cstdint>
#include <memory>
#include <vector>

inline std::unique_ptr<Font> MakeFuzzFont(float width, float height)
{
    auto font = std::make_unique<Font>();
    std::vector<Font::CharDefinition> glyphs;
    for (int code = 33; code < 256; ++code)
    {
        Font::CharDefinition glyph;
        glyph.characterCode = static_cast<uint16_t>(code);
        glyph.rect = FRect(static_cast<float>(code % 16) * (width + 1.0f),
                           static_cast<float>(code / 16) * (height + 1.0f), width, height);
        glyphs.push_back(glyph);
    }
    font->FillCharacterTable(glyphs, static_cast<int>(glyphs.size()));
    font->SetTextureSize(256, 256);
    font->fontHeight = height;
    return font;
}
