#pragma once
// Text of the enemy settings, an enemy path and a ghost entity's keys and
// save section, as their objects write them: the seed corpora of the enemy
// fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeEnemySettingsSeeds();
std::vector<NamedBlob> MakeEnemyPathSeeds();
std::vector<NamedBlob> MakeGhostEntitySeeds();
// The enemy parameter presets and an enemy's own parameter section, as text,
// and the first values of the presets in binary.
std::vector<NamedBlob> MakeEnemyPresetsSeeds();
// A boss's lightning attack ("Lightnings": its bolts, tips and timings) and
// a boss's three weak spots with its two particle pointers, as text, with a
// few binary values of each.
std::vector<NamedBlob> MakeLightningAttackFxSeeds();
std::vector<NamedBlob> MakeWeakSpotSeeds();
