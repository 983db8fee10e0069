#pragma once
// The sound engine. Only the fire-and-forget events that game elements play
// are here so far; they play nothing before the engine is initialised.

#include "Library/Base/Singleton.h"

class Vector3;

class SoundEngine : public Singleton<SoundEngine>
{
public:
    // A 3D event by path at the position.
    void PlayEvent(const char* name, const Vector3& position);
    // The same by event id; negative ids are ignored.
    void PlayEvent(int id, const Vector3& position);

    bool isInitalised = false;
};
