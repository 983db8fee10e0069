#pragma once
// The animation libraries, sequences and transitions. Least form until the
// animation system is built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class AnimationSystem : public Singleton<AnimationSystem>
{
public:
    void Init() { CallTrace::Record("AnimationSystem::Init"); }
    void Exit() { CallTrace::Record("AnimationSystem::Exit"); }
    void OnLevelExit() { CallTrace::Record("AnimationSystem::OnLevelExit"); }
    void Update(float) { CallTrace::Record("AnimationSystem::Update"); }
};
