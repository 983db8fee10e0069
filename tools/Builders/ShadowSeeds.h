#pragma once
// Small shadow-box files covering the format: the seed corpus of the
// shadow-file fuzz target.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeShadowSeeds();
