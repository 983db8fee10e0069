#pragma once
// Seed corpora of the menu fuzz targets (written by `datatool seeds DIR`):
// screens of every item and effect class as XML text (byte 0 even) and as
// binary XML (byte 0 odd), and texts with command strings after a NUL.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeMenuScreenSeeds();
std::vector<NamedBlob> MakeMenuCommandsSeeds();
