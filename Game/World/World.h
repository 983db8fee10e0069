#pragma once
// The world holds the one loaded level. Only the active level is here so far.

#include "Library/Base/Singleton.h"

class Level;

class World : public Singleton<World>
{
public:
    // The loaded level, null when none.
    Level* activeLevel = nullptr;
};
