#pragma once
// The text form of a texture, turned into a TIMG file by `datatool timg`
// (or a TGA picture by `datatool tga`):
//
//   # a comment
//   size 64 32              width and height in texels (1 to 1024)
//   format A8R8G8B8         A8R8G8B8, R5G6B5, RGB5A3, DXT1, I8, L8, LA8 or L4
//   levels 3                mip levels (default 1), each a 2 x 2 box filter of the last
//   alpha yes               the texture uses alpha (default: when a texel is not opaque)
//   fill 204060FF           every texel, as RRGGBBAA
//   rect 4 4 8 8 FF0000FF   a rectangle (x, y, width, height) in one colour
//   texels                  followed by one line per row of RRGGBBAA words
//
// Lines apply in order. A bad line is reported as NAME:LINE: what.

#include "tools/Builders/ImageWriters.h"

#include <string>
#include <vector>

// A colour word RRGGBBAA (also of the TPL text form).
bool ParseTextureColour(const std::string& word, Rgba& colour);

bool ParseTimgText(const std::string& text, const std::string& name, TimgDesc& out, std::vector<std::string>& errors);
// The same text's picture as a true-colour 32-bit TGA, rows top first (for
// the pictures the game reads as TGA files); format and levels do not apply.
bool ParseTgaText(const std::string& text, const std::string& name, TgaDesc& out, std::vector<std::string>& errors);
