/*
 * Places an oriented box and answers point and ray queries against it. World-space input is either
 * projected onto the matrix axes or taken into box space with the inverse matrix, where the box
 * simply runs from -extent to +extent. The queries read matrix and extent without changing them,
 * so both must be set first.
 */
#include "Library/Math/Box.h"

#include "Library/Math/AABB.h"
#include "Library/Math/Ray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void Box::Set(const Matrix4& matrix_, const Vector3& lowCornerPoint, const Vector3& highCornerPoint)
{
    matrix = matrix_;
    matrix.Translate((lowCornerPoint + highCornerPoint) * 0.5f);
    // Each low coordinate must not exceed its high one: a negative extent, as an empty AABB gives,
    // makes IsInside fail for every point.
    extent = (highCornerPoint - lowCornerPoint) * 0.5f;
}

void Box::Set(const AABB& aabb, const Matrix4& matrix_)
{
    Set(matrix_, aabb.minVertex, aabb.maxVertex);
}

void Box::GetCorners(Vector3* corners) const
{
    // The box is built about the origin because the matrix already carries the centre.
    AABB local(-extent, extent);
    local.GetCorners(corners);
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = matrix * corners[i];
    }
}

bool Box::IsInside(const Vector3& point) const
{
    const Vector3 d = point - matrix.GetTranslation();
    const Vector3 axes[3] = {matrix.GetRight(), matrix.GetUp(), matrix.GetDir()};
    for (int i = 0; i < 3; ++i)
    {
        // The dot product is a distance along the axis only while the axes have unit length.
        if (std::fabs(d.DotProduct(axes[i])) > extent[i])
        {
            return false;
        }
    }
    return true;
}

void Box::GetMinDistancesInside(const Vector3& position, Vector3& distances) const
{
    const Vector3 p = matrix.Inverse() * position;
    for (int i = 0; i < 3; ++i)
    {
        // Both terms are absolute, so a point outside also gets positive values: with extent 2, p
        // = 1.5 gives 0.5 and p = 3 gives 1.
        distances[i] = std::min(std::fabs(p[i] - extent[i]), std::fabs(p[i] + extent[i]));
    }
}

bool Box::Intersects(const Ray& ray, Vector3& hit, bool rayInBoxSpace) const
{
    Ray local = ray;
    if (!rayInBoxSpace)
    {
        local.Transform(matrix.Inverse());
    }
    float tnear = -FLT_MAX;
    float tfar = FLT_MAX;
    for (int i = 0; i < 3; ++i)
    {
        const float o = local.origin[i];
        const float d = local.direction[i];
        const float e = extent[i];
        if (std::fabs(d) > 1e-8f)
        {
            const float inv = 1.0f / d;
            float t1 = (-e - o) * inv;
            float t2 = (e - o) * inv;
            // A negative direction meets the +e face first. With e = 1, o = 3, d = -1 the values
            // are 4 and 2, swapped to enter at 2 and leave at 4.
            if (t1 > t2)
            {
                std::swap(t1, t2);
            }
            tnear = std::max(tnear, t1);
            tfar = std::min(tfar, t2);
            if (tnear > tfar || tfar < 0.0f || tnear > local.length)
            {
                return false;
            }
        }
        else if (o < -e || o > e)
        {
            // A ray parallel to this pair of faces never crosses them, so it must start between
            // them.
            return false;
        }
    }
    // The hit is returned in world space even when the ray came in box space.
    hit = matrix * (local.origin + local.direction * tnear);
    return true;
}

bool Box::Intersects(const Ray& ray, bool rayInBoxSpace) const
{
    Ray local = ray;
    if (!rayInBoxSpace)
    {
        local.Transform(matrix.Inverse());
    }
    const Vector3 p1 = local.origin;
    const Vector3 p2 = local.origin + local.direction * local.length;
    const Vector3 m = (p1 + p2) * 0.5f;
    // l is half the segment, so a holds its half sizes along the box axes.
    const Vector3 l = p1 - m;
    const Vector3 a(std::fabs(l.x), std::fabs(l.y), std::fabs(l.z));
    const Vector3& e = extent;
    if (std::fabs(m.x) > e.x + a.x || std::fabs(m.y) > e.y + a.y || std::fabs(m.z) > e.z + a.z)
    {
        return false;
    }
    // These three tests use the cross products of l with the box axes. For extent (1, 1, 1) and a
    // segment from (3, 0, 0) to (0, 3, 0), the face tests pass with 1.5 <= 2.5, but the last test
    // finds 4.5 > 3 and separates them.
    if (std::fabs(m.y * l.z - m.z * l.y) > e.y * a.z + e.z * a.y)
    {
        return false;
    }
    if (std::fabs(m.x * l.z - m.z * l.x) > e.x * a.z + e.z * a.x)
    {
        return false;
    }
    if (std::fabs(m.x * l.y - m.y * l.x) > e.x * a.y + e.y * a.x)
    {
        return false;
    }
    return true;
}
