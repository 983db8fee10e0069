#include "tools/Builders/FntWriter.h"

#include <cstring>

namespace
{

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutI32(std::vector<uint8_t>& out, int32_t value) { PutU32(out, static_cast<uint32_t>(value)); }

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}

} // namespace

std::vector<uint8_t> BuildFnt(const FntDesc& desc)
{
    std::vector<uint8_t> out;
    PutU32(out, desc.version);
    const int32_t charsetLength = desc.charsetLengthOverride.value_or(static_cast<int32_t>(desc.charset.size() + 1));
    PutI32(out, charsetLength);
    out.insert(out.end(), desc.charset.begin(), desc.charset.end());
    if (desc.terminateCharset)
        out.push_back(0);
    PutI32(out, desc.glyphCountOverride.value_or(static_cast<int32_t>(desc.glyphs.size())));
    for (const FntGlyph& glyph : desc.glyphs)
    {
        PutI32(out, glyph.yOffset);
        PutFloat(out, glyph.x);
        PutFloat(out, glyph.y);
        PutFloat(out, glyph.width);
        PutFloat(out, glyph.height);
    }
    PutI32(out, desc.textureWidth);
    PutI32(out, desc.textureHeight);
    PutFloat(out, desc.widthSpace);
    PutFloat(out, desc.spacingX);
    PutFloat(out, desc.spacingY);
    out.push_back(desc.proportionalNumbers ? 1 : 0);
    out.push_back(desc.onlyLowerCase ? 1 : 0);
    out.push_back(desc.onlyUpperCase ? 1 : 0);
    PutFloat(out, desc.fontHeight);
    PutFloat(out, desc.maxDigitWidth);
    return out;
}
