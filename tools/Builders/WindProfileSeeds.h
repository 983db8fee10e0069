#pragma once
// Wind profiles of the global settings, as text and as binary settings: the
// seed corpus of the wind-profile fuzz target.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeWindProfileSeeds();
