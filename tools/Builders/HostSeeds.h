#pragma once
// Seed corpora of the fuzz targets whose inputs are not archives, settings
// or visibility files: disc paths, input scripts, triangle trees, motion
// classifiers and display lists (written by `datatool seeds DIR`).

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeDiscPathSeeds();
std::vector<NamedBlob> MakeInputScriptSeeds();
// Blobs over the fuzz target's vertex array: vertex i is (i, i % 7, i % 5), 64 of them.
std::vector<NamedBlob> MakeTriangleTreeSeeds();
std::vector<NamedBlob> MakeMotionClassifierSeeds();
// The target's 8-byte header (a description byte per attribute: PNMTXIDX,
// POS, NRM, CLR0, TEX0; the vertex format; the array length and stride),
// then the display list.
std::vector<NamedBlob> MakeDisplayListSeeds();
