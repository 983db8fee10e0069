#pragma once
// Pairs of irradiance files covering the formats, as the irradiance fuzz
// target takes them: one byte with the grid header's length, the header,
// then the probe file.

#include "tools/Builders/ArchiveSeeds.h"

#include <cstdint>
#include <vector>

class IrradianceWriter;

std::vector<unsigned char> JoinIrradianceSeed(const std::vector<uint8_t>& pci, const std::vector<uint8_t>& irv);
std::vector<NamedBlob> MakeIrradianceSeeds();
