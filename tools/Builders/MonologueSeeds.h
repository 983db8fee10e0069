#pragma once
// Seed corpus of the inner monologue's lines files ("voice_<language>.xml"):
// well-formed files, entries and lines with attributes missing or out of
// range, and files with the wrong root (written by `datatool seeds DIR`).

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeMonologueLinesSeeds();
