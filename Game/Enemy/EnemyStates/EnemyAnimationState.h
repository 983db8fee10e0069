#pragma once
// Plays one animation, then lets the enemy choose its next move every frame
// until it does.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

class EnemyAnimationState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;

    // A request without an EnemyAnimationSwitchInfo plays nothing and lets
    // the enemy choose at once.
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    const char* GetStateName() const override { return "EnemyAnimationState"; }

    EnemyAnimationController::AnimationId animation = EnemyAnimationController::ANIM_UNKNOWN;
    float duration = -1.0f;
    float timer = 0.0f;
};
