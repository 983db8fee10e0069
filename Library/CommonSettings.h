#pragma once
// The engine-wide settings. Least form: the fields the input mapper and the
// loading screen read, with their defaults; the engine settings object
// (serialization, languages, paths) completes it.

#include "Library/Base/Singleton.h"

class CommonSettings : public Singleton<CommonSettings>
{
public:
    bool letterBox = true;
    float letterBoxAspect = 16.0f / 9.0f;
    int maxFps = 30;
    float keyRepeatInitialDelay = 0.5f;
    float keyRepeatInterval = 0.1f;
    bool renderMemoryMap = false;
};
