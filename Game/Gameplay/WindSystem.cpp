/*
 * Blends a wind profile's base strength with random gusts into one strength from 0 to 1, which
 * drives the push and damage queries, the wind sound, the ambience volume and an ice vignette.
 * Setters and profile fades change currentProfile; sinFader holds the gust that is added to its
 * base. Update moves the profile first, then picks the next gust, advances the faders, and only
 * then computes the strength and the sound from them. A strong blow takes over the gust, while a
 * wind barrier replaces the whole result. ShutDown returns the wind to rest, and OnLevelExit also
 * releases the sound.
 */
#include "Game/Gameplay/WindSystem.h"

#include "Game/Player/Player.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Util/String.h"

#include <cmath>
#include <cstring>

// Static, so all profiles share these two values. Each profile's Serialize passes them through,
// and the last one read sets them for all.
float WindProfile::damage = 0.1f;
float WindProfile::damageFrequency = 3.0f;

// The index is shared with windProfiles and the profile numbers, so the order matters. The names
// also become cast member names and are what FindProfile compares.
const char* const WindSystem::windProfileNames[PROFILE_COUNT] = {"Wind 1", "Wind 2", "Wind 3", "Moving Wind",
                                                                 "Hazardous Wind"};

namespace
{
constexpr const char* CAST_NAME = "Global";
constexpr const char* PROFILE_PREFIX = "WindProfiles|";
constexpr const char* STRONG_BLOW_NAME = "WindProfiles|After Blow";
constexpr const char* SYSTEM_NAME = "WindSystem|WindSystem";

constexpr float CALM_FADE_TIME = 0.1f;
constexpr float CALM_TIME = 1.0f;
constexpr float CALM_AMBIENCE_LEVEL = 0.1f;
constexpr float CALM_AMBIENCE_FADE_TIME = 0.2f;
constexpr float FORCED_FADE_TIME = 1.0f;
// Holds one blow for six minutes, unless the mechanic is switched off before.
constexpr float STRONG_BLOW_TIME = 360.0f;
constexpr float SOUND_FADE_IN_TIME = 1.0f;
constexpr float SOUND_FADE_OUT_TIME = 2.0f;
constexpr float AMBIENCE_RETURN_TIME = 1.0f;
constexpr float PROTECTED_VOLUME = 0.3f;
constexpr float RAMP_RESTART_VOLUME = 0.99f;
constexpr float RAMP_TIME = 1.0f;
constexpr float AMBIENCE_SET_VOLUME = 0.95f;
constexpr float DUCKED_AMBIENCE_LEVEL = 0.25f;
constexpr float VIGNETTE_FADE_TIME = 0.5f;
constexpr float VIGNETTE_ALPHA = 0.7f;

// Indexed by the same number as WindProfile::variables; a changed order would read values into the
// wrong slots.
const char* const VARIABLE_KEYS[WindProfile::VARIABLE_COUNT] = {
    "Base Strength",
    "Minimum Variance",
    "Maximum Variance",
    "Min Time between variance changes",
    "Max Time between variance changes",
    "Min fade time",
    "Max fade time",
};

float Uniform(float minimum, float maximum)
{
    return minimum + (maximum - minimum) * static_cast<float>(Random::Int()) * Random::INV_RAND_MAX_FLOAT;
}

// The second component becomes z, and y stays 0. Only the direction is kept, not the length.
Vector3 GroundDirection(const Vector2& v)
{
    Vector3 direction(v.x, 0.0f, v.y);
    direction.Normalize();
    return direction;
}
} // namespace

// ---- WindProfile ----------------------------------------------------------------------

void WindProfile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("WindProfile", name);
    for (int i = 0; i < VARIABLE_COUNT; ++i)
        SerializeFinite(serializer, VARIABLE_KEYS[i], variables[i]);
    if (serializer->IsReading())
    {
        // A fade takes a stored profile's values as they are: they keep the
        // ranges the setters give.
        variables[BASE_STRENGTH] = Math::Clamp(variables[BASE_STRENGTH], 0.0f, 1.0f);
        for (int i = MIN_VARIANCE; i <= MAX_VARIANCE; ++i)
            variables[i] = Math::Clamp(variables[i], -1.0f, 1.0f);
        for (int i = MIN_CHANGE_TIME; i < VARIABLE_COUNT; ++i)
            variables[i] = variables[i] < 0.0f ? 0.0f : variables[i];
    }
    serializer->Update("Influence Player", &influencePlayer);
    serializer->Update("Damage Player", &damagePlayer);
    SerializeFinite(serializer, "Damage", damage);
    SerializeFinite(serializer, "Damage frequency", damageFrequency);
    serializer->SectionEnd();
}

// The damage values are left out because they are static and already shared.
void WindProfile::CopyValues(const WindProfile& other)
{
    for (int i = 0; i < VARIABLE_COUNT; ++i)
        variables[i] = other.variables[i];
    influencePlayer = other.influencePlayer;
    damagePlayer = other.damagePlayer;
}

// ---- WindSystem -----------------------------------------------------------------------

WindSystem::WindSystem()
{
    // A new gust fader stands at 1 until set: no gust before Init.
    sinFader.SetFade(0.0f);
    float* blow = strongBlowProfile.variables;
    // Base plus variance gives 0.96 to 0.99, just below the limit of 1, so the variance is not cut
    // off. The change times only have to differ from 0 here: the blow's length comes from
    // STRONG_BLOW_TIME.
    blow[WindProfile::BASE_STRENGTH] = 0.95f;
    blow[WindProfile::MIN_VARIANCE] = 0.01f;
    blow[WindProfile::MAX_VARIANCE] = 0.04f;
    blow[WindProfile::MIN_CHANGE_TIME] = 1.0f;
    blow[WindProfile::MAX_CHANGE_TIME] = 3.0f;
    blow[WindProfile::MIN_FADE_TIME] = 0.5f;
    blow[WindProfile::MAX_FADE_TIME] = 1.0f;
    strongBlowProfile.influencePlayer = true;
    strongBlowProfile.damagePlayer = true;
}

void WindSystem::Init()
{
    // Joins the cast only the first time; a later Init just restarts the faders and the gust.
    if (!isInitialized)
    {
        if (Cast* cast = CastManager::Instance().GetCast(CAST_NAME))
        {
            for (int i = 0; i < PROFILE_COUNT; ++i)
            {
                const String name = String::Create("%s%s", PROFILE_PREFIX, windProfileNames[i]);
                cast->AddMember(&windProfiles[i], name.c_str(), false, false);
            }
            cast->AddMember(&strongBlowProfile, STRONG_BLOW_NAME, false, false);
            cast->AddMember(this, SYSTEM_NAME, false, false);
        }
        else
        {
            Error("WindSystem: there is no cast \"%s\" to join\n", CAST_NAME);
        }
    }
    sinFader.SetFade(0.0f);
    vignetteFader.SetFade(0.0f);
    // The gust is chosen before ComputeWind, so that the first strength is in place before any
    // Update.
    ComputeAndStartNewVarianceFade(false);
    ComputeWind();
    isInitialized = true;
}

void WindSystem::Exit()
{
    // Runs even without an Init, so the sound and the vignette are given back in any case.
    OnLevelExit();
    if (isInitialized)
        if (Cast* cast = CastManager::Instance().GetCast(CAST_NAME))
        {
            // The cast was given the addresses of these members, so they are taken out again one
            // by one.
            for (WindProfile& profile : windProfiles)
                cast->RemoveMember(&profile);
            cast->RemoveMember(&strongBlowProfile);
            cast->RemoveMember(this);
        }
    isInitialized = false;
}

void WindSystem::OnLevelExit()
{
    ShutDown();
    if (strongWindSound != nullptr)
        SoundEngine::Instance().ReleaseEvent(strongWindSound);
    strongWindSound = nullptr;
    strongWindVolumeFactor.SetFade(1.0f);
    dontChangeAbmience = false;
}

// Puts profile, gust, barrier and vignette back to rest. The sound is left alone: when a
// Deactivate fade ends here, UpdateSound still runs in the same Update and can fade it out. A
// pause also stays in force, since isPaused is not touched.
void WindSystem::ShutDown()
{
    shutdownCompletelyAfterFade = false;
    currentProfile.CopyValues(WindProfile());
    requestedProfile.CopyValues(WindProfile());
    for (float& delta : deltaFadeValues)
        delta = 0.0f;
    shouldFade = false;
    timeTillNextVarianceChange = 0.0f;
    direction = Vector2(0.0f, 0.0f);
    windDirectionAsVector3 = Vector3::ZERO;
    currentWindStrength = 0.0f;
    currentWindStrengthExp = 0.0f;
    windVector = Vector2(0.0f, 0.0f);
    windSpeedVector = Vector2(0.0f, 0.0f);
    strongBlowMechanicActive = false;
    strongBlowProfileInUse = false;
    sinFader.SetFade(0.0f);
    vignetteFader.SetFade(0.0f);
    windBarrierStrength = 0.0f;
    windBarrierDirection = Vector2(0.0f, 0.0f);
    windBarrierDirectionAsVector3 = Vector3::ZERO;
    windBarrierActive = false;
    windBarrierDamages = false;
    // No profile is in force, so GetProfileName answers "none".
    profileInForce = -1;
    ReleaseVignette();
}

void WindSystem::ReleaseVignette()
{
    if (iceVignette != nullptr)
        iceVignette->RemoveReference();
    iceVignette = nullptr;
    // Lets the next draw ask for the picture again, for example in the next level.
    vignetteRequested = false;
}

// ---- Steering -------------------------------------------------------------------------

void WindSystem::SetWindDirection(const Vector2& newDirection)
{
    // The vector keeps its length, and ComputeWind multiplies it by the strength. The 3D copy is
    // normalised, so the two can differ in length.
    direction = newDirection;
    windDirectionAsVector3 = GroundDirection(direction);
}

void WindSystem::SetBaseStrength(float strength)
{
    currentProfile.variables[WindProfile::BASE_STRENGTH] = Math::Clamp(strength, 0.0f, 1.0f);
    // A difference of 0 means "no fade" to UpdateFadeToProfile. Without this, a running profile
    // fade would pull the new value away again; the other setters do the same.
    deltaFadeValues[WindProfile::BASE_STRENGTH] = 0.0f;
}

void WindSystem::SetVariance(float minimum, float maximum)
{
    // Negative variance is allowed and pulls the wind below its base: base 0.5 with -0.2 to 0.3
    // gives strengths from 0.3 to 0.8.
    currentProfile.variables[WindProfile::MIN_VARIANCE] = Math::Clamp(minimum, -1.0f, 1.0f);
    currentProfile.variables[WindProfile::MAX_VARIANCE] = Math::Clamp(maximum, -1.0f, 1.0f);
    deltaFadeValues[WindProfile::MIN_VARIANCE] = 0.0f;
    deltaFadeValues[WindProfile::MAX_VARIANCE] = 0.0f;
}

void WindSystem::SetChangeTime(float minimum, float maximum)
{
    // Two times of 0 have a meaning of their own: no new gusts are started.
    currentProfile.variables[WindProfile::MIN_CHANGE_TIME] = minimum < 0.0f ? 0.0f : minimum;
    currentProfile.variables[WindProfile::MAX_CHANGE_TIME] = maximum < 0.0f ? 0.0f : maximum;
    deltaFadeValues[WindProfile::MIN_CHANGE_TIME] = 0.0f;
    deltaFadeValues[WindProfile::MAX_CHANGE_TIME] = 0.0f;
}

void WindSystem::SetFadeTime(float minimum, float maximum)
{
    currentProfile.variables[WindProfile::MIN_FADE_TIME] = minimum < 0.0f ? 0.0f : minimum;
    currentProfile.variables[WindProfile::MAX_FADE_TIME] = maximum < 0.0f ? 0.0f : maximum;
    deltaFadeValues[WindProfile::MIN_FADE_TIME] = 0.0f;
    deltaFadeValues[WindProfile::MAX_FADE_TIME] = 0.0f;
}

// Takes a stored profile over at once. It goes through the setters, so the limits hold and the
// fades of these values are cancelled. The running gust is not cut short; the new variance counts
// from the next one.
void WindSystem::ForceLoadProfile(WindProfiles profile)
{
    const WindProfile* stored = GetProfile(profile);
    if (stored == nullptr)
        return;
    const float* v = stored->variables;
    SetBaseStrength(v[WindProfile::BASE_STRENGTH]);
    SetVariance(v[WindProfile::MIN_VARIANCE], v[WindProfile::MAX_VARIANCE]);
    SetChangeTime(v[WindProfile::MIN_CHANGE_TIME], v[WindProfile::MAX_CHANGE_TIME]);
    SetFadeTime(v[WindProfile::MIN_FADE_TIME], v[WindProfile::MAX_FADE_TIME]);
    currentProfile.influencePlayer = stored->influencePlayer;
    currentProfile.damagePlayer = stored->damagePlayer;
    profileLoaded = true;
    profileInForce = profile;
}

// Only the seven numbers fade; the push and damage flags change at once. An unknown profile leaves
// everything as it was.
void WindSystem::FadeToProfile(WindProfiles profile, float seconds)
{
    const WindProfile* stored = GetProfile(profile);
    if (stored == nullptr)
        return;
    requestedProfile.CopyValues(*stored);
    fadeProfileTime = seconds;
    // Needs requestedProfile and fadeProfileTime, so both are set before it.
    SetUpFadeValues();
    currentProfile.influencePlayer = stored->influencePlayer;
    currentProfile.damagePlayer = stored->damagePlayer;
    shouldFade = true;
    profileLoaded = true;
    profileInForce = profile;
}

void WindSystem::Deactivate(float seconds)
{
    // A default profile is the target. The push and damage flags of the current one stay until
    // ShutDown clears them at the end of the fade.
    requestedProfile.CopyValues(WindProfile());
    fadeProfileTime = seconds;
    SetUpFadeValues();
    shouldFade = true;
    shutdownCompletelyAfterFade = true;
    // Update notices that the blow is still in use and starts a normal gust in its place.
    strongBlowMechanicActive = false;
}

// A fade of no time would divide by zero: its values are marked by their
// difference and taken whole at the next update.
void WindSystem::SetUpFadeValues()
{
    // The negated test also treats a NaN time as instant.
    const bool instant = !(fadeProfileTime > Math::FLOAT_EPSILON);
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
    {
        const float difference = requestedProfile.variables[i] - currentProfile.variables[i];
        // A rate per second, or the bare difference for an instant fade. From 0.2 to 0.8 in 3
        // seconds the rate is 0.2, so an update of 0.5 seconds adds 0.1.
        deltaFadeValues[i] = difference == 0.0f ? 0.0f : instant ? difference : difference / fadeProfileTime;
    }
}

void WindSystem::UpdateFadeToProfile(float dt)
{
    // Cleared first, then set again by any value that has not arrived, so it ends up false only
    // when all are done.
    shouldFade = false;
    const bool instant = !(fadeProfileTime > Math::FLOAT_EPSILON);
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
    {
        float& delta = deltaFadeValues[i];
        if (delta == 0.0f)
            continue;
        float& value = currentProfile.variables[i];
        const float requested = requestedProfile.variables[i];
        if (!instant)
            value += dt * delta;
        // The sign of the rate tells from which side the target is reached. The value is then set
        // exactly, so a long dt cannot overshoot.
        if (instant || (delta > 0.0f && value >= requested) || (delta < 0.0f && value <= requested))
        {
            value = requested;
            delta = 0.0f;
        }
        else
        {
            shouldFade = true;
        }
    }
    // Stands after the loop, because ShutDown resets the same values the loop works on.
    if (!shouldFade && shutdownCompletelyAfterFade)
        ShutDown();
}

// Fades the gust to minus the base, so that their sum is 0: base 0.6 needs a gust of -0.6. Update
// goes on advancing this fade while paused but starts no new gust. A barrier still blows, since
// ComputeWind does not look at the pause.
void WindSystem::PauseWind(float seconds)
{
    timeTillNextVarianceChange = 0.0f;
    sinFader.FadeTo(-currentProfile.variables[WindProfile::BASE_STRENGTH], seconds);
    isPaused = true;
}

void WindSystem::ResumeWind()
{
    // PauseWind left the gust timer at 0, so the next Update starts a new gust straight away.
    isPaused = false;
}

void WindSystem::SetDontChangeAmbience(bool dontChange, float volume)
{
    dontChangeAbmience = dontChange;
    // Acts as an upper limit in UpdateSound: a louder wind sound is lowered to it, a quieter one
    // is left alone.
    dynamicWindSoundVolume = Math::Clamp(volume, 0.0f, 1.0f);
}

// Direction and strength come separately from SetWindBarrierVariables and are kept across a
// deactivation.
void WindSystem::ActivateWindBarrier(bool damages)
{
    windBarrierActive = true;
    windBarrierDamages = damages;
}

void WindSystem::DeactivateWindBarrier()
{
    windBarrierActive = false;
    windBarrierDamages = false;
}

void WindSystem::SetWindBarrierVariables(const Vector2& barrierDirection, float strength)
{
    windBarrierDirection = barrierDirection;
    windBarrierStrength = strength;
    windBarrierDirectionAsVector3 = GroundDirection(barrierDirection);
}

// ---- Queries --------------------------------------------------------------------------

bool WindSystem::WindPushesPlayer() const
{
    // Permission alone is not enough: the strength must also reach the threshold. The strong blow
    // and the barrier give permission even if the profile does not.
    const bool allowed = currentProfile.influencePlayer || windBarrierActive || strongBlowMechanicActive;
    return allowed && currentWindStrength >= windInfluenceStrength;
}

bool WindSystem::WindDamagesPlayer() const
{
    const bool allowed =
        currentProfile.damagePlayer || (windBarrierActive && windBarrierDamages) || strongBlowMechanicActive;
    return allowed && currentWindStrength >= windDamageStrength;
}

WindProfile* WindSystem::GetProfile(int index)
{
    return index >= 0 && index < PROFILE_COUNT ? &windProfiles[index] : nullptr;
}

// Compares the whole name, case included. The -1 for a null or unknown name can be passed to
// GetProfile, which turns it into null.
int WindSystem::FindProfile(const char* name)
{
    if (name != nullptr)
        for (int i = 0; i < PROFILE_COUNT; ++i)
            if (std::strcmp(windProfileNames[i], name) == 0)
                return i;
    return -1;
}

const char* WindSystem::GetProfileName() const
{
    return profileInForce >= 0 && profileInForce < PROFILE_COUNT ? windProfileNames[profileInForce] : "none";
}

// ---- Per frame ------------------------------------------------------------------------

void WindSystem::Update(float dt)
{
    strongWindVolumeFactor.Update(dt);
    // Before the gust logic, so that the calm and any new gust start from the base that holds this
    // frame.
    if (shouldFade)
        UpdateFadeToProfile(dt);

    if (!isPaused)
    {
        // First of three stages: calm, blow, normal gust. The gust goes to minus the base in 0.1
        // seconds and the timer holds that calm for 1 second. Testing both flags makes this run
        // once per blow.
        if (strongBlowMechanicActive && !preparesForStrongBlow && !strongBlowProfileInUse)
        {
            // The calm before the blow.
            sinFader.FadeTo(-currentProfile.variables[WindProfile::BASE_STRENGTH], CALM_FADE_TIME);
            timeTillNextVarianceChange = CALM_TIME;
            preparesForStrongBlow = true;
            AmbiencePlayer::Instance().windVolumeFactor.FadeTo(CALM_AMBIENCE_LEVEL, CALM_AMBIENCE_FADE_TIME);
        }
        // The mechanic was switched off during a blow. The flag is cleared and a normal gust
        // starts with a fixed fade of 1 second, without waiting for the rest of the 360.
        if (strongBlowProfileInUse && !strongBlowMechanicActive)
        {
            strongBlowProfileInUse = false;
            ComputeAndStartNewVarianceFade(true);
        }
        if (timeTillNextVarianceChange > 0.0f)
        {
            // Counts in the same update that set the timer, so a time of 1 second includes the
            // present dt.
            timeTillNextVarianceChange -= dt;
        }
        else if (strongBlowMechanicActive && preparesForStrongBlow)
        {
            // The calm is over, so the blow starts and its flag keeps the calm from starting
            // again.
            preparesForStrongBlow = false;
            ComputeAndStartNewStrongBlowVarianceFade();
            strongBlowProfileInUse = true;
        }
        else
        {
            // Also reached when a blow's 360 seconds are up. If the mechanic is still active,
            // clearing the flag lets the next update begin another calm.
            ComputeAndStartNewVarianceFade(false);
            strongBlowProfileInUse = false;
        }
    }

    // Outside the pause test, because the pause itself is a fade of this gust.
    sinFader.Update(dt);
    vignetteFader.Update(dt);
    ComputeWind();
    UpdateSound();
}

void WindSystem::ComputeAndStartNewVarianceFade(bool forced)
{
    const float* v = currentProfile.variables;
    // Such a profile has no gusts, and without this return the timer would stay at 0 and start one
    // every update.
    if (v[WindProfile::MIN_CHANGE_TIME] == 0.0f && v[WindProfile::MAX_CHANGE_TIME] == 0.0f)
        return;
    // Drawn in this order: fade time, variance, change time.
    const float fadeTime =
        forced ? FORCED_FADE_TIME : Uniform(v[WindProfile::MIN_FADE_TIME], v[WindProfile::MAX_FADE_TIME]);
    const float variance = Uniform(v[WindProfile::MIN_VARIANCE], v[WindProfile::MAX_VARIANCE]);
    timeTillNextVarianceChange = Uniform(v[WindProfile::MIN_CHANGE_TIME], v[WindProfile::MAX_CHANGE_TIME]);
    sinFader.FadeTo(variance, fadeTime);
}

void WindSystem::ComputeAndStartNewStrongBlowVarianceFade()
{
    const float* blow = strongBlowProfile.variables;
    if (blow[WindProfile::MIN_CHANGE_TIME] == 0.0f && blow[WindProfile::MAX_CHANGE_TIME] == 0.0f)
        return;
    const float fadeTime = Uniform(blow[WindProfile::MIN_FADE_TIME], blow[WindProfile::MAX_FADE_TIME]);
    const float variance = Uniform(blow[WindProfile::MIN_VARIANCE], blow[WindProfile::MAX_VARIANCE]);
    timeTillNextVarianceChange = STRONG_BLOW_TIME;
    const float base = currentProfile.variables[WindProfile::BASE_STRENGTH];
    // Takes the base off again because ComputeWind adds it. With base 0.3 and variance 0.02 the
    // gust is 0.95 - 0.3 + 0.02 = 0.67, and the wind reaches 0.97.
    sinFader.FadeTo(blow[WindProfile::BASE_STRENGTH] - base + variance, fadeTime);
}

void WindSystem::ComputeWind()
{
    // A barrier takes the place of base and gust. Both go on changing underneath, so the normal
    // wind returns at its present state when the barrier ends.
    if (windBarrierActive)
    {
        currentWindStrength = Math::Clamp(windBarrierStrength, 0.0f, 1.0f);
        // From the limited strength: a negative one has no real power.
        currentWindStrengthExp = Math::Clamp(std::pow(currentWindStrength, E), 0.0f, 1.0f);
        windVector = windBarrierDirection * windBarrierStrength;
    }
    else
    {
        const float base = currentProfile.variables[WindProfile::BASE_STRENGTH];
        // Limited after adding: base 0.8 with gust 0.3 gives 1, and a gust below minus the base
        // gives 0.
        currentWindStrength = Math::Clamp(base + sinFader.GetValue(), 0.0f, 1.0f);
        currentWindStrengthExp = Math::Clamp(std::pow(currentWindStrength, E), 0.0f, 1.0f);
        windVector = direction * currentWindStrength;
    }
    windSpeedVector = windVector * maximumWindSpeed;
}

// Above the influence strength, the first case that applies sets the sound's volume: fixed limit,
// sheltered player, running ramp, then full volume. Only the last one also sets the ambience,
// since the others return before it.
void WindSystem::UpdateSound()
{
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    if (currentWindStrength >= windInfluenceStrength)
    {
        if (strongWindSound == nullptr)
            strongWindSound = SoundEngine::Instance().CreateEvent(STRONG_WIND_SOUND, false);
        const float influence = windInfluenceStrength;
        // How far the strength lies between the threshold and 1. With a threshold of 0.6, strength
        // 0.9 gives k = 0.75, x = 0.45 + 0.2 = 0.65 and an ambience level of 0.35; strength 1
        // gives 0.2.
        const float k = Math::Clamp((currentWindStrength - influence) / (1.0f - influence), 0.0f, 1.0f);
        const float x = k * influence + 0.5f * (1.0f - influence);
        float ambienceLevel = currentProfile.influencePlayer || currentProfile.damagePlayer || strongBlowMechanicActive
                                  ? DUCKED_AMBIENCE_LEVEL
                                  : 1.0f;
        if (x > 0.5f)
            ambienceLevel = 1.0f - x;
        // No event was created; the next update tries again.
        if (strongWindSound == nullptr)
            return;
        if (!strongWindSound->IsPlaying())
            strongWindSound->FadeIn(SOUND_FADE_IN_TIME, false);
        const float volume = strongWindSound->GetVolume();
        if (dontChangeAbmience)
        {
            if (volume >= dynamicWindSoundVolume)
                strongWindSound->SetVolume(dynamicWindSoundVolume);
            return;
        }
        const Player* player = Player::singletonPointer;
        if (player != nullptr && player->IsProtectedFromWind())
        {
            playerWasInProtection = true;
            // Only lowers the sound, so a fade-in that is still below 0.3 goes on undisturbed.
            if (volume >= PROTECTED_VOLUME)
                strongWindSound->SetVolume(PROTECTED_VOLUME);
            return;
        }
        // A ramp started further down is still running, and its value is the volume.
        if (strongWindVolumeFactor.GetValue() < 1.0f)
        {
            strongWindSound->SetVolume(strongWindVolumeFactor.GetValue());
            return;
        }
        float now = volume;
        if (playerWasInProtection)
        {
            // Leaving shelter jumps to full volume; otherwise the ramp below would start from the
            // lowered volume.
            strongWindSound->SetVolume(1.0f);
            now = 1.0f;
            playerWasInProtection = false;
        }
        if (now < RAMP_RESTART_VOLUME)
        {
            // Starts from the volume heard now, so there is no jump: from 0.6 it climbs to 1
            // within a second.
            strongWindVolumeFactor.SetFade(now);
            strongWindVolumeFactor.FadeTo(1.0f, RAMP_TIME);
        }
        // The ambience is lowered only once the wind sound is nearly full, so it does not drop
        // away before the wind can replace it.
        if (now >= AMBIENCE_SET_VOLUME)
            ambience.windVolumeFactor.SetFade(ambienceLevel);
        return;
    }
    // Only a sound that plays gives the ambience back: the strong blow's calm
    // ducks it below the influence strength.
    if (strongWindSound != nullptr && strongWindSound->IsPlaying())
    {
        strongWindSound->FadeOut(SOUND_FADE_OUT_TIME);
        ambience.windVolumeFactor.FadeTo(1.0f, AMBIENCE_RETURN_TIME);
    }
    // Below the threshold the shelter is forgotten, so the next strong wind does not jump to full
    // volume.
    playerWasInProtection = false;
}

// ---- Drawing --------------------------------------------------------------------------

void WindSystem::Render2d()
{
    // The fader is part of the test so that a visible vignette can still fade out after the flags
    // are cleared.
    if (currentProfile.damagePlayer || currentProfile.influencePlayer || strongBlowMechanicActive ||
        vignetteFader.GetValue() > 0.0f)
        RenderIceVignette();
}

void WindSystem::RenderIceVignette()
{
    if (currentWindStrength < windInfluenceStrength && vignetteFader.GetValue() <= 0.0f)
        return;
    // Asked for once: a missing picture is not looked for every frame.
    if (iceVignette == nullptr && !vignetteRequested)
    {
        vignetteRequested = true;
        iceVignette = TextureManager::Instance().Load(ICE_VIGNETTE_TEXTURE, 1, false, true, false,
                                                      REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    }
    const float influence = windInfluenceStrength;
    const float over = Math::Clamp(currentWindStrength - influence, 0.0f, 1.0f - influence);
    // Set anew on each draw and advanced in Update. With a threshold of 0.6, strength 0.8 gives
    // 0.2 / 0.4 = 0.5, and once that is reached an alpha of 0.35. Below the threshold the target
    // is 0.
    vignetteFader.FadeTo(over / (1.0f - influence), VIGNETTE_FADE_TIME);
    Color color = Color::WHITE;
    color.SetAlpha(VIGNETTE_ALPHA * vignetteFader.GetValue());
    ::Render2d::Instance().RenderQuad(Align2d::fullscreenRect, iceVignette, color, nullptr, true);
}

// ---- Settings and save data -----------------------------------------------------------

void WindSystem::Serialize(Serializer* serializer, const char* name)
{
    // The section is empty: the profiles are cast members of their own and serialize their
    // settings themselves.
    serializer->Section("WindSystem", name);
    serializer->SectionEnd();
}

void WindSystem::SerializeSaveData(Serializer* serializer, const char* name)
{
    float ramp = strongWindVolumeFactor.GetValue();
    serializer->Section("WindSystem", name);
    // Read before the pause is restored below, because PauseWind needs the saved base strength.
    currentProfile.Serialize(serializer, "Current Profile");
    strongBlowProfile.Serialize(serializer, "Strong Blow Profile");
    serializer->Update("Strong blow in use", &strongBlowProfileInUse);
    serializer->Update("Prepares for strong blow", &preparesForStrongBlow);
    serializer->Update("Strong blow mechanic active", &strongBlowMechanicActive);
    serializer->Update("Paused", &isPaused);
    serializer->Update("Direction", &direction);
    SerializeFinite(serializer, "strongWindFaderRequested", ramp);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;

    // A direction that is not finite would spread into every wind vector, so it becomes no
    // direction.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y))
        direction = Vector2(0.0f, 0.0f);
    // The 3D direction is not saved and is worked out again here.
    SetWindDirection(direction);
    strongWindVolumeFactor.SetFade(ramp);
    if (isPaused)
    {
        // The gust is not saved either; this aims it at minus the loaded base again.
        PauseWind(0.0f);
    }
    else
    {
        sinFader.SetFade(0.0f);
        vignetteFader.SetFade(0.0f);
        ComputeAndStartNewVarianceFade(false);
    }
    // Makes strength and vectors match the loaded state before the next Update.
    ComputeWind();
}
