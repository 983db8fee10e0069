#pragma once
// The player's default state: walking and running under the player's
// control, relative to the camera. It runs the common step, leaves for wind,
// aiming or melee, handles the free-look camera, filters the stick and picks
// walk, run, turn, idle or stagger animations by slope and health; the
// animations' root motion moves the player.

#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Util/Fader.h"

class Camera;

class PlayerMovementState : public PlayerBaseState
{
public:
    // A run lasts at least this long; after a swing, melee and running wait.
    static constexpr float MIN_RUN_TIME = 0.3f;
    static constexpr float MELEE_LOCK_TIME = 0.6f;
    static constexpr float SENSE_LOCK_TIME = 0.3f;
    // Under a level camera a stick this briefly in the dead zone keeps its last direction.
    static constexpr float FIXED_CAMERA_ZERO_TIME = 0.08f;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;
    void OnParametersChanged() override;

    void EnterFreeCamera();
    void ExitFreeCamera();
    void UpdateFitness(float dt);
    float CalculatePlayerDirectionSlope() const;
    bool IsOnSnow() const;
    PlayerAnimationController::AnimationId GetRunAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetWalkAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetWalkBackAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetIdleAnimation(float slope, bool hurt) const;
    // The boost of the running turn rate at fader value v: 5 - 4v + 10 sin(pi v).
    static float TurnBoost(float v);

    float minXMove = 0.01f;
    float minYMove = 0.2f;
    float minWalkFast = 0.5f;
    float rotationSpeed = 6.5f;
    float rotationSpeedRunning = 7.5f;
    bool runEnabled = true;
    float lastSlope = 0.0f;
    float lastSlopeChangeTime = 0.0f;
    bool freeCamActive = false;
    Camera* oldCamera = nullptr;
    float fixedCamLastValidX = 0.0f;
    float fixedCamLastValidY = 0.0f;
    float fixedCamZeroSince = 0.0f;
    float canMeleeTimer = 0.0f;
    float canSenseAgainTimer = 0.0f;
    float canRunAgainTimer = 0.0f;
    Fader rotationSpeedFader{1.0f};
    float notIdleSince = 0.0f;

private:
    void Play(PlayerAnimationController::AnimationId animation, bool force) const;
    bool IsOutOfOxygen() const;
};
