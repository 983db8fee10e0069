#pragma once
// The seeds of the camera commands' fuzz target: a byte choosing the command
// (in the target's order: camera effect, camera change, camera control,
// player camera, camera profile, dolly look-at), then the command as script
// text with values that reach its branches and elements the target names
// ("Scene", "Shake", "Close", "Dolly").

#include "tools/Builders/ArchiveSeeds.h"

#include <vector>

std::vector<NamedBlob> MakeCameraCommandSeeds();
