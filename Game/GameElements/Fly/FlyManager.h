#pragma once
// Swarms of flies. Least form until the ambient elements are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class FlyManager : public Singleton<FlyManager>
{
public:
    void Init() { CallTrace::Record("FlyManager::Init"); }
    void Exit() { CallTrace::Record("FlyManager::Exit"); }
    void OnLevelInit() { CallTrace::Record("FlyManager::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("FlyManager::OnLevelExit"); }
    void Update(float) { CallTrace::Record("FlyManager::Update"); }
    void Render() { CallTrace::Record("FlyManager::Render"); }
};
