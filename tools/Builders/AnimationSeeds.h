#pragma once
// The animation fixtures in the kit's three forms: the seed corpus of the
// animation-file fuzz target. The target tells the form by the first bytes
// (the sectioned magic, the pack header, else an image).

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeAnimationSeeds();

// Texts of animated figures (tools/Builders/AnimationText.h): the seed corpus
// of the target that reads them.
std::vector<NamedBlob> MakeAnimationTextSeeds();
