/*
 * Compares squared distances, mostly ready-made in the enemy's parameter table, with squared
 * ranges, so no root is needed. The idle state chooses by the fader's requested value: below 1 it
 * looks for a reason to appear, otherwise it plays the idle animation and asks for the next move
 * once its wait is over. The passive state heads for targetPosition, which SetNearestPosition
 * fills on the first Update and SetNextPosition replaces on arrival. Both finish Update in the
 * base class and return its answer.
 */
#include "Game/Enemy/EnemyStates/EnemyIdleState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyPathPoint.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Random.h"

void EnemyIdleState::Init(StateSwitchParameters parameters)
{
    // Reset first, because the object may still hold the values of an earlier visit. Without info,
    // or with info of another type, the cast gives null and these defaults stand.
    idleTime = -1.0f;
    facePlayer = true;
    if (const auto* info = dynamic_cast<const EnemyIdleSwitchInfo*>(parameters.info))
    {
        idleTime = info->idleTime;
        facePlayer = info->facePlayer;
    }
    if (GrannyModel* model = enemy->GetModel())
        model->EnableVda(false);
}

bool EnemyIdleState::Update(float dt)
{
    const EnemyParameters& values = *enemy->parameters;
    const float awareness = values.GetFloat(ENEMY_PARAM_AWARENESS_DISTANCE);
    const float reach = values.GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    const float playerToCentreSqr = values.GetFloat(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR);
    const float enemyToPlayerSqr = values.GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
    const Player* player = Player::singletonPointer;
    if (enemy->IsActive() && enemy->IsEnabled())
    {
        // While the requested value is below 1 idleTime does not run down, so the wait begins only
        // after the enemy has been asked to appear.
        if (enemy->fader.GetRequestedValue() < 1.0f)
        {
            // Both ranges must hold, so the smaller one decides: with an awareness of 10 and a
            // reach of 8, the squared distance must be under 64.
            bool appear = playerToCentreSqr < awareness * awareness && playerToCentreSqr < reach * reach;
            // The second way in measures from the enemy itself instead of the centre, and needs
            // both the parameter's leave and a player who is sensing.
            if (!appear)
                appear = enemyToPlayerSqr < reach * reach && values.GetBool(ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING) &&
                         player != nullptr && player->IsSensing();
            if (appear)
            {
                if (values.GetBool(ENEMY_PARAM_START_ON_ORIGIN))
                    enemy->FadeIn();
                else
                    enemy->SetState(EnemyStateMachine::STATE_TELEPORT, new EnemyTeleportSwitchInfo);
            }
        }
        else
        {
            enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, false);
            // A negative time is not counted further. With 0.05 left and steps of 0.02 it goes
            // 0.03, 0.01, -0.01, and from that third frame on the enemy is asked each frame.
            if (idleTime >= 0.0f)
                idleTime -= dt;
            if (idleTime <= 0.0f)
                enemy->CheckStartMove();
        }
        // Outside the fader test, so a hidden enemy turns to the player too.
        if (facePlayer && player != nullptr)
            EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
    }
    return EnemyBaseState::Update(dt);
}

void EnemyIdleState::Exit(StateSwitchParameters parameters)
{
    if (GrannyModel* model = enemy->GetModel())
        model->EnableVda(true);
    // Going to fade, or to idle again, is allowed while hidden; any other switch with the fader
    // still asked for less than 1 is reported.
    if (parameters.state != EnemyStateMachine::STATE_FADE && parameters.state != EnemyStateMachine::STATE_IDLE &&
        enemy->fader.GetRequestedValue() < 1.0f)
        Error("ghost %s leaving idle state but is not faded in\n", enemy->GetName());
}

void EnemyPassiveState::Init(StateSwitchParameters)
{
    // The damage cooldown is not reset, so leaving and re-entering the state does not by itself
    // allow another hit.
    setTargetPosition = false;
    setFirstPosition = false;
}

void EnemyPassiveState::Exit(StateSwitchParameters)
{
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
    std::vector<EnemyPathPoint*>().swap(enemyPositions);
}

bool EnemyPassiveState::Update(float dt)
{
    if (!setFirstPosition)
    {
        SetNearestPosition();
        setFirstPosition = true;
    }
    EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(enemy);
    if (Player* player = Player::singletonPointer)
    {
        const Vector3 offset = player->GetPosition() - enemy->GetPosition();
        if (offset.DotProduct(offset) < WALKTHROUGH_DISTANCE * WALKTHROUGH_DISTANCE && damageCooldownTimer <= 0.0f)
        {
            player->ApplyDamage(tuning->GetFloat(PARAM_INVISIBLE_WALKTHROUGH_DAMAGE), true, true);
            if (player->animationController != nullptr)
                player->animationController->PlayAnimation(PlayerAnimationController::ANIM_HIT, true);
            damageCooldownTimer = tuning->GetFloat(PARAM_INVISIBLE_WALKTHROUGH_DAMAGE_COOLDOWN);
        }
    }
    if (damageCooldownTimer > 0.0f)
        damageCooldownTimer -= dt;
    const Vector3 toTarget = targetPosition - enemy->GetPosition();
    // When SetNextPosition fails the old target stays, so an enemy still close to it draws again
    // on the next frame.
    if (toTarget.DotProduct(toTarget) < TARGET_REACHED_DISTANCE * TARGET_REACHED_DISTANCE)
        SetNextPosition();
    RequestMove(dt, targetPosition);
    const float reach = enemy->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    if (enemy->parameters->GetFloat(ENEMY_PARAM_CENTER_DISTANCE_SQR) > reach * reach)
        stateMachine->SetState(EnemyStateMachine::STATE_IDLE, nullptr);
    return EnemyBaseState::Update(dt);
}

void EnemyPassiveState::CollectPathPoints()
{
    enemyPositions.clear();
    // Centred on the origin and not on where the enemy stands, which keeps the wandering from
    // drifting away.
    EnemyPathPoint::GetPathPoints(enemy->origin, enemy->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE),
                                  enemyPositions);
}

// Nearest to the enemy's origin, not to its present position. On equal distances the first point
// in the list wins, as the comparison is strict.
bool EnemyPassiveState::SetNearestPosition()
{
    CollectPathPoints();
    if (enemyPositions.empty())
        return false;
    const EnemyPathPoint* nearest = nullptr;
    float nearestSqr = 0.0f;
    for (const EnemyPathPoint* point : enemyPositions)
    {
        const Vector3 offset = point->GetPosition() - enemy->origin;
        const float distanceSqr = offset.DotProduct(offset);
        if (nearest == nullptr || distanceSqr < nearestSqr)
        {
            nearest = point;
            nearestSqr = distanceSqr;
        }
    }
    targetPosition = nearest->GetPosition();
    return true;
}

bool EnemyPassiveState::SetNextPosition()
{
    CollectPathPoints();
    if (enemyPositions.empty())
        return false;
    const Vector3 picked = enemyPositions[Random::Int(0, static_cast<int>(enemyPositions.size()))]->GetPosition();
    const Vector3 lift(0.0f, SIGHT_HEIGHT, 0.0f);
    RaycastResult blocked;
    // The ray runs from the picked point back to the current target, which the enemy has just
    // reached. The target is replaced only after this test, so a blocked pick changes nothing.
    if (Physics::Instance().FindFirstIntersection(picked + lift, targetPosition + lift, blocked,
                                                  Physics::COLLISION_FILTER_STATIC))
        return false;
    targetPosition = picked;
    return true;
}
