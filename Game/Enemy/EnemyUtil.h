#pragma once
// Stateless operations the enemies, their states, the bosses and the player's
// melee attack share: the ground under an enemy, turning at the class's
// speed, the influence points' sum, segment and sphere tests against an
// enemy's sense cylinder, and the aware enemy inside a viewing cone.

#include "Game/GameElements/EnemyInfluencePoint.h"

class Cylinder;
class Enemy;
class Sphere;
class Vector3;

class EnemyUtil
{
public:
    // Once a frame: with an attacker, every aware enemy's movement offset is cleared.
    static void UpdateMovementOffsets();
    static void CheckForMoveOffset(Enemy*, Enemy*, const Vector3&) {}
    // The additional camera shake: to the value over the seconds (0: at once).
    static void ShakeScreenTo(float value, float seconds);
    // The additional camera shake jumps to the strength and dies away over the seconds.
    static void ShakeScreenFrom(float strength, float seconds);
    // The static ground below the position (searchUp above it down to 5
    // below) nearest the player's height; false, height unchanged, when there
    // is none. An enemy with a ground search distance of 0 or more searches
    // that far up from its origin's height.
    static bool GetGroundHeight(const Vector3& position, float& height, float searchUp, Enemy* enemy);
    // Turns about Y towards the target: at once, or by at most the class's
    // turning speed over dt.
    static void FaceGhostToTarget(Enemy* enemy, float dt, bool instant, const Vector3& target);
    // 1 minus (subtract) or 0 plus the amounts of the active points; not clamped.
    static float ComputeInfluenceValue(const Vector3& position, EnemyInfluencePoint::Influence influence,
                                       bool subtract);
    // The vector made unit; where it has no length (the enemy on the player's
    // spot), the way the enemy faces.
    static Vector3 UnitOrFacing(const Vector3& v, const Enemy* enemy);
    // The vertical cylinder an enemy is sensed and hit in.
    static Cylinder GetSenseCylinder(const Enemy* enemy);
    // Where the segment meets the enemy's sense cylinder, the nearer point in
    // front of `from`; hit may be null.
    static bool SegmentIntersectsRippable(const Vector3& from, const Vector3& to, Enemy* enemy, Vector3* hit);
    // The sphere reaches the sense cylinder's centre within its own radius,
    // in height and horizontally.
    static bool SphereIntersectsEnemy(const Sphere& sphere, Enemy* enemy);
    // Of the aware enemies nearer than maxDistance and within the cone of
    // `angle` radians, the one most nearly along the view direction, with the
    // unit direction to it (direction may be null); null when none.
    static Enemy* GetNearestEnemyInViewingAngle(const Vector3& origin, const Vector3& viewDirection,
                                                float angle, float maxDistance, Vector3* direction);
};
