#pragma once
// Text settings of the level's sound set-up, sound presets, a preset object
// and both sound elements, as the settings writers write them: the seed
// corpus of the sound settings fuzz target, and the event project it reads
// them against.

#include "tools/Builders/ArchiveSeeds.h"
#include "tools/Builders/SoundProjectWriter.h"

#include <vector>

// Music, ambience (one short name in two folders), the negative-place stream
// and a 3D event with the parameters "sustain" and "flow".
SoundProjectDesc MakeSoundSettingsProject();
std::vector<NamedBlob> MakeSoundSettingsSeeds();
