#pragma once
// Seeds of the energy-band and technique-parameter fuzz targets: band
// settings as the settings text holds them, and material parameter texts
// after a byte that picks the technique.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeEnergyBandSeeds();
std::vector<NamedBlob> MakeTechniqueParameterSeeds();
