/*
 * Plays a requested animation and counts down a timer, taken from the request's duration if
 * positive, else from the animation's scaled length. Without a record, or with neither a duration
 * nor a controller, the timer stays 0 and the first Update already calls CheckStartMove.
 */
#include "Game/Enemy/EnemyStates/EnemyAnimationState.h"

#include "Game/Enemy/Enemy.h"

void EnemyAnimationState::Init(StateSwitchParameters parameters)
{
    const auto* request = dynamic_cast<const EnemyAnimationSwitchInfo*>(parameters.info);
    animation = request != nullptr ? request->animation : EnemyAnimationController::ANIM_UNKNOWN;
    duration = request != nullptr ? request->duration : -1.0f;
    timer = 0.0f;
    if (request == nullptr)
        return;
    enemy->RequestAnimation(animation, false);
    if (duration > 0.0f)
        timer = duration;
    else if (enemy->animationController != nullptr)
        timer = enemy->animationController->GetScaledAnimationDuration(animation);
}

bool EnemyAnimationState::Update(float dt)
{
    timer -= dt;
    if (timer <= 0.0f)
        enemy->CheckStartMove();
    return EnemyBaseState::Update(dt);
}
