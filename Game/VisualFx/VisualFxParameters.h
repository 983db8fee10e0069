#pragma once
// Tuning of the visual effects. Least form until the visual effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class VisualFxParameters : public Singleton<VisualFxParameters>
{
public:
    void Init() { CallTrace::Record("VisualFxParameters::Init"); }
    void Exit() { CallTrace::Record("VisualFxParameters::Exit"); }
    void OnLevelInit() { CallTrace::Record("VisualFxParameters::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("VisualFxParameters::OnLevelExit"); }
    void AddToGlobalCast() { CallTrace::Record("VisualFxParameters::AddToGlobalCast"); }
    void AddToLevelCast() { CallTrace::Record("VisualFxParameters::AddToLevelCast"); }
};
