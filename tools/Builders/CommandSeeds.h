#pragma once
// Script commands and conditions as script text, each behind the bytes with
// which its fuzz target picks the class: the seed corpora of the player,
// sound, trigger and cutscene command fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakePlayerScriptSeeds();
std::vector<NamedBlob> MakeSoundCommandSeeds();
std::vector<NamedBlob> MakeTriggerCommandSeeds();
std::vector<NamedBlob> MakeCutsceneSeeds();
