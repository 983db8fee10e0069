/*
 * Converts a glyph sheet to a font file and a texture page by running the engine's font class over
 * it and copying the results out. The character set and info text go in first, then the glyph
 * scan, the packing and the character tables, each step working on the glyph list of the scan.
 * Pixels change channel order on the way: alpha first in images, alpha last in the RGBA bytes
 * taken in and handed to the TGA writer.
 */
#include "tools/Builders/FontBuilder.h"

#include "Library/Graphics/Image.h"
#include "Library/Text/Font.h"
#include "tools/Builders/FntWriter.h"
#include "tools/Builders/ImageWriters.h"

#include <cstring>

// Moves alpha from the last byte of a pixel to the first, so opaque red 255, 0, 0, 255 becomes
// 255, 255, 0, 0. The copy ends with whichever buffer runs out first, and an incomplete pixel at
// the end of the input is skipped.
void RgbaToImage(int width, int height, const std::vector<uint8_t>& rgba, Image& image)
{
    image.Create(width, height, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    for (size_t i = 0; i + 3 < rgba.size() && i < image.pixelLength; i += 4)
    {
        image.pixels[i] = rgba[i + 3];
        image.pixels[i + 1] = rgba[i];
        image.pixels[i + 2] = rgba[i + 1];
        image.pixels[i + 3] = rgba[i + 2];
    }
}

bool BuildPrebuiltFont(const Image& sheet, const std::string& infoText, const std::string& charset,
                       PrebuiltFont& out, std::string& error)
{
    Font font;
    // Must be set before the info text is read, because a character set in that text replaces it.
    font.characterSet = charset.c_str();
    font.ReadFontInfoText(infoText.c_str());
    std::vector<Font::CharDefinition> glyphs;
    font.FindCharacterPositions(glyphs, sheet);
    // Asks the font rather than the argument, since the info text may have changed the set.
    const int characters = font.characterSet.Length();
    // Glyphs and characters are paired by position, so one missing or extra glyph would shift the
    // ones after it. On failure the output is left untouched.
    if (static_cast<int>(glyphs.size()) != characters)
    {
        error = "the sheet holds " + std::to_string(glyphs.size()) + " glyphs for " + std::to_string(characters) +
                " characters";
        return false;
    }
    Image page;
    font.BuildTexturePage(glyphs, sheet, page);
    const int count = static_cast<int>(glyphs.size());
    font.CreateCharacterCodes(glyphs, count);
    font.FillCharacterTable(glyphs, count);
    font.ComputeMaxDigitWidth();

    FntDesc desc;
    desc.charset = font.characterSet.c_str();
    // Copied after packing, because the file stores rectangles on the page.
    for (const Font::CharDefinition& glyph : glyphs)
        desc.glyphs.push_back({glyph.yOffset, glyph.rect.x, glyph.rect.y, glyph.rect.width, glyph.rect.height});
    desc.textureWidth = page.width;
    desc.textureHeight = page.height;
    desc.widthSpace = font.widthSpace;
    desc.spacingX = font.spacingX;
    desc.spacingY = font.spacingY;
    desc.proportionalNumbers = font.proportionalNumbers;
    desc.onlyLowerCase = font.onlyLowerCase;
    desc.onlyUpperCase = font.onlyUpperCase;
    desc.fontHeight = font.fontHeight;
    desc.maxDigitWidth = font.maxDigitWidth;
    out.fnt = BuildFnt(desc);

    TgaDesc tga;
    tga.width = page.width;
    tga.height = page.height;
    tga.topLeft = true;
    tga.pixels.resize(static_cast<size_t>(page.width) * page.height * 4);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
        {
            // Source rows are a stride apart, which may exceed the width times four, while the
            // target rows are packed tightly.
            const unsigned char* p = page.pixels + static_cast<size_t>(y) * page.stride + static_cast<size_t>(x) * 4;
            uint8_t* q = tga.pixels.data() + (static_cast<size_t>(y) * page.width + x) * 4;
            q[0] = p[1];
            q[1] = p[2];
            q[2] = p[3];
            q[3] = p[0];
        }
    out.page = BuildTga(tga);
    out.charset = desc.charset;
    out.glyphCount = count;
    out.pageWidth = page.width;
    out.pageHeight = page.height;
    out.fontHeight = font.fontHeight;
    return true;
}
