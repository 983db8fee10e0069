#pragma once
// A capped cylinder: centre of the axis, unit axis, radius and full height.

#include "Library/Math/Vector3.h"

class Ray;

class Cylinder
{
public:
    Vector3 center;
    Vector3 axis;
    float radius;
    float height;

    constexpr Cylinder() : center(0.0f, 0.0f, 0.0f), axis(0.0f, 1.0f, 0.0f), radius(1.0f), height(1.0f) {}
    constexpr Cylinder(const Vector3& center_, const Vector3& axis_, float radius_, float height_)
        : center(center_), axis(axis_), radius(radius_), height(height_)
    {
    }

    void SetCenter(const Vector3& c) { center = c; }
    const Vector3& GetCenter() const { return center; }
    void SetAxis(const Vector3& a) { axis = a; }
    void SetRadius(float r) { radius = r; }
    void SetHeight(float h) { height = h; }

    // Bounds included.
    bool IsInside(const Vector3& point) const;
    // Up to two distances along the ray where it meets the surface, caps
    // first, unsorted, possibly negative; the ray's length is not used.
    int GetIntersection(const Ray& ray, float* distances) const;
};
