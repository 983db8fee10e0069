#pragma once
// The level's ambience. Least form until the ambience is built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class AmbiencePlayer : public Singleton<AmbiencePlayer>, public Object
{
public:
    const char* GetClassName() const override { return "AmbiencePlayer"; }

    void Init() { CallTrace::Record("AmbiencePlayer::Init"); }
    void Exit() { CallTrace::Record("AmbiencePlayer::Exit"); }
    void OnLevelExit() { CallTrace::Record("AmbiencePlayer::OnLevelExit"); }
    void Update(float) { CallTrace::Record("AmbiencePlayer::Update"); }
};
