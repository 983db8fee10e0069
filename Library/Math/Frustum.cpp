#include "Library/Math/Frustum.h"

#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Sphere.h"

namespace
{

// Column i as (normal x, y, z, distance).
Plane Column(const Matrix4& m, int i)
{
    return Plane(m[0][i], m[1][i], m[2][i], m[3][i]);
}

Plane Sum(const Plane& a, const Plane& b)
{
    return Plane(a.normal + b.normal, a.distance + b.distance);
}

Plane Difference(const Plane& a, const Plane& b)
{
    return Plane(a.normal - b.normal, a.distance - b.distance);
}

} // namespace

Frustum::Frustum()
    : planes{Plane(0.0f, 0.0f, 1.0f, 1.0f),  Plane(1.0f, 0.0f, 0.0f, 1.0f), Plane(-1.0f, 0.0f, 0.0f, 1.0f),
             Plane(0.0f, 0.0f, -1.0f, 1.0f), Plane(0.0f, 1.0f, 0.0f, 1.0f), Plane(0.0f, -1.0f, 0.0f, 1.0f)}
{
}

void Frustum::FromMatrix4(const Matrix4& m)
{
    matrix = m;
    const Plane c0 = Column(m, 0);
    const Plane c1 = Column(m, 1);
    const Plane c2 = Column(m, 2);
    const Plane c3 = Column(m, 3);
    planes[0] = Sum(c3, c2);
    planes[1] = Sum(c3, c0);
    planes[2] = Difference(c3, c0);
    planes[3] = Difference(c3, c2);
    planes[4] = Difference(c3, c1);
    planes[5] = Sum(c3, c1);
}

void Frustum::Normalize()
{
    for (Plane& p : planes)
    {
        p.Normalize();
    }
}

Frustum::IntersectionType Frustum::Intersects(const Sphere& sphere) const
{
    // Plane::WhichSide(sphere) written out: this runs per element and pass.
    for (const Plane& p : planes)
    {
        const float s = p.normal.DotProduct(sphere.position) + p.distance;
        if (s > sphere.radius)
            continue;
        return s < -sphere.radius ? INTERSECT_OUTSIDE : INTERSECT_INTERSECTS;
    }
    return INTERSECT_INSIDE;
}

Frustum::IntersectionType Frustum::Intersects(const AABB& box) const
{
    // Of the eight corners only two matter per plane: the one farthest along
    // the normal is behind exactly when all are, the nearest when any is.
    // Each is picked by its own products, so this holds for inverted boxes
    // and in floats too (products and sums round monotonically).
    const Vector3& lo = box.minVertex;
    const Vector3& hi = box.maxVertex;
    bool anyBehind = false;
    for (const Plane& p : planes)
    {
        const Vector3& n = p.normal;
        const bool hx = n.x * hi.x >= n.x * lo.x;
        const bool hy = n.y * hi.y >= n.y * lo.y;
        const bool hz = n.z * hi.z >= n.z * lo.z;
        const Vector3 farthest(hx ? hi.x : lo.x, hy ? hi.y : lo.y, hz ? hi.z : lo.z);
        if (n.DotProduct(farthest) + p.distance < 0.0f)
            return INTERSECT_OUTSIDE;
        const Vector3 nearest(hx ? lo.x : hi.x, hy ? lo.y : hi.y, hz ? lo.z : hi.z);
        anyBehind = anyBehind || n.DotProduct(nearest) + p.distance < 0.0f;
    }
    return anyBehind ? INTERSECT_INTERSECTS : INTERSECT_INSIDE;
}

Frustum::IntersectionType Frustum::Intersects(const Box& box) const
{
    Vector3 corners[8];
    box.GetCorners(corners);
    bool anyBehind = false;
    for (const Plane& p : planes)
    {
        int behind = 0;
        for (const Vector3& c : corners)
        {
            if (p.WhichSide(c) == Plane::NEGATIVE_SIDE)
            {
                ++behind;
            }
        }
        if (behind == 8)
        {
            return INTERSECT_OUTSIDE;
        }
        anyBehind = anyBehind || behind > 0;
    }
    return anyBehind ? INTERSECT_INTERSECTS : INTERSECT_INSIDE;
}

void Frustum::CalcNearClippingPlane(const Matrix4& m, Plane& result)
{
    result = Sum(Column(m, 3), Column(m, 2));
}

void Frustum::CalcFarClippingPlane(const Matrix4& m, Plane& result)
{
    result = Difference(Column(m, 3), Column(m, 2));
}
