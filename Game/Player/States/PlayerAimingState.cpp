/*
 * Runs the player's aiming: the pointer-driven pose, firing, picking out the entity under the
 * crosshair, and turning reported weapon hits into damage or a grab. Init sets up the sensing
 * camera and pose overlays, Update steers the overlays, runs the idle or shoot handler and decides
 * whether to leave, and Exit undoes the set-up. A shot goes from HandleIdleMode through
 * StartShootMode to the weapon, whose hits come back through the listener methods. Player and
 * state machine are shared through PlayerBaseState and must be set by its Create first.
 */
#include "Game/Player/States/PlayerAimingState.h"

#include "Game/HUD/HudItems.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Ray.h"

#include <algorithm>
#include <cmath>

// Registers for the object's whole life, not per entry into the state, so a hit can be reported
// while another state is current.
PlayerAimingState::PlayerAimingState()
{
    aimXFader.SetFade(0.0f);
    aimYFader.SetFade(0.0f);
    if (player == nullptr)
        return;
    for (int slot : LISTENED_WEAPONS)
        if (RangedWeapon* weapon = player->GetRangedWeapon(static_cast<Player::WeaponType>(slot)))
            weapon->RegisterRangedWeaponListener(this);
}

// Needs the shared player still set: once PlayerBaseState::Destroy has cleared it, the weapons
// can't be reached from here.
PlayerAimingState::~PlayerAimingState()
{
    if (player == nullptr)
        return;
    for (int slot : LISTENED_WEAPONS)
        if (RangedWeapon* weapon = player->GetRangedWeapon(static_cast<Player::WeaponType>(slot)))
            weapon->UnregisterRangedWeaponListener(this);
}

// The cast filters the target: null and ghosts that aren't GameElements get no event, so callers
// pass lastEntity or a missed trace unchecked.
void PlayerAimingState::SendAimEvent(GhostEntity* entity, int eventType)
{
    if (GameElement* element = dynamic_cast<GameElement*>(entity))
        element->OnEvent(GameEvent(static_cast<GameEvent::Type>(eventType)));
}

void PlayerAimingState::Init(StateSwitchParameters parameters)
{
    if (crossHair)
        crossHair->state = HudCrossHair::STATE_AIMING;
    EnterSensingCamera();
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_IN);
    // Coming back from destroying symbols keeps the mode and gives no second rumble.
    if (parameters.state != PlayerStateMachine::STATE_DESTROY_SYMBOLS)
    {
        ForceFeedback::Instance().PlayRumble("sensing", 0, false);
        currentMode = MODE_IDLE;
    }
    PlayerAnimationController* animation = player ? player->animationController : nullptr;
    AnimationTracker** overlays[4] = {&rightOverlay, &leftOverlay, &upOverlay, &downOverlay};
    for (int i = 0; i < 4; ++i)
    {
        AnimationTracker* tracker = animation ? animation->GetTrackerOf(OVERLAY_NAMES[i]) : nullptr;
        *overlays[i] = tracker;
        if (tracker == nullptr || !tracker->EnsureGrannyControl())
            continue;
        tracker->SetLoopCount(1);
        // Weight 0 keeps the overlays from showing until UpdateOverlays gives them a share.
        tracker->SetWeight(0.0f);
        tracker->SetSpeed(1.0f);
        tracker->SetActive(true);
        tracker->Start(0.0f);
    }
    aimXFader.SetFade(0.0f);
    aimYFader.SetFade(0.0f);
    // Dropped without an end event, since Exit has already sent it.
    lastEntity = nullptr;
    if (player && player->icePick)
        player->icePick->SetVisible(true);
    minimumAimingStateTimer = MINIMUM_AIMING_TIME;
}

void PlayerAimingState::Exit(StateSwitchParameters parameters)
{
    SendAimEvent(lastEntity, GameEvent::TYPE_GHOSTENTITY_AIM_END);
    if (crossHair)
        crossHair->state = HudCrossHair::STATE_IDLE;
    for (AnimationTracker** overlay : {&rightOverlay, &leftOverlay, &upOverlay, &downOverlay})
    {
        if (*overlay)
        {
            (*overlay)->Stop();
            (*overlay)->SetActive(false);
        }
        *overlay = nullptr;
    }
    // Also asks for the sensing effect to fade out, so it has to come before the grab branch
    // below, which fades it in again.
    ExitSensingCamera();
    if (parameters.state != PlayerStateMachine::STATE_GRABBED_ENEMY)
    {
        // Skipped for a grab, where the weapon's attack has to go on holding the enemy.
        if (RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr)
            weapon->EndAttackControl();
        VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_OUT);
    }
    else
    {
        // The grabber keeps its hold, and the view stays with it.
        VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_IN);
    }
    // Undoes the speed from StartShootMode, which would stay on if the state ends before the
    // recoil does.
    if (player)
        player->speedFactor = 1.0f;
}

// Turns the faders into weights for one horizontal and one vertical overlay and switches their
// opposites off. Positive x is right, positive y is down: x = -0.2 and y = 0.1 give left 0.2 and
// down 0.07.
void PlayerAimingState::UpdateOverlays()
{
    const float ax = aimXFader.GetValue();
    const float ay = aimYFader.GetValue();
    const auto show = [](AnimationTracker* used, AnimationTracker* opposite, float weight)
    {
        if (used)
        {
            // Putting the clock at the end every frame holds the overlay on its last pose, so the
            // weight alone decides how strongly it shows.
            used->SetClock(used->GetLocalDuration());
            used->SetLoopCount(1);
            used->SetActive(true);
            used->SetWeight(weight);
        }
        if (opposite)
        {
            opposite->SetWeight(0.0f);
            opposite->SetActive(false);
        }
    };
    if (ax >= 0.0f)
        show(rightOverlay, leftOverlay, ax);
    else
        show(leftOverlay, rightOverlay, -ax);
    if (ay <= 0.0f)
        show(upOverlay, downOverlay, std::fabs(0.7f * ay));
    else
        show(downOverlay, upOverlay, std::fabs(0.7f * ay));
}

void PlayerAimingState::Update(float dt)
{
    aimXFader.Update(dt);
    aimYFader.Update(dt);
    float x = 0.0f;
    float y = 0.0f;
    GetCrosshairPosition(x, y);
    const RenderTarget* screen = GraphicsManager::Instance().GetFramebufferRenderTarget();
    // A missing or empty target counts as 1 pixel, which avoids a division by zero below.
    const float w = screen && screen->GetWidth() > 0 ? static_cast<float>(screen->GetWidth()) : 1.0f;
    const float h = screen && screen->GetHeight() > 0 ? static_cast<float>(screen->GetHeight()) : 1.0f;
    // The screen centre gives 0. At a width of 640, x = 640 gives 0.5 / 1.5 = 0.33; at a height of
    // 480, y = 480 gives 0.25. The new target takes effect from the next fader update.
    aimXFader.FadeTo(std::clamp((x / w - 0.5f) / 1.5f, -1.0f, 1.0f), AIM_FADE_TIME);
    aimYFader.FadeTo(std::clamp((y / h - 0.5f) * 0.5f, -1.0f, 1.0f), AIM_FADE_TIME);
    UpdateOverlays();

    if (currentMode == MODE_IDLE)
        HandleIdleMode(dt);
    else
        HandleShootMode(dt);
    if (minimumAimingStateTimer >= 0.0f)
        minimumAimingStateTimer -= dt;

    const bool sensingSwitch = player && player->parameters.GetBool(PlayerParameters::PARAM_SENSING_ENABLED);
    const bool forcedAiming = player && player->parameters.GetBool(PlayerParameters::PARAM_FORCED_AIMING);
    // Letting go of the sense input leaves once the minimum time is over, unless aiming is forced.
    // Switching sensing off leaves at once, forced or not. The rest of this update still runs
    // after the request.
    if ((!GetInputSensing() && !forcedAiming && minimumAimingStateTimer <= 0.0f) || !sensingSwitch)
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    HandleWeaponChange();
    if (recoilTimer > 0.0f)
    {
        recoilTimer -= dt;
        if (recoilTimer <= 0.0f && player)
            player->speedFactor = 1.0f;
    }
    PlayerBaseState::Update(dt);
    SendAimEvent(lastEntity, GameEvent::TYPE_GHOSTENTITY_AIMED_AT);
}

GhostEntity* PlayerAimingState::EntityOnSenseRay(float distance)
{
    const Ray ray = CalculateSenseRay();
    GhostEntity* entity = nullptr;
    RangedWeapon::TestShotForHit(ray.origin, ray.origin + ray.direction * distance, entity,
                                 RangedWeapon::HITOBJECT_GHOSTENTITY | RangedWeapon::HITOBJECT_STATIC_PROPS |
                                     RangedWeapon::HITOBJECT_LEVEL,
                                 nullptr, nullptr);
    return entity;
}

// Fire with a weapon in hand takes precedence, so target tracking and ripping pause in that frame.
// The idle animation waits for the recoil to end, or it would cut off the shooting animation.
void PlayerAimingState::HandleIdleMode(float)
{
    RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr;
    if (weapon != nullptr && GetInput(ACTION_FIRE))
    {
        if (weapon->CanLaunchAttack())
        {
            // The shot leaves from the tip but heads for the point at full range on the
            // crosshair's ray, so both lines meet there. Ray and target are taken before
            // StartShootMode, which pops a camera the ray may be built on.
            const Vector3 tip = weapon->GetTipPosition();
            const Ray ray = CalculateSenseRay();
            const Vector3 aimEnd = ray.origin + ray.direction * weapon->range;
            GhostEntity* target = EntityOnSenseRay(weapon->range);
            StartShootMode();
            Vector3 direction = aimEnd - tip;
            direction.Normalize();
            // Comes before the launch because HitEntity raises the damage only while the power-up
            // is active.
            if (player->damagePowerUpTime > 0.0f && !player->isDamagePowerUpActive)
                player->ActiveDamagePowerUp();
            weapon->LaunchAttack(true, tip, direction, target);
        }
        else if (!weapon->HasAmmo())
        {
            weapon->ShowMisfireEffect();
            if (player->soundController)
                player->soundController->PlaySoundWithoutControl(
                    RangedWeapon::SOUND_SHOOT_NO_AMMO,
                    Vector3(RangedWeapon::FAR_SOUND_POSITION, RangedWeapon::FAR_SOUND_POSITION,
                            RangedWeapon::FAR_SOUND_POSITION),
                    1.0f, false);
        }
    }
    else if (player &&
             (player->parameters.GetBool(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED) || GetInput(ACTION_RIP)))
    {
        GhostEntity* entity = EntityOnSenseRay(player->parameters.GetFloat(PlayerParameters::PARAM_MAX_RIP_RANGE));
        // Events go out on a change of target, the old one ending before the new one starts. While
        // the target stays the same, Update sends the aimed-at event.
        if (entity != lastEntity.Get())
        {
            SendAimEvent(lastEntity, GameEvent::TYPE_GHOSTENTITY_AIM_END);
            SendAimEvent(entity, GameEvent::TYPE_GHOSTENTITY_AIM_START);
            lastEntity = entity;
        }
        if (GetInput(ACTION_RIP) && entity != nullptr && entity->IsRippable())
            player->EnterDestroySymbolsState(new PlayerStateDestroySwitchInfo(entity));
    }
    if (recoilTimer <= 0.0f && player && player->animationController)
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_COMBAT_AIMING_IDLE, false);
}

// Stays in shoot mode while fire is held; letting go ends the weapon's attack control and returns
// to idle mode.
void PlayerAimingState::HandleShootMode(float)
{
    if (GetInput(ACTION_FIRE_HOLD))
        return;
    if (RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr)
        weapon->EndAttackControl();
    StartIdleMode();
}

void PlayerAimingState::StartIdleMode()
{
    currentMode = MODE_IDLE;
    if (player)
        player->PopCamera(Player::CAMERA_ENEMY_GRABBED, true, 0.5f);
}

// Prepares mode, animation, speed and recoil timer; launching the shot is left to the caller.
void PlayerAimingState::StartShootMode()
{
    currentMode = MODE_SHOOT;
    if (player == nullptr)
        return;
    player->PopCamera(Player::CAMERA_ENEMY_GRABBED, true, 0.5f);
    const RangedWeapon* weapon = player->GetCurrentRangedWeapon();
    const float recoil = weapon ? weapon->recoilTime : 0.0f;
    if (PlayerAnimationController* animation = player->animationController)
    {
        using Controller = PlayerAnimationController;
        if (!animation->IsAnimationPlaying(Controller::ANIM_COMBAT_SHOOT_CONTROLLED) ||
            !animation->RestartAnimation(Controller::ANIM_COMBAT_SHOOT_CONTROLLED))
            animation->PlayAnimation(Controller::ANIM_COMBAT_SHOOT_CONTROLLED, false);
        // The shooting animation lasts exactly the recoil time; none at or below 0 keeps its speed.
        const float duration = animation->GetScaledAnimationDuration(Controller::ANIM_COMBAT_SHOOT_CONTROLLED);
        // An animation of 1.2 seconds with a recoil of 0.6 plays at factor 2.
        player->speedFactor = recoil > 0.0f && duration > 0.0f ? duration / recoil : 1.0f;
    }
    recoilTimer = recoil;
}

// A weapon implies a player, so player is used unchecked after the test. The values come from the
// weapon current when the hit arrives. With hitDoDamage 10 and a power-up factor of 2, the ghost
// takes 20.
void PlayerAimingState::HitEntity(GhostEntity* entity, const Vector3& point, bool knockback)
{
    const RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr;
    if (entity == nullptr || weapon == nullptr)
        return;
    float damage = weapon->hitDoDamage;
    if (player->damagePowerUpTime > 0.0f && player->isDamagePowerUpActive)
        damage *= player->parameters.GetFloat(PlayerParameters::PARAM_DAMAGE_POWERUP_FACTOR);
    entity->Hit(weapon->hitMakePhysical, damage, point, GhostEntity::HITTYPE_RANGED,
                knockback ? weapon->knockbackDistance : 0.0f, false);
}

// Switching to the grabbed state is what makes Exit leave the attack control running.
void PlayerAimingState::OnControlledWeaponHitGhostEntity(GhostEntity* entity, const Vector3&)
{
    stateMachine->SetState(PlayerStateMachine::STATE_GRABBED_ENEMY, new PlayerGrabbedEnemySwitchInfo(entity));
}

void PlayerAimingState::OnUncontrolledWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point)
{
    HitEntity(entity, point, true);
}

void PlayerAimingState::OnInstantWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point)
{
    HitEntity(entity, point, false);
}
