#pragma once
// Small GIMG world models and texture indexes: the seed corpora of their
// fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeGimgSeeds();
std::vector<NamedBlob> MakeGimgTextureIndexSeeds();
