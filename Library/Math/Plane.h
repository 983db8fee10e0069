#pragma once
// Half space: normal*p + distance = 0 on the plane, positive in front.

#include "Library/Math/Vector3.h"

class Matrix4;
class Sphere;

class Plane
{
public:
    enum Side
    {
        NO_SIDE = 0,
        POSITIVE_SIDE = 1,
        NEGATIVE_SIDE = 2,
    };

    Vector3 normal;
    float distance;

    constexpr Plane() : normal(1.0f, 0.0f, 0.0f), distance(1.0f) {}
    constexpr Plane(const Vector3& normal_, float distance_) : normal(normal_), distance(distance_) {}
    constexpr Plane(float nx, float ny, float nz, float distance_) : normal(nx, ny, nz), distance(distance_)
    {
    }
    constexpr Plane(const Plane& other) = default;
    Plane& operator=(const Plane& other) = default;
    // Through three points; counter-clockwise seen from the front.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c) { Set(a, b, c); }

    void Set(float nx, float ny, float nz, float distance_)
    {
        normal.Set(nx, ny, nz);
        distance = distance_;
    }
    void Set(const Vector3& a, const Vector3& b, const Vector3& c);

    const Vector3& GetNormal() const { return normal; }
    float GetDistance() const { return distance; }
    void SetNormal(const Vector3& n) { normal = n; }
    void SetDistance(float d) { distance = d; }

    // Divides normal and distance by the normal's length (no zero guard).
    void Normalize();
    Side WhichSide(const Vector3& point) const;
    // Touching counts as straddling (NO_SIDE).
    Side WhichSide(const Sphere& sphere) const;
    // The part of a direction parallel to the plane.
    Vector3 ProjectIntoPlane(const Vector3& v) const { return v - normal * v.DotProduct(normal); }
    // matrixIT: the inverse transpose of matrix, or null to compute it.
    void Transform(const Matrix4& matrix, const Matrix4* matrixIT);
};
