#pragma once
// Axis-aligned bounding box. The empty box runs from +100000 to -100000, the
// working range of world coordinates, so that adding any point makes it that
// point.

#include "Library/Math/Vector3.h"

class Box;
class Matrix4;
class Ray;
class Sphere;

class AABB
{
public:
    static constexpr float EMPTY_LIMIT = 100000.0f;

    Vector3 minVertex;
    Vector3 maxVertex;

    constexpr AABB()
        : minVertex(EMPTY_LIMIT, EMPTY_LIMIT, EMPTY_LIMIT),
          maxVertex(-EMPTY_LIMIT, -EMPTY_LIMIT, -EMPTY_LIMIT)
    {
    }
    constexpr AABB(const Vector3& min, const Vector3& max) : minVertex(min), maxVertex(max) {}
    AABB(const Vector3& a, const Vector3& b, const Vector3& c);

    void Reset();
    void AddVertex(const Vector3& p);
    void AddAABB(const AABB& other);
    void AddBox(const Box& box);

    Vector3 GetDimension() const { return maxVertex - minVertex; }
    // Corner i has hi.x for i in {1, 2, 5, 6}, hi.y for {2, 3, 6, 7}, hi.z for 4..7.
    void GetCorners(Vector3* corners) const;
    Sphere GetEnclosingSphere() const;

    // Bounds included.
    bool IsInside(const Vector3& p) const;
    // Touching boxes intersect.
    bool Intersects(const AABB& other) const;
    // The segment p0-p1.
    bool Intersects(const Vector3& p0, const Vector3& p1) const;
    // The ray's segment.
    bool Intersects(const Ray& ray) const;
    // Slab test on origin and direction; the ray's length is not used.
    bool Intersects(const Ray& ray, Vector3& hit) const;
    bool Intersects(const Vector3& a, const Vector3& b, const Vector3& c) const;

    // Separating-axis triangle-box test; touching counts as overlapping.
    static bool TriBoxOverlap(const float* boxCenter, const float* boxHalfSize, const float* a,
                              const float* b, const float* c);

    // Outside: squared distance to the box. Inside: squared distance to the
    // centre (not 0; callers measuring levels of detail rely on it).
    float GetDistanceSqr(const Vector3& point) const;
    // The box around the eight transformed corners (affine m).
    void Transform(const Matrix4& m);
};
