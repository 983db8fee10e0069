#pragma once
// Falling snow. Least form until the environment effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class SnowManager : public Singleton<SnowManager>
{
public:
    void Init() { CallTrace::Record("SnowManager::Init"); }
    void Exit() { CallTrace::Record("SnowManager::Exit"); }
    void OnLevelInit() { CallTrace::Record("SnowManager::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("SnowManager::OnLevelExit"); }
    void UpdateAndRender(float) { CallTrace::Record("SnowManager::UpdateAndRender"); }

    // Set every frame by the sensing view; least form: kept as given.
    bool isInSenseMode = false;
    float shadowIntensity = 0.0f;
};
