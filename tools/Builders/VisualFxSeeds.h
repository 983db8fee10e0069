#pragma once
// Seeds of the energy-band, technique-parameter, image-space and weapon
// fuzz targets: band and weapon settings as the settings text holds them,
// material parameter texts after a byte that picks the technique, and the
// image space's and sensing view's blocks as settings text, as binary
// settings and as the saved faders' bytes.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeEnergyBandSeeds();
std::vector<NamedBlob> MakeTechniqueParameterSeeds();
std::vector<NamedBlob> MakeImageSpaceSettingsSeeds();
// The weapon sections of the player settings and the power-up layer.
std::vector<NamedBlob> MakeWeaponSettingsSeeds();
