/*
 * Adapts the shooting state to a crouch by switching off the turn towards the target and launching
 * with a clip of its own.
 */
#include "Game/Enemy/EnemyStates/EnemyShootCrouchedState.h"

#include "Game/Enemy/Enemy.h"

EnemyShootCrouchedState::EnemyShootCrouchedState(Enemy* owner, EnemyStateMachine* machine)
    : EnemyShootState(owner, machine)
{
    facingToTargetEnabled = false;
}

float EnemyShootCrouchedState::StartLaunchAnimation()
{
    using A = EnemyAnimationController;
    // Zero without a controller; the clip is requested either way.
    const float time =
        enemy->animationController != nullptr
            ? enemy->animationController->GetScaledAnimationDuration(A::ANIM_SHOOT_CROUCHED_LAUNCH)
            : 0.0f;
    enemy->RequestAnimation(A::ANIM_SHOOT_CROUCHED_LAUNCH, false);
    return time;
}
