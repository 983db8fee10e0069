#include "Game/Enemy/EnemyUtil.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector3.h"

#include <cmath>

bool EnemyUtil::SegmentIntersectsRippable(const Vector3& start, const Vector3& end, Enemy* enemy, Vector3& point)
{
    return enemy != nullptr && enemy->SegmentIntersectsEntity(start, end, &point);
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
    if (instant)
    {
        enemy->orientationAngleY = wanted;
        return;
    }
    const float difference = Math::GetAngleDifference(enemy->orientationAngleY, wanted);
    const float step = std::fabs(difference) <= speed ? difference : (difference < 0.0f ? -speed : speed);
    enemy->orientationAngleY = Math::ShiftAngle(enemy->orientationAngleY + step);
}
