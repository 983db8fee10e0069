/*
 * Plays a light swipe as two timed steps: a preparation that ends by dealing the hit, and a
 * follow-through that ends by choosing the action after the attack. Range, movement and side are
 * tested only in CheckCanStart; from then on Init and Update rely on subState and timer alone. The
 * enemy keeps turning towards the player during both steps.
 */
#include "Game/Enemy/EnemyStates/EnemyQuickMeleeState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"

namespace
{
float SwipeTuning(const Enemy* enemy, EnemyClassParameter which)
{
    return EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(which);
}

// Without a player the swipe turns towards the world origin, so callers need no null test of their
// own.
Vector3 SwipeTarget()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}
} // namespace

bool EnemyQuickMeleeState::CheckCanStart()
{
    if (enemy->debugTurnOffAttack || !enabled)
        return false;
    const float range = SwipeTuning(enemy, PARAM_QUICKMELEE_RANGE);
    // The stored distance is squared, so the range is squared too: a range of 3 passes below 9.
    return enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < range * range &&
           enemy->playerMoveState == 1 && enemy->playerPositionRelative == Enemy::PLAYER_POSITION_IN_FRONT;
}

void EnemyQuickMeleeState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const float prehit = SwipeTuning(enemy, PARAM_QUICKMELEE_PREHITTIME);
    // The clip gets the sum of both steps, so the animation follows when either time is retuned.
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_MELEE_LIGHT,
                                prehit + SwipeTuning(enemy, PARAM_QUICKMELEE_HITTIME));
    EnemyUtil::FaceGhostToTarget(enemy, START_TURN_STEP, false, SwipeTarget());
    subState = SUBSTATE_PREPARE;
    timer = prehit;
    enemy->physicalTime += PHYSICAL_TIME_ON_START;
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(SOUND_QUICKMELEE, enemy->GetPosition(), 1.0f, false);
}

bool EnemyQuickMeleeState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    enemy->physicalTime += dt;
    if (timer <= 0.0f)
    {
        if (subState == SUBSTATE_PREPARE)
        {
            // No range test: the swipe begun reaches wherever the player went.
            if (Player* player = Player::singletonPointer)
                player->HitPlayer(
                    Player::HITTYPE_MELEE_LIGHT,
                    EnemyUtil::UnitOrFacing(player->GetPosition() - enemy->GetPosition(), enemy),
                    SwipeTuning(enemy, PARAM_QUICKMELEE_DAMAGE));
            subState = SUBSTATE_HIT;
            // Assigned rather than added, so the follow-through gets its full time even if the
            // preparation overran by part of a frame.
            timer = SwipeTuning(enemy, PARAM_QUICKMELEE_HITTIME);
        }
        else
        {
            enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_QUICK_MELEE, true);
            // Leaves before the turn below, which must not act once the next action has been
            // chosen.
            return true;
        }
    }
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, SwipeTarget());
    return true;
}
