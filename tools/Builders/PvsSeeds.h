#pragma once
// Small visibility files covering the format: the seed corpus of the
// visibility-file fuzz target.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakePvsSeeds();
