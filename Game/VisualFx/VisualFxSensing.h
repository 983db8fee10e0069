#pragma once
// The sensing view. Least form until the visual effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Graphics/RenderStates.h"

class EnergyTransfer;

class VisualFxSensing : public Singleton<VisualFxSensing>
{
public:
    void Init() { CallTrace::Record("VisualFxSensing::Init"); }
    void Exit() { CallTrace::Record("VisualFxSensing::Exit"); }
    void OnLevelInit() { CallTrace::Record("VisualFxSensing::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("VisualFxSensing::OnLevelExit"); }
    void AddToLevelCast() { CallTrace::Record("VisualFxSensing::AddToLevelCast"); }
    void Update(float) { CallTrace::Record("VisualFxSensing::Update"); }
    void OnRenderingStarted() { CallTrace::Record("VisualFxSensing::OnRenderingStarted"); }
    void Render() { CallTrace::Record("VisualFxSensing::Render"); }
    void Render2d() { CallTrace::Record("VisualFxSensing::Render2d"); }
    // True when the sensing view set the fog itself; never, until it exists.
    bool HandleFog(RenderStatesBuffer*) { return false; }
    // How far the sensing view has faded in (0 to 1); 0 until it exists.
    float GetFadeAmount() const { return fadeAmount; }
    float fadeAmount = 0.0f;

    // The bands of energy it draws, when present (not owned in this form).
    EnergyTransfer* energyTransfer = nullptr;
    EnergyTransfer* enemyEnergyTransfer = nullptr;
};
