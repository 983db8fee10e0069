/*
 * Serializes a font description into a flat byte vector by appending the fields in file order.
 * There is no padding and there are no offsets to patch, so the order of the statements is the
 * file format. Lengths come from the description's own containers unless an override replaces
 * them.
 */
#include "tools/Builders/FntWriter.h"

#include "tools/Builders/LittleEndianBytes.h"

// The font file is little-endian, unlike the other builders' formats.
namespace
{

// The cast keeps the bit pattern, so a negative offset is written in two's complement.
void PutLeI32(std::vector<uint8_t>& out, int32_t value) { PutLeU32(out, static_cast<uint32_t>(value)); }

} // namespace

std::vector<uint8_t> BuildFnt(const FntDesc& desc)
{
    std::vector<uint8_t> out;
    PutLeU32(out, desc.version);
    // The extra one counts the terminating zero: "AB" gives 3. Leaving out the terminator does not
    // lower this number, only the override does.
    const int32_t charsetLength = desc.charsetLengthOverride.value_or(static_cast<int32_t>(desc.charset.size() + 1));
    PutLeI32(out, charsetLength);
    out.insert(out.end(), desc.charset.begin(), desc.charset.end());
    if (desc.terminateCharset)
        out.push_back(0);
    // Taken from the glyph list and not compared with the character set, so the two can differ.
    PutLeI32(out, desc.glyphCountOverride.value_or(static_cast<int32_t>(desc.glyphs.size())));
    for (const FntGlyph& glyph : desc.glyphs)
    {
        PutLeI32(out, glyph.yOffset);
        PutLeFloat(out, glyph.x);
        PutLeFloat(out, glyph.y);
        PutLeFloat(out, glyph.width);
        PutLeFloat(out, glyph.height);
    }
    PutLeI32(out, desc.textureWidth);
    PutLeI32(out, desc.textureHeight);
    PutLeFloat(out, desc.widthSpace);
    PutLeFloat(out, desc.spacingX);
    PutLeFloat(out, desc.spacingY);
    out.push_back(desc.proportionalNumbers ? 1 : 0);
    out.push_back(desc.onlyLowerCase ? 1 : 0);
    out.push_back(desc.onlyUpperCase ? 1 : 0);
    PutLeFloat(out, desc.fontHeight);
    PutLeFloat(out, desc.maxDigitWidth);
    return out;
}
