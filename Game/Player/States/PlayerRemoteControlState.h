#pragma once
// The player played by scripts: optionally idle every frame (a script's own
// clips override it in between), otherwise the common step only.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerRemoteControlState : public PlayerBaseState
{
public:
    void Init(StateSwitchParameters parameters) override;
    // A stair step in progress is dropped.
    void Exit(StateSwitchParameters) override { isStairStepping = false; }
    void Update(float dt) override;

    bool playIdleAnim = false;
};
