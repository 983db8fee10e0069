#pragma once
// Small texture files covering the formats: the seed corpora of the TIMG,
// TGA and TPL fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeTimgSeeds();
std::vector<NamedBlob> MakeTgaSeeds();
std::vector<NamedBlob> MakeTplSeeds();
