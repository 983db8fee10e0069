#pragma once
// The sensing view. Least form until the visual effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Graphics/RenderStates.h"

class EnergyTransfer;

class VisualFxSensing : public Singleton<VisualFxSensing>
{
public:
    enum FadeDirection
    {
        FADE_IN = 0,
        FADE_OUT = 1,
    };
    enum DamageEffect
    {
        DAMAGE_NORMAL = 0,
        DAMAGE_ICE = 1,
    };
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
    // Held only, until the view draws them.
    void Fade(FadeDirection direction)
    {
        fadeDirection = direction;
        isEnabled = true;
    }
    void ShowDamageEffect(float intensity, float seconds, DamageEffect effect)
    {
        damageMaxIntensity = intensity < 0.0f ? 0.0f : (intensity > 1.0f ? 1.0f : intensity);
        damageTime = seconds;
        currentDamageEffect = effect;
    }
    FadeDirection fadeDirection = FADE_OUT;
    bool isEnabled = false;
    float damageMaxIntensity = 0.0f;
    float damageTime = 0.0f;
    DamageEffect currentDamageEffect = DAMAGE_NORMAL;

    // The bands of energy it draws, when present (not owned in this form).
    EnergyTransfer* energyTransfer = nullptr;
    EnergyTransfer* enemyEnergyTransfer = nullptr;
};
