#pragma once
// Negative places: stretches of a level where sound and screen effects, and
// in a shadow rift also damage, weigh on the player. One intensity 0..1 made
// of a scripted base, an addition while enemies are near the camera and a
// short addition when an enemy passes through the player. The total drives
// the sensing view's minimums, an ambience layer and the music; the base
// rolls the chase camera. A shadow rift flashes on entry, pauses the wind,
// tints the desaturation, turns the snow to its shadow variant and hurts.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

class NegativePlace : public Singleton<NegativePlace>, public Object
{
public:
    static constexpr float ENEMY_NEAR = 2.0f;
    static constexpr float ENEMY_FAR = 5.0f;
    static constexpr float ENEMY_FADE_TIME = 0.5f;
    static constexpr float AMBIENCE_FACTOR = 0.25f;
    static constexpr float SOUND_FADE_TIME = 0.5f;

    NegativePlace();

    const char* GetClassName() const override { return "NegativePlace"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Joins the cast "Global" as "NegativePlaces".
    void Init();
    void Exit();
    // All three intensities 0 at once, the rift flag cleared (the wind stays as it is).
    void Reset();
    void Update(float dt);

    // The base fades to value (limited to 0..1) over the seconds; a value above
    // nothing makes the effect active at once.
    void SetIntensity(float value, float seconds);
    // The first entry flashes the screen, pauses the wind and restarts the
    // damage timer; every entry sets the base intensity.
    void EnterShadowRift(float value, float seconds);

    // Base plus both additions, limited to 0..1.
    float GetTotalIntensity() const;

    bool isInitialised = false;
    bool isActive = false;
    float activeTime = 0.0f;
    Fader intensity{0.0f};
    Fader enemyAdditionalIntensity{0.0f};
    Fader enemyPenetrationAdditionalIntensity{0.0f};
    float maxCameraTilt = 0.0523599f;
    float maxNoiseIntensity = 0.2f;
    float maxVignetteIntensity = 1.0f;
    float maxDesaturation = 0.5f;
    float maxDamage = 0.015f;
    float damageTime = 1.5f;
    float damageTimer = 0.0f;
    Color flashColor = Color(0.5f, 0.0f, 0.0f, 0.8f);
    float flashFadeInTime = 0.05f;
    float flashStayTime = 0.01f;
    float flashFadeOutTime = 1.0f;
    float snowGravity = 0.0f;
    float snowScale = 1.0f;
    Color shadowRiftTint = Color(1.0f, 0.0f, 0.0f, 1.0f);
    bool isShadowRift = false;

private:
    void UpdateEnemyNegativePlace(float dt);
    void ApplyRiftDamage(float dt);
};
