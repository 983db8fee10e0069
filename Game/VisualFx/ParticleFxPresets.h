#pragma once
// Named particle presets. Least form until the particle effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class ParticleFxPresets : public Singleton<ParticleFxPresets>
{
public:
    void Init() { CallTrace::Record("ParticleFxPresets::Init"); }
    void Exit() { CallTrace::Record("ParticleFxPresets::Exit"); }
    void OnStartup() { CallTrace::Record("ParticleFxPresets::OnStartup"); }
};
