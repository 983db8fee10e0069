#pragma once
// A segment swept by a sphere.

#include "Library/Math/Distance.h"

class Ray;

class Capsule3d
{
public:
    Distance::Segment3 m_kSegment;
    float m_fRadius;

    Capsule3d(const Vector3& origin, const Vector3& direction, float radius)
        : m_kSegment{origin, direction}, m_fRadius(radius)
    {
    }

    const Vector3& Origin() const { return m_kSegment.origin; }
    const Vector3& Direction() const { return m_kSegment.direction; }
    const Distance::Segment3& Segment() const { return m_kSegment; }
    float Radius() const { return m_fRadius; }
    float& Radius() { return m_fRadius; }

    static bool TestIntersection(const Distance::Segment3& segment, const Capsule3d& capsule);
    // Parameters t of the line origin + direction * t where it meets the
    // capsule surface; returns how many (0 to 2).
    static int Find(const Vector3& origin, const Vector3& direction, const Capsule3d& capsule, float t[2]);
    // Crossings with 0 <= t <= 1, up to two points.
    static bool FindIntersection(const Distance::Segment3& segment, const Capsule3d& capsule, int& quantity,
                                 Vector3* points);
    // Crossings with t >= 0: the ray's length is not used.
    static bool FindIntersection(const Ray& ray, const Capsule3d& capsule, int& quantity, Vector3* points);
};
