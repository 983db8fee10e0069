#pragma once
// Small archives and pack files covering the formats' features: the seed
// corpora of the fuzz targets (written by `datatool seeds DIR`).

#include <string>
#include <utility>
#include <vector>

using NamedBlob = std::pair<std::string, std::vector<unsigned char>>;

// A seed of text (settings text, parameter texts).
inline NamedBlob TextBlob(const std::string& name, const std::string& text)
{
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// A fuzz target's corpus: its folder name and its inputs.
using SeedCorpus = std::pair<const char*, std::vector<NamedBlob>>;

// Writes each corpus to DIR/<folder>/<name>; false with the path that failed.
bool WriteSeedCorpora(const std::string& dir, const std::vector<SeedCorpus>& corpora, std::string& failed);

std::vector<NamedBlob> MakeArchiveSeeds();
std::vector<NamedBlob> MakePackFileSeeds();
