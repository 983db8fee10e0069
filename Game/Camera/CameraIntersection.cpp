/*
 * Answers whether something stands between two points for the camera, and how far away it is. The
 * long Intersects casts the rays, filters the hits and picks the nearest; IsObstacleAbove and the
 * short Intersects are built on it. The short form first looks from the raised target to the eye
 * and, if that is clear, looks behind the eye to limit the distance. The class changes no state of
 * its own; answers go out through the result and distance arguments.
 */
#include "Game/Camera/CameraIntersection.h"

#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"

bool CameraIntersection::Intersects(const Vector3& from, const Vector3& to, bool bothDirections, bool singleRay,
                                    RaycastResult& result, float& distance, float radius,
                                    const Vector3& referencePoint, float referenceYOffset,
                                    const Vector3& directionPoint) const
{
    if (!collisionDetectionEnabled)
        return false;
    Physics& physics = Physics::Instance();
    std::vector<RaycastResult> hits;
    if (singleRay)
    {
        physics.FindAllIntersections(from, to, hits, true, Physics::COLLISION_FILTER_UNSPECIFIED);
        if (bothDirections)
            physics.FindAllIntersections(to, from, hits, false, Physics::COLLISION_FILTER_UNSPECIFIED);
    }
    else
    {
        Vector3 dir = to - from;
        dir.Normalize();
        // Two unit vectors across the line span the square. Each corner lies at radius times the
        // square root of two from the line, so a radius of 0.2 puts the rays about 0.28 away.
        const Vector3 right = dir.UnitCrossProduct(Vector3::Y_AXIS);
        const Vector3 up = right.UnitCrossProduct(dir);
        const Vector3 corners[4] = {(right + up) * radius, (right - up) * radius, (-right - up) * radius,
                                    (-right + up) * radius};
        for (const Vector3& corner : corners)
        {
            physics.FindAllIntersections(from + corner, to + corner, hits, false,
                                         Physics::COLLISION_FILTER_UNSPECIFIED);
            if (bothDirections)
                physics.FindAllIntersections(to + corner, from + corner, hits, false,
                                             Physics::COLLISION_FILTER_UNSPECIFIED);
        }
    }
    // Filtering has to come before the search, or the player's own capsule could win as the
    // nearest hit.
    FilterIntersectionResults(hits);
    if (hits.empty())
        return false;

    // Hits are compared by their distance from the raised reference point along the axis towards
    // directionPoint, not by ray length. A hit 3 units along the axis and 0.2 to the side counts
    // as 3, so the sideways offset of a corner ray does not distort the result.
    const Vector3 base = referencePoint + Vector3(0.0f, referenceYOffset, 0.0f);
    Vector3 axis = directionPoint - base;
    axis.Normalize();
    size_t nearest = 0;
    float nearestDistance = (hits[0].collisionPoint - base).DotProduct(axis);
    for (size_t i = 1; i < hits.size(); ++i)
    {
        const float d = (hits[i].collisionPoint - base).DotProduct(axis);
        if (d < nearestDistance)
        {
            nearest = i;
            nearestDistance = d;
        }
    }
    result = hits[nearest];
    distance = nearestDistance;
    return true;
}

void CameraIntersection::FilterIntersectionResults(std::vector<RaycastResult>& results) const
{
    const Player* player = Player::singletonPointer;
    const CharacterController* character = player != nullptr ? player->characterController : nullptr;
    // Walks from the back, so an erase moves only entries that were already tested. Without a
    // player the capsule test is off, but the ground test still applies.
    for (size_t i = results.size(); i-- > 0;)
    {
        const RaycastResult& hit = results[i];
        const bool own = character != nullptr && character->IsCharacter(hit.object);
        // A hit without a mesh has no triangle to ask about, so it stays unless it is the player's
        // own.
        const bool unwalkable = hit.mesh != nullptr
                                && !Player::IsTriangleWalkable(hit.mesh, static_cast<unsigned long>(hit.triangleIndex));
        if (own || unwalkable)
            results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool CameraIntersection::IsObstacleAbove(float, const Vector3& from, const Vector3& to, float fromYOffset,
                                         float toYOffset) const
{
    RaycastResult result;
    float distance = 0.0f;
    const Vector3 start = from + Vector3(0.0f, fromYOffset, 0.0f);
    const Vector3 end = to + Vector3(0.0f, toYOffset, 0.0f);
    // One ray each way with no radius; only the yes or no is used, and the hit and its distance
    // are dropped.
    return Intersects(start, end, true, true, result, distance, 0.0f, to, toYOffset, from);
}

float CameraIntersection::GetMaxDistanceToTarget(const Vector3& target, float targetYOffset, const Vector3& position,
                                                 float backDistance, const Vector3& direction) const
{
    // Length from the raised target to the point backDistance behind position. With target and
    // position at the origin, a raise of 1.5 and 5 units back, it is the root of 27.25, about
    // 5.22.
    return ((target + Vector3(0.0f, targetYOffset, 0.0f)) - (position - direction * backDistance)).Length();
}

bool CameraIntersection::Intersects(RaycastResult& result, float& distance, const Vector3& target,
                                    float targetYOffset, const Vector3& eye, float radius, const Vector3& position,
                                    float backDistance, const Vector3& direction) const
{
    const Vector3 raised = target + Vector3(0.0f, targetYOffset, 0.0f);
    // A hit here ends the query: distance is then how far the obstacle lies from the raised
    // target.
    if (Intersects(raised, eye, false, false, result, distance, radius, target, targetYOffset, eye))
        return true;
    const float maxDistance = GetMaxDistanceToTarget(target, targetYOffset, position, backDistance, direction);
    float behind = 0.0f;
    // Checks as far again behind the eye: with the eye 4 units from the raised target, the ray
    // covers 4 to 8. The hit is still measured from the target, so it compares directly with
    // maxDistance; a hit at 6 with a limit of 7 gives 6. The return value stays false, as the view
    // itself is clear, though result may have been written.
    if (Intersects(eye, eye + (eye - raised), false, false, result, behind, radius, target, targetYOffset, eye))
        distance = behind < maxDistance ? behind : maxDistance;
    else
        distance = maxDistance;
    return false;
}
