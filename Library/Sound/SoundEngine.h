#pragma once
// The sound engine. Only the fire-and-forget events that game elements play
// and the loading screen's volume factor are here so far; they play nothing
// before the engine is initialised.

#include "Library/Base/Singleton.h"

class Vector3;

class SoundEngine : public Singleton<SoundEngine>
{
public:
    // A 3D event by path at the position.
    void PlayEvent(const char* name, const Vector3& position);
    // The same by event id; negative ids are ignored.
    void PlayEvent(int id, const Vector3& position);

    // Fades the loading-screen volume factor to the value over the seconds.
    // Least form: the request is kept.
    void SetLoadingScreenFactor(float factor, float duration)
    {
        loadingScreenFactor = factor;
        loadingScreenFactorFadeTime = duration;
    }

    bool isInitalised = false;
    float loadingScreenFactor = 1.0f;
    float loadingScreenFactorFadeTime = 0.0f;
};
