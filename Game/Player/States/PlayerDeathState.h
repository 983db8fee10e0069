#pragma once
// The player dying.
// Least form until the state is built: the player stands idle and stays.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerDeathState : public PlayerBaseState
{
public:
    void Init(StateSwitchParameters) override { PlayIdle(); }
    void Exit(StateSwitchParameters) override {}
    void Update(float dt) override { PlayerBaseState::Update(dt); }
};
