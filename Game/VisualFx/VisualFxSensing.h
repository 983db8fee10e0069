#pragma once
// The player's sensing view of the ghost world. One fade amount, 0 (normal
// view) to 1 (full sensing), moves toward the fade direction; every frame it
// drives the image space's desaturation and tint, the ghost material's
// global factors, the snow's shadow blend and sense mode, a fog closing in,
// the sky colour, a noise overlay, the eye vignette, the damage overlay,
// the distortion over the particles outlining sensible objects and the
// fading of every registered sensible element. It owns the two energy
// bands of symbol ripping and the parameter blocks.

#include "Game/VisualFx/VisualFxSensingParams.h"
#include "Library/Base/Singleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Util/Color.h"

#include <vector>

class AuraShader;
class EnergyTransfer;
class GeParticleSystem;
class SensibleElement;
class Texture;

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
    enum Effect
    {
        EFFECT_PROPS = 0,
        EFFECT_SENSIBLE_INVERSE = 1,
        EFFECT_COUNT = 2,
    };

    VisualFxSensing() = default;
    ~VisualFxSensing() override;

    void Init();
    void Exit();
    void OnLevelInit();
    void OnLevelExit();
    void AddToLevelCast();
    void OnRenderingStarted() {}
    void Update(float seconds);
    // The aura distortion over the outline particles.
    void Render();
    // Noise and the eye vignette.
    void Render2d();
    // The enemy pass: the queued enemies, then the ghost particles drawn after them.
    void RenderEnemies();
    // True (and the fog set in the buffer) while the view is enabled.
    bool HandleFog(RenderStatesBuffer* buffer);
    // True (the sky colour given, the fog switched off in the buffer) while
    // the view is enabled.
    bool HandleSkydomeFog(Color& color, RenderStatesBuffer* buffer);

    void Fade(FadeDirection direction);
    // Clamped to 0..1; enables the view exactly when not 0.
    void SetFadeAmount(float amount);
    // 1 while the player shows rip symbols always.
    float GetFadeAmount() const;
    void AddGhostPenetration(float value);
    void ShowDamageEffect(float intensity, float seconds, DamageEffect effect);
    GeParticleSystem* GetEffect(Effect effect) const { return effect >= 0 && effect < EFFECT_COUNT ? effects[effect] : nullptr; }
    void RegisterSensibleElement(SensibleElement* element);
    void UnregisterSensibleElement(SensibleElement* element);
    // The values in use (null before Init).
    VisualFxSensingParams* GetParams() const { return globalParams; }
    VisualFxSensingParams* GetLevelParams() const { return levelParams; }
    const std::vector<SensibleElement*>& GetSensibleElements() const { return sensibleElements; }

    FadeDirection fadeDirection = FADE_OUT;
    float fadeAmount = 0.0f;
    // Lower bounds and tint written every frame by the shadow-rift place.
    float noiseMinimum = 0.0f;
    float vignetteMinimum = 0.0f;
    float desaturationMinimum = 0.0f;
    Color desaturationTint = Color::WHITE;
    float ghostEffectMinimum = 0.0f;
    float shadowSnowMinimum = 0.0f;
    // 0..1, rises while an enemy passes through the player.
    float ghostPenetration = 0.0f;
    float damageTimer = 0.0f;
    float damageTime = 0.0f;
    float damageIntensity = 0.0f;
    float damageMaxIntensity = 0.0f;
    DamageEffect currentDamageEffect = DAMAGE_NORMAL;
    bool isEnabled = false;
    // For callers that drive the amount by hand.
    bool enableManualFading = false;
    GeParticleSystem* effects[EFFECT_COUNT] = {};
    Texture* damageTexture = nullptr;
    Texture* noiseTexture2 = nullptr;
    Texture* distortTexture = nullptr;
    float noiseTime = 0.0f;
    float noiseFactor = 0.0f;
    AuraShader* distortTechnique = nullptr;
    EnergyTransfer* energyTransfer = nullptr;
    EnergyTransfer* enemyEnergyTransfer = nullptr;
    // Set each frame by a rippable object drawn in range.
    bool isRippableObjectInRange = false;
    float auraColorFactor = 0.0f;

    // The vignette's 64 segments, as RenderEye sends them (tests).
    static constexpr int EYE_SEGMENTS = 64;
    // Emitter entries each effect's particle system has room for: one a
    // sensible element emitting its outline.
    static constexpr unsigned EFFECT_EMITTERS = 64;

private:
    void RenderEye();

    std::vector<SensibleElement*> sensibleElements;
    VisualFxSensingParams* globalParams = nullptr;
    VisualFxSensingParams* levelParams = nullptr;
};
