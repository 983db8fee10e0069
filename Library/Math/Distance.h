#pragma once
// Squared distances between points, segments, triangles and boxes, with the
// parameters of the closest points through optional pointers (null skips).

#include "Library/Math/Vector3.h"

class AABB;
class Box;

class Distance
{
public:
    // origin + r * direction, 0 <= r <= 1 (direction is end - start).
    struct Segment3
    {
        Vector3 origin;
        Vector3 direction;
    };
    // origin + s * edge0 + t * edge1, s, t >= 0, s + t <= 1.
    struct Triangle3
    {
        Vector3 origin;
        Vector3 edge0;
        Vector3 edge1;
    };

    Distance() = delete;

    static float SqrDistance(const Segment3& seg0, const Segment3& seg1, float* seg0P, float* seg1P);
    static float SqrDistance(const Vector3& point, const Triangle3& triangle, float* triP0, float* triP1);
    // The segment origin + r * direction against the triangle a, b, c (taken
    // as origin a, edges b - a and c - a).
    static float SqrDistance(const Vector3& segOrigin, const Vector3& segDirection, const Vector3& a,
                             const Vector3& b, const Vector3& c, bool* isParallel, float* segP, float* triP0,
                             float* triP1);
    // 0 inside (unlike AABB::GetDistanceSqr).
    static float SqrDistance(const Vector3& point, const AABB& box);
    static Vector3 GetClosestPoint(const Vector3& point, const Vector3& segStart, const Vector3& segEnd);
    static float SqrDistance(const Vector3& point, const Vector3& segStart, const Vector3& segEnd);
    // 0 inside; nearestPoint (when not null) receives the nearest box point.
    static float GetSquaredDistance(const Vector3& point, const Box& box, Vector3* nearestPoint);
};
