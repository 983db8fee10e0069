#pragma once
// Turns a glyph sheet into the prebuilt files of a font with the engine's
// own glyph scan and packing: the ".fnt" description and its page, a
// 32-bit TGA. The sheet must hold one glyph for every character of the set.

#include <cstdint>
#include <string>
#include <vector>

class Image;

struct PrebuiltFont
{
    std::vector<uint8_t> fnt;
    std::vector<uint8_t> page; // TGA
    std::string charset;
    int glyphCount = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    float fontHeight = 0.0f;
};

// `sheet` in FORMAT_A8R8G8B8; `infoText` the info text's contents (its
// "charset" replaces `charset`). False with the reason in `error`.
bool BuildPrebuiltFont(const Image& sheet, const std::string& infoText, const std::string& charset,
                       PrebuiltFont& out, std::string& error);
// A picture of RGBA bytes (rows top first) as an A8R8G8B8 image.
void RgbaToImage(int width, int height, const std::vector<uint8_t>& rgba, Image& image);
