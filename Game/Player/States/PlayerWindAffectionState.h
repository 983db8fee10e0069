#pragma once
// The player walking against a strong wind: slowed to 0.7, leaning into the
// wind, dragged along it, shaken in strong gusts and hurt by cold wind.
// Steering is the movement state's in a reduced form (no sprint timer, no
// aiming, no melee, no free camera). Back to the movement state as soon as
// the wind stops pushing, a fight begins or the player is sheltered.

#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"

class PlayerWindAffectionState : public PlayerBaseState
{
public:
    // The wind leans the player from this length of its vector on and drags
    // him fully from LEAN_START + LEAN_RANGE.
    static constexpr float LEAN_START = 0.55f;
    static constexpr float LEAN_RANGE = 0.4f;
    static constexpr float LEAN_LENGTH = 0.5f;
    static constexpr float SPEED_FACTOR = 0.7f;
    // From this strength the shake follows the gust at once.
    static constexpr float SHAKE_STRENGTH = 0.8f;
    static constexpr float SHAKE_FADE_TIME = 0.5f;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;
    void OnParametersChanged() override;

    void ExitWindAffection();
    void HandleMovement(float dt);
    void UpdateWindAffection(float dt);
    float CalculatePlayerDirectionSlope() const;
    bool IsOnSnow() const;
    PlayerAnimationController::AnimationId GetRunAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetWalkAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetWalkBackAnimation(float slope, bool hurt) const;
    PlayerAnimationController::AnimationId GetIdleAnimation(float slope, bool hurt) const;

    float minXMove = 0.01f;
    float minYMove = 0.2f;
    float minWalkFast = 0.7f;
    float rotationSpeed = 6.5f;
    float rotationSpeedRunning = 7.5f;
    float maximumDrag = 1.0f;
    StickFilter stickFilter;
    float lastSlope = 0.0f;
    float lastSlopeChangeTime = 0.0f;
    bool isLeaving = false;
    // What the wind asked of the character controller in the last frame.
    Vector3 drag = Vector3::ZERO;

private:
    void Play(PlayerAnimationController::AnimationId animation, bool force) const;
};
