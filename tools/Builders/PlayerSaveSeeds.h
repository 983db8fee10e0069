#pragma once
// The player's and the inventory's save sections as the flash holds them, in
// the text and the binary form, with values past their limits and counts
// that do not match the keys: the seed corpora of the save fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakePlayerSaveSeeds();
std::vector<NamedBlob> MakeInventorySaveSeeds();
// The "Player" cast's settings file in the text and the binary form: a sound
// one, one whose capsule cannot be built, one with values past every limit.
std::vector<NamedBlob> MakePlayerSettingsSeeds();
