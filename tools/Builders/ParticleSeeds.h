#pragma once
// Particle-system elements as the settings writers write them, text and
// binary: the seed corpus of the particle-system fuzz target.

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeParticleSystemSeeds();
