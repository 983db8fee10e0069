#pragma once
// The player held by an enemy.
// Least form until the state is built: idle, the common step, then back to the movement state.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerGrabbedByEnemyState : public PlayerBaseState
{
public:
    void Init(StateSwitchParameters) override { PlayIdle(); }
    void Exit(StateSwitchParameters) override {}
    void Update(float dt) override
    {
        PlayerBaseState::Update(dt);
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    }
    // The hold cameras joining and leaving the "Global" cast: none yet.
    static void AddHoldCamerasToCast() {}
    static void RemoveHoldCameras() {}
};
