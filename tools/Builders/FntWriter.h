#pragma once
// Writes a prebuilt font description (".fnt"): little-endian, packed. The
// version word, the character set with its length (terminating zero
// included), the glyph count and per glyph its y offset and page rectangle
// (i32, then four floats), the page size (two i32), the widths of the space,
// the spacings, three bools (one byte each: proportional numbers, only lower
// case, only upper case), the font height and the widest digit.
//
// It writes what it is given, faults included: tests build damaged files
// through the overrides; the defaults give a valid file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FntGlyph
{
    int32_t yOffset = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct FntDesc
{
    uint32_t version = 0x00010000;
    std::string charset;
    // Written as the charset length when set, else charset.size() + 1.
    std::optional<int32_t> charsetLengthOverride;
    bool terminateCharset = true;
    std::vector<FntGlyph> glyphs;
    // Written as the glyph count when set, else glyphs.size().
    std::optional<int32_t> glyphCountOverride;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    float widthSpace = 5.0f;
    float spacingX = 0.0f;
    float spacingY = 2.0f;
    bool proportionalNumbers = true;
    bool onlyLowerCase = false;
    bool onlyUpperCase = false;
    float fontHeight = 0.0f;
    float maxDigitWidth = 0.0f;
};

std::vector<uint8_t> BuildFnt(const FntDesc& desc);
