/*
 * Filters a stream of triangles down to those a shadow can fall on and sends them on for drawing.
 * Triangles arrive either straight through ProcessTriangle or from Bullet through processTriangle,
 * which converts the corners and calls the former. Accepts applies the cheap tests first and then
 * an exact overlap test in the shadow box's own axes, where the box is axis-aligned.
 */
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"

#include <algorithm>
#include <cmath>

TriangleInShadowCallback::TriangleInShadowCallback(const Box& box, const Vector3& lightDirection,
                                                   Matrix4* transform)
    : shadowBox(box), lightDir(lightDirection), transformMatrix(transform),
      aabb(-box.extent, box.extent), toAabbMatrix(box.matrix.Inverse())
{
    // The box is centred on its own origin, so an extent of (2, 3, 1) gives centre (0, 0, 0) and
    // half sizes (2, 3, 1).
    aabbCenter = (aabb.minVertex + aabb.maxVertex) * 0.5f;
    aabbDim = (aabb.maxVertex - aabb.minVertex) * 0.5f;
}

void TriangleInShadowCallback::SetAdditionalClipPlane(const Plane& plane)
{
    clipPlane = plane;
    clipPlaneActive = true;
}

bool TriangleInShadowCallback::Accepts(const Vector3& a, const Vector3& b, const Vector3& c) const
{
    // Drops a triangle only when all its corners are behind the plane; one that straddles it is
    // kept whole, not cut.
    if (clipPlaneActive && clipPlane.WhichSide(a) == Plane::NEGATIVE_SIDE &&
        clipPlane.WhichSide(b) == Plane::NEGATIVE_SIDE && clipPlane.WhichSide(c) == Plane::NEGATIVE_SIDE)
        return false;
    // Winding decides the facing: (0,0,0), (0,0,1), (1,0,0) has normal (0,1,0), which gives -1
    // with light (0,-1,0); swapping two corners gives +1. The normal is not normalised, so its
    // length, twice the area, also counts against the limit.
    const Vector3 n = (b - a).CrossProduct(c - a);
    // Written so that a NaN normal is dropped too.
    if (!(n.DotProduct(lightDir) < FACING_LIMIT))
        return false;
    return TriangleBoxOverlap(aabbCenter, aabbDim, toAabbMatrix * a, toAabbMatrix * b, toAabbMatrix * c);
}

bool TriangleInShadowCallback::ProcessTriangle(Vector3* a, Vector3* b, Vector3* c)
{
    // Corners are tested as they came in, in the space of the shadow box; the transform applies
    // only to what is sent. The result is true for dropped triangles too, so it does not tell
    // whether one was accepted.
    if (!Accepts(*a, *b, *c))
        return true;
    ++trianglesSent;
    if (transformMatrix != nullptr)
        SendTriangle(*transformMatrix * *a, *transformMatrix * *b, *transformMatrix * *c);
    else
        SendTriangle(*a, *b, *c);
    return true;
}

void TriangleInShadowCallback::processTriangle(btVector3* triangle, int, int)
{
    Vector3 corners[3];
    for (int i = 0; i < 3; ++i)
        corners[i] = Vector3(static_cast<float>(triangle[i].x()), static_cast<float>(triangle[i].y()),
                             static_cast<float>(triangle[i].z()));
    ProcessTriangle(&corners[0], &corners[1], &corners[2]);
}

namespace
{

void MinMax(float a, float b, float c, float& lo, float& hi)
{
    lo = std::min({a, b, c});
    hi = std::max({a, b, c});
}

// The plane through `vertex` with `normal` against the box [-half, +half].
bool PlaneBoxOverlap(const Vector3& normal, const Vector3& vertex, const Vector3& half)
{
    // Picks the two box corners furthest against and along the normal. With normal (0,1,0), half
    // size 1 and a vertex at y = 3 these give -4 and -2: both are negative, so the plane misses
    // the box.
    Vector3 vmin;
    Vector3 vmax;
    for (int q = 0; q < 3; ++q)
    {
        const float v = vertex[q];
        if (normal[q] > 0.0f)
        {
            vmin[q] = -half[q] - v;
            vmax[q] = half[q] - v;
        }
        else
        {
            vmin[q] = half[q] - v;
            vmax[q] = -half[q] - v;
        }
    }
    if (normal.DotProduct(vmin) > 0.0f)
        return false;
    return normal.DotProduct(vmax) >= 0.0f;
}

// The projections of the three corners on the axis e x (unit axis k) against
// the box's radius on it.
bool AxisSeparates(const Vector3& edge, int k, const Vector3 v[3], const Vector3& half)
{
    Vector3 unit(0.0f, 0.0f, 0.0f);
    unit[k] = 1.0f;
    // An edge parallel to the unit axis gives a zero axis; projections and radius are then all 0
    // and nothing is separated.
    const Vector3 axis = unit.CrossProduct(edge);
    const float p0 = axis.DotProduct(v[0]);
    const float p1 = axis.DotProduct(v[1]);
    const float p2 = axis.DotProduct(v[2]);
    float lo = 0.0f;
    float hi = 0.0f;
    MinMax(p0, p1, p2, lo, hi);
    const float radius =
        half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return lo > radius || hi < -radius;
}

} // namespace

// Separating axis test: one axis on which the two shapes lie apart proves there is no overlap, and
// 9 + 3 + 1 axes are enough for a triangle and a box. The corners must be in box space. Mere
// touching counts as overlap.
bool TriangleInShadowCallback::TriangleBoxOverlap(const Vector3& boxCenter, const Vector3& boxHalfSize,
                                                  const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 v[3] = {a - boxCenter, b - boxCenter, c - boxCenter};
    const Vector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    // The nine axes of a box axis crossed with a triangle edge.
    for (const Vector3& edge : edges)
        for (int k = 0; k < 3; ++k)
            if (AxisSeparates(edge, k, v, boxHalfSize))
                return false;
    // The box's own axes: the triangle's extent against the box's.
    for (int q = 0; q < 3; ++q)
    {
        float lo = 0.0f;
        float hi = 0.0f;
        MinMax(v[0][q], v[1][q], v[2][q], lo, hi);
        if (lo > boxHalfSize[q] || hi < -boxHalfSize[q])
            return false;
    }
    // The triangle's plane.
    return PlaneBoxOverlap(edges[0].CrossProduct(edges[1]), v[0], boxHalfSize);
}
