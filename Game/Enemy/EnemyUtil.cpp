#include "Game/Enemy/EnemyUtil.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Physics/Physics.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector3.h"

#include <cmath>

bool EnemyUtil::SegmentIntersectsRippable(const Vector3& start, const Vector3& end, Enemy* enemy, Vector3& point)
{
    if (enemy == nullptr)
        return false;
    const Vector3 centre = enemy->GetEntityPosition();
    const Vector3 d = end - start;
    const float lengthSqr = d.DotProduct(d);
    float t = lengthSqr > 0.0f ? (centre - start).DotProduct(d) / lengthSqr : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vector3 closest = start + d * t;
    const Vector3 offset = centre - closest;
    if (offset.DotProduct(offset) > 1.0f)
        return false;
    point = closest;
    return true;
}

Enemy* EnemyUtil::GetNearestEnemyInViewingAngle(const Vector3& position, const Vector3& direction,
                                                Vector3& directionToEnemy, float angle, float range)
{
    const EnemyManager& enemies = EnemyManager::Instance();
    const float minimumDot = std::fabs(std::cos(angle));
    Enemy* best = nullptr;
    float bestDot = -2.0f;
    for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
    {
        Enemy* enemy = enemies.GetActiveEnemy(i);
        if (enemy == nullptr)
            continue;
        Vector3 toEnemy = enemy->GetEntityPosition() - position;
        const float distance = toEnemy.Length();
        if (!(distance < range) || distance <= 0.0f)
            continue;
        toEnemy = toEnemy * (1.0f / distance);
        const float dot = toEnemy.DotProduct(direction);
        if (dot < minimumDot || dot <= bestDot)
            continue;
        best = enemy;
        bestDot = dot;
        directionToEnemy = toEnemy;
    }
    return best;
}

void EnemyUtil::FaceGhostToTarget(Enemy* enemy, float speed, bool instant, const Vector3& target)
{
    if (enemy == nullptr)
        return;
    const Vector3 toTarget = target - enemy->GetEntityPosition();
    if (toTarget.x == 0.0f && toTarget.z == 0.0f)
        return;
    const float wanted = Math::GetAngleY(toTarget);
    float angle = wanted;
    if (!instant)
    {
        const float current = enemy->GetOrientationAngleY();
        const float difference = Math::GetAngleDifference(current, wanted);
        const float step = std::fabs(difference) <= speed ? difference : (difference < 0.0f ? -speed : speed);
        angle = Math::ShiftAngle(current + step);
    }
    enemy->SetRotation(Quaternion(Vector3(0.0f, 1.0f, 0.0f), angle));
}

bool EnemyUtil::GetGroundHeight(const Vector3& position, float& height, float searchUp, Enemy*)
{
    RaycastResult result;
    const Vector3 from = position + Vector3(0.0f, searchUp, 0.0f);
    if (!Physics::Instance().FindFirstIntersection(from, from - Vector3(0.0f, 100.0f, 0.0f), result,
                                                   Physics::COLLISION_FILTER_STATIC))
        return false;
    height = result.collisionPoint.y;
    return true;
}

float EnemyUtil::ComputeInfluenceValue(const Vector3& position, EnemyInfluencePoint::Influence influence,
                                       bool subtract)
{
    std::vector<EnemyInfluencePoint*> points;
    EnemyInfluencePoint::GetActiveInfluences(position, influence, points);
    float value = 1.0f;
    for (EnemyInfluencePoint* point : points)
    {
        const Vector3 offset = point->GetPosition() - position;
        const float amount = point->GetInfluenceValueAmount(offset.DotProduct(offset));
        value += subtract ? -amount : amount;
    }
    return value;
}

bool EnemyUtil::SphereIntersectsEnemy(const Sphere& sphere, Enemy* enemy)
{
    if (enemy == nullptr)
        return false;
    const Vector3 offset = enemy->GetEntityPosition() - sphere.position;
    const float reach = sphere.radius + 1.0f;
    return offset.DotProduct(offset) <= reach * reach;
}
