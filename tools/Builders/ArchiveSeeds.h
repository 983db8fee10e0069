#pragma once
// Small archives and pack files covering the formats' features: the seed
// corpora of the fuzz targets (written by `datatool seeds DIR`).

#include <string>
#include <utility>
#include <vector>

using NamedBlob = std::pair<std::string, std::vector<unsigned char>>;

std::vector<NamedBlob> MakeArchiveSeeds();
std::vector<NamedBlob> MakePackFileSeeds();
