#pragma once
// The player holding a ghost with the grabber.
// Least form until the state is built: idle, the common step, then back to the movement state.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerGrabbedEnemyState : public PlayerBaseState
{
public:
    void Init(StateSwitchParameters) override { PlayIdle(); }
    void Exit(StateSwitchParameters) override {}
    void Update(float dt) override
    {
        PlayerBaseState::Update(dt);
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    }
};
