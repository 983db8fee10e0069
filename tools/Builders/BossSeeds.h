#pragma once
// Level sections of the enemies and bosses (and their weapons) as settings
// text, with the keys of their save data in the same block, and the first
// values of the binary form: the seed corpora of the enemy and boss fuzz
// targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeEnemySeeds();
std::vector<NamedBlob> MakeFarmerSeeds();
std::vector<NamedBlob> MakeClimberSeeds();
std::vector<NamedBlob> MakeMonkSeeds();
std::vector<NamedBlob> MakeMonkRangedWeaponSeeds();
std::vector<NamedBlob> MakeCampBossSeeds();
std::vector<NamedBlob> MakePassBossSeeds();
std::vector<NamedBlob> MakeWallbossSeeds();
std::vector<NamedBlob> MakeShadowBossSeeds();
std::vector<NamedBlob> MakeShadowBossRangedWeaponSeeds();
std::vector<NamedBlob> MakeSummitBossSeeds();
std::vector<NamedBlob> MakeSummitParticleSettingsSeeds();
