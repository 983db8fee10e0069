#pragma once
// Effects made of several particle systems. Least form until the particle
// effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class MultiParticleSystemEffects : public Singleton<MultiParticleSystemEffects>
{
public:
    void Init() { CallTrace::Record("MultiParticleSystemEffects::Init"); }
    void InitAfterLoading() { CallTrace::Record("MultiParticleSystemEffects::InitAfterLoading"); }
    void Exit() { CallTrace::Record("MultiParticleSystemEffects::Exit"); }
    void OnLevelInit() { CallTrace::Record("MultiParticleSystemEffects::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("MultiParticleSystemEffects::OnLevelExit"); }
    void Update(float) { CallTrace::Record("MultiParticleSystemEffects::Update"); }
};
