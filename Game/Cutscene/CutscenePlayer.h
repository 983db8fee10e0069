#pragma once
// The cutscene player. Least body until it is built: only the two fields the
// file and loading code read. Header-only, so that the engine library can read
// them without linking the game.

#include "Library/Base/Singleton.h"

class CutscenePlayer : public Singleton<CutscenePlayer>
{
public:
    // A cutscene counts as requested or playing when either is set.
    bool parametersChanged = false; // a cutscene has been requested
    int state = 0;                  // 0: no cutscene video runs
};
