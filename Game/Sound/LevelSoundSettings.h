#pragma once
// A level's sound set-up. Least form until the level sound settings are built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class LevelSoundSettings : public Singleton<LevelSoundSettings>, public Object
{
public:
    const char* GetClassName() const override { return "LevelSoundSettings"; }

    void Init() { CallTrace::Record("LevelSoundSettings::Init"); }
    void Exit() { CallTrace::Record("LevelSoundSettings::Exit"); }
};
