#pragma once
// The collision questions of a player camera: is level geometry between the
// character and the eye, how far may the eye stay, is something between the
// eye and the head. The player's own capsule and ground it cannot stand on
// never stop the camera.

#include "Game/Physics/Physics.h"
#include "Library/Math/Vector3.h"

#include <vector>

class CameraIntersection
{
public:
    // Segment test between from and to; result and distance are written only on a hit. Four rays
    // run at the corners of a square of the radius around the line unless singleRay.
    bool Intersects(const Vector3& from, const Vector3& to, bool bothDirections, bool singleRay,
                    RaycastResult& result, float& distance, float radius, const Vector3& referencePoint,
                    float referenceYOffset, const Vector3& directionPoint) const;
    void FilterIntersectionResults(std::vector<RaycastResult>& results) const;
    // The tilt does not enter the test.
    bool IsObstacleAbove(float tilt, const Vector3& from, const Vector3& to, float fromYOffset,
                         float toYOffset) const;
    float GetMaxDistanceToTarget(const Vector3& target, float targetYOffset, const Vector3& position,
                                 float backDistance, const Vector3& direction) const;
    // True only when the line from the raised target to the eye is blocked; otherwise distance is how
    // far the eye may stay, shortened by what stands behind it.
    bool Intersects(RaycastResult& result, float& distance, const Vector3& target, float targetYOffset,
                    const Vector3& eye, float radius, const Vector3& position, float backDistance,
                    const Vector3& direction) const;

    bool collisionDetectionEnabled = true;
};
