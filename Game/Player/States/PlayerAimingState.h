#pragma once
// The player in the sensing view with a weapon raised: aims with the
// pointer, fires the current weapon, picks out ghosts and rippable elements,
// and hits the ghosts its shots report.

#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/Player.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Library/Util/Fader.h"

class AnimationTracker;

class PlayerAimingState : public PlayerBaseState, public RangedWeaponListener
{
public:
    enum AimMode
    {
        MODE_IDLE = 0,
        MODE_SHOOT = 1,
    };

    // The state lasts at least this long after entry.
    static constexpr float MINIMUM_AIMING_TIME = 0.2f;
    static constexpr float AIM_FADE_TIME = 0.25f;
    static constexpr const char* OVERLAY_NAMES[4] = {"combat_overlay_right", "combat_overlay_left",
                                                     "combat_overlay_up", "combat_overlay_down"};

    PlayerAimingState();
    ~PlayerAimingState() override;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;

    void OnControlledWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) override;
    void OnControlledWeaponHitLevel(const Vector3&) override {}
    void OnUncontrolledWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) override;
    void OnUncontrolledWeaponHitLevel(const Vector3&) override {}
    void OnInstantWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) override;
    void OnInstantWeaponHitLevel(const Vector3&) override {}

    void HandleIdleMode(float dt);
    void HandleShootMode(float dt);
    void StartIdleMode();
    void StartShootMode();

    AimMode currentMode = MODE_IDLE;
    AnimationTracker* rightOverlay = nullptr;
    AnimationTracker* leftOverlay = nullptr;
    AnimationTracker* upOverlay = nullptr;
    AnimationTracker* downOverlay = nullptr;
    float recoilTimer = 0.0f;
    Fader aimXFader{1.0f};
    Fader aimYFader{1.0f};
    GhostEntityReference lastEntity;
    float minimumAimingStateTimer = MINIMUM_AIMING_TIME;

private:
    static constexpr int LISTENED_WEAPONS[4] = {Player::WEAPON_GUN, Player::WEAPON_GRABBER,
                                                Player::WEAPON_ROCKET_LAUNCHER, Player::WEAPON_SHOTGUN};
    // Applies the weapon's hit to the ghost, with the given knockback.
    void HitEntity(GhostEntity* entity, const Vector3& point, bool knockback);
    void UpdateOverlays();
    // The entity under the crosshair within the distance: none behind props or level.
    static GhostEntity* EntityOnSenseRay(float distance);
    static void SendAimEvent(GhostEntity* entity, int eventType);
};
