#pragma once
// Bounding sphere: centre and radius.

#include "Library/Math/Vector3.h"

class AABB;
class Ray;

class Sphere
{
public:
    Vector3 position;
    float radius;

    constexpr Sphere() : position(0.0f, 0.0f, 0.0f), radius(0.0f) {}
    constexpr Sphere(const Vector3& centre, float radius_) : position(centre), radius(radius_) {}

    void Reset()
    {
        position = Vector3::ZERO;
        radius = 0.0f;
    }
    void Set(const Vector3& centre, float radius_)
    {
        position = centre;
        radius = radius_;
    }

    // Touching spheres intersect.
    bool Intersects(const Sphere& other) const;
    bool Intersects(const AABB& box) const;
    bool IsInside(const Vector3& point) const;
    // Whether the ray's segment crosses the surface: a segment wholly inside
    // crosses nothing.
    bool Intersects(const Ray& ray) const;
    // As above, with the nearer crossing point.
    bool Intersects(const Ray& ray, Vector3& hit) const;

    // Centre at the mean, radius to the farthest point. Fewer than one point
    // gives the reset sphere.
    static void FromVertices(const Vector3* vertices, int numVertices, Sphere& result);
    // Becomes the smallest sphere around both.
    void Grow(const Sphere& other);
};
