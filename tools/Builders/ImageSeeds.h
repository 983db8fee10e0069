#pragma once
// Small texture files covering the formats: the seed corpora of the TIMG,
// TGA and TPL fuzz targets, and of the pipe's texel decoder.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeTimgSeeds();
std::vector<NamedBlob> MakeTgaSeeds();
std::vector<NamedBlob> MakeTplSeeds();
// The decoder target's input: format, width - 1, height - 1, palette
// format, palette entries, the palette (2 bytes an entry), the texels.
std::vector<NamedBlob> MakeGxTextureSeeds();
