#pragma once
// The volley fired from the crouch between leaps: the shoot state's start
// rule, preparation stretch and particles, with its own clips, and no turn
// towards the target (the enemy keeps the facing it crouched with).

#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"

class EnemyShootCrouchedState : public EnemyShootState
{
public:
    EnemyShootCrouchedState(Enemy* owner, EnemyStateMachine* machine);
    const char* GetStateName() const override { return "EnemyShootCrouchedState"; }

protected:
    EnemyAnimationController::AnimationId PrepareAnimation() const override
    {
        return EnemyAnimationController::ANIM_SHOOT_CROUCHED_PREPARE;
    }
    // The launch lasts its clip as the library plays it.
    float StartLaunchAnimation() override;
};
