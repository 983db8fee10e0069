#pragma once
// The text form of a one-image TPL texture (RGB5A3), turned into a TPL file
// by `datatool tpl` (the save banner and its icon):
//
//   # a comment
//   size 192 64             width and height in texels (1 to 1024)
//   fill 204060FF           every texel, as RRGGBBAA
//   rect 4 4 8 8 FF0000FF   a rectangle (x, y, width, height) in one colour
//
// Lines apply in order. A bad line is reported as NAME:LINE: what.

#include <cstdint>
#include <string>
#include <vector>

bool BuildTplFromText(const std::string& text, const std::string& name, std::vector<uint8_t>& out,
                      std::vector<std::string>& errors);
