/*
 * Blends a base intensity with two enemy-related ones into a single 0..1 strength, which drives
 * ambience, music, screen effects and shadow-rift damage. Game code sets the base through
 * SetIntensity or EnterShadowRift. Update advances the faders, picks the new enemy target, applies
 * the total and last decides whether the next frame counts as active. That closing step matters,
 * because the frame in which the total reaches zero still runs the active branch and so writes the
 * effects back to zero.
 */
#include "Game/Gameplay/NegativePlace.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Sound/MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{
// An intensity at or below this counts as none.
constexpr float NEGATIVE_EPSILON = 1.1920929e-07f;
constexpr const char* NEGATIVE_CAST = "Global";
constexpr const char* NEGATIVE_MEMBER = "NegativePlaces";

float Clamp01Negative(float value)
{
    return Math::Clamp(value, 0.0f, 1.0f);
}

} // namespace

NegativePlace::NegativePlace()
{
    SetName(NEGATIVE_MEMBER);
}

void NegativePlace::Init()
{
    // Repeated calls reset the state but join the cast only once.
    if (!isInitialised)
    {
        if (Cast* cast = CastManager::Instance().GetCast(NEGATIVE_CAST))
            cast->AddMember(this, NEGATIVE_MEMBER, false, false);
        else
            Error("NegativePlace: there is no cast \"%s\" to join\n", NEGATIVE_CAST);
    }
    Reset();
    isInitialised = true;
}

void NegativePlace::Exit()
{
    if (isInitialised)
        if (Cast* cast = CastManager::Instance().GetCast(NEGATIVE_CAST))
            cast->RemoveMember(this);
    isInitialised = false;
}

void NegativePlace::Reset()
{
    intensity.SetFade(0.0f);
    enemyAdditionalIntensity.SetFade(0.0f);
    enemyPenetrationAdditionalIntensity.SetFade(0.0f);
    isShadowRift = false;
}

void NegativePlace::SetIntensity(float value, float seconds)
{
    const float limited = Clamp01Negative(value);
    intensity.FadeTo(limited, seconds);
    // Raised at once so that the next Update takes the active branch. A value of 0 does not lower
    // the flag, since the effects must follow the fade down; Update clears it when the total is
    // gone.
    if (limited > NEGATIVE_EPSILON)
        isActive = true;
}

void NegativePlace::EnterShadowRift(float value, float seconds)
{
    // The flash, the wind pause and the fresh damage timer belong to the entry alone. Calling
    // again inside a rift only changes the intensity target.
    if (!isShadowRift)
    {
        ScreenFader::Instance().DoScreenFlash(flashFadeInTime, flashStayTime, flashFadeOutTime, flashColor);
        WindSystem::Instance().PauseWind(seconds);
        damageTimer = 0.0f;
    }
    isShadowRift = true;
    SetIntensity(value, seconds);
}

float NegativePlace::GetTotalIntensity() const
{
    // The sum may pass 1 and is limited: 0.6 from the base and 0.5 from enemies give 1.
    return Clamp01Negative(intensity.GetValue() + enemyAdditionalIntensity.GetValue() +
                           enemyPenetrationAdditionalIntensity.GetValue());
}

void NegativePlace::UpdateEnemyNegativePlace(float)
{
    Vector3 point = Vector3::ZERO;
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        point = camera->position;
    // Heights are dropped here and for each enemy, so an enemy directly above or below the camera
    // has distance 0. Without a camera the distances are taken from the world origin.
    point.y = 0.0f;
    float nearest = 99.0f;
    const EnemyManager& enemies = EnemyManager::Instance();
    for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
    {
        const Enemy* enemy = enemies.GetActiveEnemy(i);
        if (enemy == nullptr)
            continue;
        Vector3 at = enemy->GetEntityPosition();
        at.y = 0.0f;
        const Vector3 d = at - point;
        nearest = std::min(nearest, std::sqrt(d.DotProduct(d)));
    }
    // Full strength inside ENEMY_NEAR, none from ENEMY_FAR outwards and linear in between: halfway
    // between the two the target is 0.5.
    float target = 0.0f;
    if (nearest < ENEMY_NEAR)
        target = 1.0f;
    else if (nearest < ENEMY_FAR)
        target = 1.0f - (nearest - ENEMY_NEAR) / (ENEMY_FAR - ENEMY_NEAR);
    enemyAdditionalIntensity.FadeTo(target, ENEMY_FADE_TIME);
}

void NegativePlace::Update(float dt)
{
    intensity.Update(dt);
    enemyAdditionalIntensity.Update(dt);
    enemyPenetrationAdditionalIntensity.Update(dt);
    // Runs after the faders have advanced, so a newly chosen enemy target takes effect through the
    // following updates.
    UpdateEnemyNegativePlace(dt);

    const float total = GetTotalIntensity();
    AmbiencePlayer::Instance().negativePlaceVolumeFader.FadeTo(total * AMBIENCE_FACTOR, SOUND_FADE_TIME);
    MusicPlayer::Instance().SetNegativePlacePower(total, SOUND_FADE_TIME);

    VisualFxSensing& sensing = VisualFxSensing::Instance();
    if (isActive)
    {
        // Holds the player's time since damage at zero for as long as the place is active.
        if (Player* player = Player::singletonPointer)
            player->timeSinceLastDamage = 0.0f;
        activeTime += dt;
        sensing.noiseMinimum = total * maxNoiseIntensity;
        sensing.vignetteMinimum = total * maxVignetteIntensity;
        sensing.desaturationMinimum = total * maxDesaturation;
        if (isShadowRift)
        {
            sensing.ghostEffectMinimum = total;
            // Blends from white to the rift tint. A total of 0.25 gives a quarter tint and three
            // quarters white, and a total of 0 gives plain white, which removes the tint in the
            // last active frame.
            sensing.desaturationTint = shadowRiftTint * total + Color::WHITE * (1.0f - total);
            ApplyRiftDamage(dt);
        }
    }
    else
    {
        damageTimer = 0.0f;
        activeTime = 0.0f;
        // The rift outlasts its fade and ends here, in the first inactive frame. Clearing the flag
        // together with the wind call means the wind is resumed once.
        if (isShadowRift)
        {
            WindSystem::Instance().ResumeWind();
            isShadowRift = false;
        }
    }
    // Placed after the branches so that it sees a rift that has just ended. It is written in
    // inactive frames too, unlike the other minimums.
    sensing.shadowSnowMinimum = isShadowRift ? total : 0.0f;
    isActive = total > NEGATIVE_EPSILON;
}

void NegativePlace::ApplyRiftDamage(float dt)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr || !player->IsEnabled() || !player->IsVisible() || player->stateMachine == nullptr)
        return;
    // Damage time runs only in these player states. In any other the timer is paused and not
    // cleared, so time already gathered counts when the player returns to one of them.
    switch (player->stateMachine->currentState)
    {
    case PlayerStateMachine::STATE_HIT:
    case PlayerStateMachine::STATE_MOVEMENT:
    case PlayerStateMachine::STATE_CONTEXTACTION:
    case PlayerStateMachine::STATE_WIND_AFFECTION:
        break;
    default:
        return;
    }
    damageTimer += dt;
    if (damageTimer <= damageTime)
        return;
    // Damage scales with the base intensity alone; nearby enemies strengthen the effects but not
    // the damage. With a maxDamage of 10 and a base of 0.5 the player takes 5.
    const float base = Clamp01Negative(intensity.GetValue());
    if (base > NEGATIVE_EPSILON)
        player->ApplyDamage(maxDamage * base, true, true);
    // Subtracting keeps the overshoot: with a damageTime of 2, a timer at 2.1 goes on from 0.1, so
    // the average interval holds at uneven frame rates. One update deals damage at most once.
    damageTimer -= damageTime;
}

void NegativePlace::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("NegativePlace", name);
    serializer->Section("General", "Unknown");
    // The hint uses the same key and comes before the value it describes.
    serializer->Hint("CameraTilt", "angle");
    SerializeFinite(serializer, "CameraTilt", maxCameraTilt);
    SerializeFinite(serializer, "Noise Intensity", maxNoiseIntensity);
    SerializeFinite(serializer, "Vignette Intensity", maxVignetteIntensity);
    SerializeFinite(serializer, "Max Desaturation", maxDesaturation);
    serializer->SectionEnd();
    serializer->Section("ShadowRift", "Unknown");
    serializer->Section("Flash", "Unknown");
    serializer->Update("Color", &flashColor);
    SerializeFinite(serializer, "Fade In Time", flashFadeInTime);
    SerializeFinite(serializer, "Stay Time", flashStayTime);
    SerializeFinite(serializer, "Fade Out Time", flashFadeOutTime);
    serializer->SectionEnd();
    serializer->Update("Color Tint", &shadowRiftTint);
    SerializeFinite(serializer, "Damage", maxDamage);
    SerializeFinite(serializer, "Damage Time", damageTime);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

void NegativePlace::SerializeSaveData(Serializer* serializer, const char*)
{
    // The enemy intensities are not stored, so they are cleared before reading instead of carrying
    // over from the previous state. The active flag is not stored either; Update derives it from
    // the total.
    if (serializer->IsReading())
        Reset();
    serializer->Section("NegativePlace", NEGATIVE_MEMBER);
    intensity.Serialize(serializer, "Intensity");
    serializer->Update("IsShadowRift", &isShadowRift);
    serializer->Update("ActiveTime", &activeTime);
    serializer->SectionEnd();
}
