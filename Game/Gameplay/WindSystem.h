#pragma once
// The wind of the current level: a base strength with random gusts on a 2D
// direction, blended between stored profiles, with a strong-blow mechanic (a
// short calm, then a violent gust), a local barrier wind, a looping
// strong-wind sound that ducks the ambience, and an ice vignette while the
// wind is strong. Particles, snow, the cameras and the player read the
// strength and the vectors directly.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/SinFader.h"

class SoundEvent;
class Texture;

// The settings of one named wind.
class WindProfile : public Object
{
public:
    enum Variable
    {
        BASE_STRENGTH = 0,
        MIN_VARIANCE,
        MAX_VARIANCE,
        MIN_CHANGE_TIME,
        MAX_CHANGE_TIME,
        MIN_FADE_TIME,
        MAX_FADE_TIME,
        VARIABLE_COUNT,
    };

    const char* GetClassName() const override { return "WindProfile"; }
    // Section "WindProfile". A value that is not a finite number keeps the
    // member as it was, as a missing key does; values read are limited as
    // the setters limit them.
    void Serialize(Serializer* serializer, const char* name) override;

    // Values and player flags of another profile; the name stays.
    void CopyValues(const WindProfile& other);

    // Base strength 0..1, variances -1..1, then seconds between variance
    // changes and seconds of a variance fade, each minimum then maximum.
    float variables[VARIABLE_COUNT] = {};
    bool influencePlayer = false;
    // The wind pushes and damages the player.
    bool damagePlayer = false;

    // Shared by all profiles, written and read with each: the last profile
    // read sets them.
    static float damage;
    static float damageFrequency;
};

class WindSystem : public Singleton<WindSystem>, public Object
{
public:
    enum WindProfiles
    {
        PROFILE_WIND_1 = 0,
        PROFILE_WIND_2,
        PROFILE_WIND_3,
        PROFILE_MOVING_WIND,
        PROFILE_HAZARDOUS_WIND,
        PROFILE_COUNT,
    };
    static const char* const windProfileNames[PROFILE_COUNT];

    static constexpr const char* STRONG_WIND_SOUND = "zav_01/streams/strongwind";
    static constexpr const char* ICE_VIGNETTE_TEXTURE = "<CP>\\Hud\\Textures\\playerdamage_ice.tga";
    static constexpr float E = 2.7182817f;

    WindSystem();

    const char* GetClassName() const override { return "WindSystem"; }
    // An empty section "WindSystem".
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Once: joins the cast "Global" with the profiles, starts a first
    // variance change and computes the wind.
    void Init();
    void Exit();
    // Shuts the wind down and releases the strong-wind sound.
    void OnLevelExit();
    void Update(float dt);
    void Render2d();

    // ---- Steering (the level scripts) ----
    void SetWindDirection(const Vector2& newDirection);
    // Each setter limits its values and stops their running profile fade.
    void SetBaseStrength(float strength);
    void SetVariance(float minimum, float maximum);
    void SetChangeTime(float minimum, float maximum);
    void SetFadeTime(float minimum, float maximum);
    void ForceLoadProfile(WindProfiles profile);
    void FadeToProfile(WindProfiles profile, float seconds);
    // Fades everything to nothing, then shuts down.
    void Deactivate(float seconds);
    void PauseWind(float seconds);
    void ResumeWind();
    void SetDontChangeAmbience(bool dontChange, float volume);
    void ActivateWindBarrier(bool damages);
    void DeactivateWindBarrier();
    void SetWindBarrierVariables(const Vector2& barrierDirection, float strength);

    // ---- Queries ----
    bool WindPushesPlayer() const;
    bool WindDamagesPlayer() const;

    // A stored profile by index (null outside 0..4).
    WindProfile* GetProfile(int index);
    // The stored profile of that name, -1 when there is none.
    static int FindProfile(const char* name);
    // The name of the stored profile last loaded or faded to, "none" when
    // there is none.
    const char* GetProfileName() const;

    // ---- State, in the order the readers know it ----
    SinFader sinFader;
    Fader vignetteFader;
    bool isInitialized = false;
    bool shutdownCompletelyAfterFade = false;
    float currentWindStrength = 0.0f;
    float currentWindStrengthExp = 0.0f;
    float timeTillNextVarianceChange = 0.0f;
    Texture* iceVignette = nullptr;
    float maximumWindSpeed = 30.0f;
    // From this strength the wind pushes the player and sways the camera.
    float windInfluenceStrength = 0.8f;
    float windDamageStrength = 0.95f;
    WindProfile windProfiles[PROFILE_COUNT];
    WindProfile currentProfile;
    WindProfile strongBlowProfile;
    bool strongBlowProfileInUse = false;
    bool preparesForStrongBlow = false;
    bool strongBlowMechanicActive = false;
    bool isPaused = false;
    Vector2 direction = Vector2(0.0f, 0.0f);
    Vector2 windVector = Vector2(0.0f, 0.0f);
    // Unit (x, 0, y) of the direction.
    Vector3 windDirectionAsVector3 = Vector3::ZERO;
    Vector2 windSpeedVector = Vector2(0.0f, 0.0f);
    bool triggerStrongBlow = false;
    bool playerWasInProtection = false;
    bool shouldFade = false;
    float fadeProfileTime = 0.0f;
    WindProfile requestedProfile;
    // Change per second of each profile value while a profile fade runs.
    float deltaFadeValues[WindProfile::VARIABLE_COUNT] = {};
    // Volume ramp of the strong-wind sound; below 1 the sound plays at it.
    Fader strongWindVolumeFactor{1.0f};
    SoundEvent* strongWindSound = nullptr;
    bool dontChangeAbmience = false;
    float dynamicWindSoundVolume = 1.0f;
    float windBarrierStrength = 0.0f;
    Vector2 windBarrierDirection = Vector2(0.0f, 0.0f);
    Vector3 windBarrierDirectionAsVector3 = Vector3::ZERO;
    bool windBarrierActive = false;
    bool windBarrierDamages = false;
    bool profileLoaded = false;

private:
    void ShutDown();
    void UpdateFadeToProfile(float dt);
    void SetUpFadeValues();
    void ComputeAndStartNewVarianceFade(bool forced);
    void ComputeAndStartNewStrongBlowVarianceFade();
    void ComputeWind();
    void UpdateSound();
    void RenderIceVignette();
    void ReleaseVignette();

    bool vignetteRequested = false;
    // The stored profile last loaded or faded to (-1 none).
    int profileInForce = -1;
};
