#pragma once
// The player pushed by the wind.
// Least form until the state is built: idle, the common step, then back to the movement state.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerWindAffectionState : public PlayerBaseState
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
