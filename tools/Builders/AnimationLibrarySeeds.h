#pragma once
// Animation libraries as text over the writer's rig ("Hero" with the
// animations "walk" and "wave"): the seed corpus of the animation-library
// fuzz target, and the library the animation benchmark plays.

#include "tools/Builders/ArchiveSeeds.h"

#include <string>
#include <vector>

// The rig's files as the fuzz target and the benchmark put them on their disc:
// "<CP>/Models/hero.gr2", "<CP>/Anims/walk.gr2", "<PP>/Anims/wave.grz".
std::string AnimationLibraryText();
std::vector<NamedBlob> MakeAnimationLibrarySeeds();
