#pragma once
// Six inward-facing planes taken from the columns of a view-projection
// matrix: near, left, right, far, top, bottom.

#include "Library/Math/Matrix4.h"
#include "Library/Math/Plane.h"

class AABB;
class Box;
class Sphere;

class Frustum
{
public:
    enum IntersectionType
    {
        INTERSECT_INSIDE = 0,
        INTERSECT_INTERSECTS = 1,
        INTERSECT_OUTSIDE = 2,
    };

    Plane planes[6];
    Matrix4 matrix;

    // The cube -1..1 under the identity matrix.
    Frustum();

    // The planes are left unnormalised.
    void FromMatrix4(const Matrix4& viewProjection);
    void Normalize();

    // Decided by the first plane the sphere is behind or touches.
    IntersectionType Intersects(const Sphere& sphere) const;
    // Corner tests: a box around the frustum may be reported as intersecting.
    IntersectionType Intersects(const AABB& box) const;
    IntersectionType Intersects(const Box& box) const;

    static void CalcNearClippingPlane(const Matrix4& m, Plane& result);
    static void CalcFarClippingPlane(const Matrix4& m, Plane& result);
};
