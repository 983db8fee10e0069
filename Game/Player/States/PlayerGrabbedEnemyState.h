#pragma once
// The player holding a ghost on the grabber's band: holding fire keeps the
// hold, a sharp pull of the remote starts the pull into destroying its
// symbols, releasing fire returns to aiming.

#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Math/Vector3.h"

class PlayerGrabbedEnemyState : public PlayerBaseState
{
public:
    enum GrabMode
    {
        MODE_GRAB = 0,
        MODE_GRAB_PULL = 1,
        MODE_GRAB_RIP = 2,
        MODE_YANK = 3,
    };

    // Nearer than this (squared) the hold ends.
    static constexpr float HOLD_NEAREST_SQR = 1.5f;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;
    void StartGrabMode() { currentMode = MODE_GRAB; }
    void StartGrabPullMode();

    GrabMode currentMode = MODE_GRAB;
    float pullDuration = 0.3f;
    float ripDuration = 1.0f;
    float grabTimer = 0.0f;
    Vector3 pullTargetPosition = Vector3::ZERO;
    Vector3 pullStartPosition = Vector3::ZERO;
    float pullNearestDistance = 1.5f;
    float pullDistance = 2.5f;
    float ripPullDistance = 2.0f;
    GhostEntityReference grabbedEntity;
    float yankTimer = 0.0f;
    float yankTime = 1.0f;

private:
    void HandleGrabMode(float dt);
    void HandleGrabPullMode(float dt);
    void HandleMovement(float dt);
    static void EndWeaponControl();
};
