#pragma once
// Seed corpora of the text system's fuzz targets: prebuilt font files, glyph
// sheets with info text, text tables and marked-up texts (written by
// `datatool seeds DIR`).

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeFontFileSeeds();
// Bytes 0-1 the sheet's size, byte 2 the info text's length, then the info
// text and the pixels (see fuzz/fuzz_font_sheet.cpp).
std::vector<NamedBlob> MakeFontSheetSeeds();
std::vector<NamedBlob> MakeTextTableSeeds();
std::vector<NamedBlob> MakeMarkupSeeds();
// Byte 0 the page, byte 1 the character limit, then the text.
std::vector<NamedBlob> MakeTextDrawSeeds();
