#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyFadeState.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Library/Math/Ray.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>

namespace
{
EnemyClassParameters* TeleportTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

float RandomBetween(float a, float b)
{
    return a + Random::Unit() * (b - a);
}

float TeleportRadians(float degrees)
{
    return degrees * Math::PI / 180.0f;
}

float DistanceSqr(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return d.DotProduct(d);
}

// Ground is searched this far above a candidate.
constexpr float GROUND_SEARCH_UP = 2.0f;
// Walk areas are probed by a vertical ray from this far below to as far above.
constexpr float WALK_AREA_PROBE = 10000.0f;
// The line of sight to the player runs this high above the feet.
constexpr float SIGHT_LIFT = 1.0f;
} // namespace

void EnemyTeleportState::Init(StateSwitchParameters parameters)
{
    const EnemyClassParameters* tuning = TeleportTuningOf(enemy);
    teleportStayHiddenTime = RandomBetween(tuning->GetFloat(PARAM_TELEPORT_STAYHIDDEN_MIN_TIME),
                                           tuning->GetFloat(PARAM_TELEPORT_STAYHIDDEN_MAX_TIME));
    teleportStayHiddenTimer = 0.0f;
    teleportSetNewPosition = false;
    numTries = 0;
    tryAngleOuter = TeleportRadians(START_ANGLE_DEGREES);
    tryAngleInner = TeleportRadians(START_ANGLE_DEGREES);
    if (const auto* info = dynamic_cast<const EnemyTeleportSwitchInfo*>(parameters.info))
    {
        teleportToOrigin = info->teleportToOrigin;
        stayInAttackRange = info->stayInAttackRange;
        if (stayInAttackRange)
            teleportStayHiddenTime = tuning->GetFloat(PARAM_TELEPORT_ATTACK_HIDDEN_TIME);
        teleportInFrontOfPlayer = info->teleportInFrontOfPlayer;
    }
    else
        teleportToOrigin = false;
    timer = 0.0f;
}

bool EnemyTeleportState::Update(float dt)
{
    timer += dt;
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, false);
    if (timer > enemy->GetFadeTime())
        teleportStayHiddenTimer += dt;
    if (!teleportSetNewPosition)
        SetToNewTeleportPosition();
    else if (teleportStayHiddenTimer > teleportStayHiddenTime)
    {
        enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_TELEPORT));
        if (stayInAttackRange)
            enemy->FadeInAttack();
        else
            enemy->FadeIn();
    }
    return EnemyBaseState::Update(dt);
}

void EnemyTeleportState::Exit(StateSwitchParameters)
{
    enemy->OnTeleportFinish();
}

bool EnemyTeleportState::SetToNewTeleportPosition()
{
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, false);
    Vector3 position = enemy->origin;
    if (enemy->parameters->GetBool(ENEMY_PARAM_USE_TELEPORT_PORTALS) && TeleportUsingPortals(position))
    {
        enemy->SetPosition(position);
        teleportSetNewPosition = true;
        return true;
    }
    position = enemy->origin;
    bool found = teleportToOrigin || enemy->parameters->GetBool(ENEMY_PARAM_TELEPORT_TO_ORIGIN);
    if (!found)
    {
        int attempts = 0;
        while (attempts < TRIES_PER_FRAME && !found)
        {
            ++attempts;
            found = FindNewTeleportPosition(stayInAttackRange, position);
        }
        if (!found && numTries >= MAX_TRIES)
        {
            position = enemy->origin;
            found = true;
        }
        else
            IncreaseTeleportAngle(attempts);
    }
    if (!found)
        return false;
    enemy->SetPosition(position);
    teleportSetNewPosition = true;
    return true;
}

bool EnemyTeleportState::FindNewTeleportPosition(bool attackRange, Vector3& result)
{
    if (!attackRange && enemy->parameters->GetBool(ENEMY_PARAM_USE_TELEPORT_PORTALS) && TeleportUsingPortals(result))
        return true;
    float minimum = enemy->parameters->GetFloat(ENEMY_PARAM_TELEPORT_MIN_DISTANCE);
    float maximum = enemy->parameters->GetFloat(ENEMY_PARAM_TELEPORT_MAX_DISTANCE);
    if (attackRange)
    {
        minimum = TeleportTuningOf(enemy)->GetFloat(PARAM_TELEPORT_ATTACK_DISTANCE);
        maximum = minimum + ATTACK_BAND;
    }
    Vector3 candidate;
    const bool made = GetOtherActiveEnemyPosition(candidate) ? GetPositionNearOtherEnemy(candidate)
                                                             : GetPositionAroundPlayer(candidate, false, minimum, maximum);
    if (!made || !CheckValidPosition(candidate, minimum))
        return false;
    result = candidate;
    return true;
}

bool EnemyTeleportState::GetOtherActiveEnemyPosition(Vector3& result) const
{
    const float reach = enemy->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    for (const Enemy* other : EnemyManager::Instance().activeEnemies)
        if (other != enemy && other->IsActive() && DistanceSqr(other->GetPosition(), enemy->origin) < reach * reach &&
            other->GetCurrentState() != EnemyStateMachine::STATE_TELEPORT)
        {
            result = other->GetPosition();
            return true;
        }
    return false;
}

bool EnemyTeleportState::GetPositionNearOtherEnemy(Vector3& result)
{
    const EnemyClassParameters* tuning = TeleportTuningOf(enemy);
    const float nearest = tuning->GetFloat(PARAM_TELEPORT_ENEMY_MIN_DISTANCE);
    const float distance = RandomBetween(nearest, tuning->GetFloat(PARAM_TELEPORT_ENEMY_MAX_DISTANCE));
    const float angle = Random::Unit() * Math::DOUBLE_PI;
    Vector3 offset(0.0f, 0.0f, distance);
    offset.RotateY(angle);
    const Vector3 candidate = result + offset;
    const Player* player = Player::singletonPointer;
    const float farthest = enemy->parameters->GetFloat(ENEMY_PARAM_TELEPORT_MAX_DISTANCE);
    if (player != nullptr && DistanceSqr(candidate, player->GetPosition()) > farthest * farthest)
        return false;
    if (IsOtherActiveEnemyToNear(candidate, nearest))
        return false;
    result = candidate;
    return true;
}

bool EnemyTeleportState::GetPositionAroundPlayer(Vector3& result, bool inFront, float minimum, float maximum)
{
    const float distance = RandomBetween(minimum, maximum);
    const float angle = inFront || teleportInFrontOfPlayer ? GetRandomTeleportAngle()
                                                           : Random::Unit() * Math::DOUBLE_PI;
    const Player* player = Player::singletonPointer;
    const Vector3 centre = player != nullptr ? player->GetPosition() : Vector3::ZERO;
    const Quaternion facing = player != nullptr ? player->GetRotation() : Quaternion::IDENTITY;
    const Quaternion turn(Vector3(0.0f, 1.0f, 0.0f), angle);
    result = centre + (facing * turn).Rotate(Vector3(0.0f, 0.0f, distance));
    return true;
}

bool EnemyTeleportState::CheckValidPosition(Vector3& position, float minimum)
{
    return CheckValidDistance(position, minimum) && CheckEnemyWalkArea(position) && CheckValidGround(position);
}

bool EnemyTeleportState::CheckValidDistance(const Vector3& position, float minimum) const
{
    const float reach = enemy->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    if (DistanceSqr(position, enemy->origin) >= reach * reach)
        return false;
    const Player* player = Player::singletonPointer;
    return player == nullptr || DistanceSqr(position, player->GetPosition()) > minimum * minimum;
}

bool EnemyTeleportState::CheckEnemyWalkArea(Vector3& position) const
{
    const EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas();
    if (areas == nullptr)
        return true;
    Vector3 hit;
    const Ray probe(Vector3(position.x, -WALK_AREA_PROBE, position.z), Vector3::Y_AXIS, 2.0f * WALK_AREA_PROBE,
                    false);
    if (!areas->IsInside(probe, hit))
        return false;
    position = hit;
    return true;
}

bool EnemyTeleportState::CheckValidGround(Vector3& position)
{
    float height = 0.0f;
    if (!EnemyUtil::GetGroundHeight(position, height, GROUND_SEARCH_UP, enemy))
        return false;
    const Player* player = Player::singletonPointer;
    const Vector3 playerAt = player != nullptr ? player->GetPosition() : Vector3::ZERO;
    Vector3 away = position - playerAt;
    away.Unitize(Math::FLOAT_EPSILON);
    if (!EnemyUtil::GetGroundHeight(position + away, height, GROUND_SEARCH_UP, enemy))
        return false;
    position.y = height;
    if (const EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas(); areas != nullptr && !areas->IsInside(position))
        return false;
    const Vector3 lift(0.0f, SIGHT_LIFT, 0.0f);
    RaycastResult blocked;
    return !Physics::Instance().FindFirstIntersection(position + lift, playerAt + lift, blocked,
                                                      Physics::COLLISION_FILTER_STATIC);
}

bool EnemyTeleportState::IsOtherActiveEnemyToNear(const Vector3& position, float distance) const
{
    for (const Enemy* other : EnemyManager::Instance().activeEnemies)
        if (other != enemy && other->IsActive() && DistanceSqr(other->GetPosition(), position) < distance * distance)
            return true;
    return false;
}

float EnemyTeleportState::GetRandomTeleportAngle() const
{
    const float width = tryAngleOuter < Math::DOUBLE_PI ? tryAngleOuter : tryAngleInner;
    return (Random::Unit() - 0.5f) * width;
}

void EnemyTeleportState::IncreaseTeleportAngle(int tries)
{
    numTries += tries;
    if (numTries <= TRIES_BEFORE_WIDENING)
        return;
    tryAngleOuter = std::min(tryAngleOuter + TeleportRadians(WIDEN_ANGLE_DEGREES), Math::DOUBLE_PI);
    tryAngleInner = std::min(tryAngleInner + TeleportRadians(WIDEN_ANGLE_DEGREES), tryAngleOuter);
}

bool EnemyTeleportState::TeleportUsingPortals(Vector3& result) const
{
    EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas();
    if (areas == nullptr)
        return false;
    EnemyHelper* helper = nullptr;
    float distanceSqr = 0.0f;
    const Player* player = Player::singletonPointer;
    return EnemyHelper::GetNearestHelperInWalkArea(areas, player != nullptr ? player->GetPosition() : Vector3::ZERO,
                                                   helper, distanceSqr, result, EnemyHelper::TYPE_PORTAL);
}
