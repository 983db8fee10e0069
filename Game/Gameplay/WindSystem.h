#pragma once
// Wind. Least form until the environment effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class WindSystem : public Singleton<WindSystem>
{
public:
    void Init() { CallTrace::Record("WindSystem::Init"); }
    void Exit() { CallTrace::Record("WindSystem::Exit"); }
    void OnLevelExit() { CallTrace::Record("WindSystem::OnLevelExit"); }
    void Update(float) { CallTrace::Record("WindSystem::Update"); }
    void Render2d() { CallTrace::Record("WindSystem::Render2d"); }
};
