#pragma once
// Stateless operations the enemies share. Least forms until the enemies are
// built: the per-frame reset of the movement offsets has nothing to reset,
// and the rippable shape of an enemy is its sphere.

#include "Library/Debug/CallTrace.h"

#include "Game/GameElements/EnemyInfluencePoint.h"

class Enemy;
class Sphere;
class Vector3;

class EnemyUtil
{
public:
    static void UpdateMovementOffsets() { CallTrace::Record("EnemyUtil::UpdateMovementOffsets"); }
    // Least form until the enemies are built: the segment meets the enemy's sphere.
    static bool SegmentIntersectsRippable(const Vector3& start, const Vector3& end, Enemy* enemy, Vector3& point);
    // Among the active enemies nearer than the range whose direction from the
    // position is at least |cos angle| along the given direction, the one most
    // nearly straight ahead, with the unit direction to it; none when none qualifies.
    static Enemy* GetNearestEnemyInViewingAngle(const Vector3& position, const Vector3& direction,
                                                Vector3& directionToEnemy, float angle, float range);
    // Least form until the enemies are built: turns the heading toward the
    // target, at once or by at most `speed` radians.
    static void FaceGhostToTarget(Enemy* enemy, float speed, bool instant, const Vector3& target);
    // Least form until the ground search is built: the static world straight below from searchUp above.
    static bool GetGroundHeight(const Vector3& position, float& height, float searchUp, Enemy* enemy);
    // Least form until the influences are built: 1 minus (or plus) the amounts of the active points.
    static float ComputeInfluenceValue(const Vector3& position, EnemyInfluencePoint::Influence influence,
                                       bool subtract);
    // Least form until the sense shapes are built: within a unit of the entity position.
    static bool SphereIntersectsEnemy(const Sphere& sphere, Enemy* enemy);
};
