#pragma once
// Small event projects covering the format: the seed corpus of the event
// project fuzz target.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeSoundProjectSeeds();
