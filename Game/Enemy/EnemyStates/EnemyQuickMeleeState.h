#pragma once
// A short light swipe at a player who walks straight at the enemy from the
// front and comes within reach. Once begun it always lands after its
// pre-hit time, wherever the player has gone: dodging it means keeping the
// enemy from starting it.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

class EnemyQuickMeleeState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_HIT = 1,
    };
    static constexpr int SOUND_QUICKMELEE = 72;
    // The turn towards the player as the swipe begins, as one step of this length.
    static constexpr float START_TURN_STEP = 0.5f;
    static constexpr float PHYSICAL_TIME_ON_START = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyQuickMeleeState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
};
