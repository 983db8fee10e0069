#pragma once
// The player driven by an item, a trigger or a mini-game. With updates on the
// common step still runs (root motion, turning, regeneration, combat); with
// them off the player stands and only regenerates.

#include "Game/Player/States/PlayerBaseState.h"

class GameElement;

class PlayerContextActionState : public PlayerBaseState
{
public:
    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters) override { triggerGameElement = nullptr; }
    void Update(float dt) override;

    GameElement* triggerGameElement = nullptr;
    bool enableUpdate = true;
};
