#pragma once
// Seeds of the energy-band, technique-parameter and weapon fuzz targets: band
// and weapon settings as the settings text holds them, and material
// parameter texts after a byte that picks the technique.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeEnergyBandSeeds();
std::vector<NamedBlob> MakeTechniqueParameterSeeds();
// The weapon sections of the player settings and the power-up layer.
std::vector<NamedBlob> MakeWeaponSettingsSeeds();
