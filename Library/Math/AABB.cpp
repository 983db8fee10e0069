/*
 * Builds axis-aligned boxes from points and tests them against points, boxes, segments, rays and
 * triangles. A box grows from the reversed state that Reset leaves, through AddVertex, which the
 * other Add methods and Transform also use. The segment and ray tests look for the last face plane
 * crossed on the way in, and the triangle test looks for an axis that separates the two shapes.
 * Touching counts as intersecting throughout.
 */
#include "Library/Math/AABB.h"

#include "Library/Math/Box.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"

#include <algorithm>
#include <cmath>

AABB::AABB(const Vector3& a, const Vector3& b, const Vector3& c)
    : minVertex(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})),
      maxVertex(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}))
{
}

void AABB::Reset()
{
    // The minimum starts above the maximum, so the first vertex added becomes both corners, and
    // until then IsInside is false for every point.
    minVertex = Vector3(EMPTY_LIMIT, EMPTY_LIMIT, EMPTY_LIMIT);
    maxVertex = Vector3(-EMPTY_LIMIT, -EMPTY_LIMIT, -EMPTY_LIMIT);
}

void AABB::AddVertex(const Vector3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < minVertex[i])
        {
            minVertex[i] = p[i];
        }
        // Not an else branch: the first vertex after a Reset has to set both bounds.
        if (p[i] > maxVertex[i])
        {
            maxVertex[i] = p[i];
        }
    }
}

void AABB::AddAABB(const AABB& other)
{
    // The other box must already hold a vertex, since the reversed corners of a freshly Reset box
    // would be taken as real points.
    AddVertex(other.minVertex);
    AddVertex(other.maxVertex);
}

void AABB::AddBox(const Box& box)
{
    Vector3 corners[8];
    box.GetCorners(corners);
    for (const Vector3& c : corners)
    {
        AddVertex(c);
    }
}

void AABB::GetCorners(Vector3* corners) const
{
    const Vector3& lo = minVertex;
    const Vector3& hi = maxVertex;
    // The first four corners go round the low z face and the last four round the high z face in
    // the same order, so corner i + 4 lies opposite corner i along z.
    corners[0] = Vector3(lo.x, lo.y, lo.z);
    corners[1] = Vector3(hi.x, lo.y, lo.z);
    corners[2] = Vector3(hi.x, hi.y, lo.z);
    corners[3] = Vector3(lo.x, hi.y, lo.z);
    corners[4] = Vector3(lo.x, lo.y, hi.z);
    corners[5] = Vector3(hi.x, lo.y, hi.z);
    corners[6] = Vector3(hi.x, hi.y, hi.z);
    corners[7] = Vector3(lo.x, hi.y, hi.z);
}

Sphere AABB::GetEnclosingSphere() const
{
    const Vector3 centre = (minVertex + maxVertex) * 0.5f;
    return Sphere(centre, (maxVertex - centre).Length());
}

bool AABB::IsInside(const Vector3& p) const
{
    return p.x >= minVertex.x && p.x <= maxVertex.x && p.y >= minVertex.y && p.y <= maxVertex.y &&
           p.z >= minVertex.z && p.z <= maxVertex.z;
}

bool AABB::Intersects(const AABB& o) const
{
    for (int i = 0; i < 3; ++i)
    {
        // A gap on one axis is enough to keep the boxes apart.
        if (minVertex[i] > o.maxVertex[i] || o.minVertex[i] > maxVertex[i])
        {
            return false;
        }
    }
    return true;
}

// Tests the segment from p0 to p1. With a box from 0 to 1, p0 (-1, -2, 0.5) and delta (3, 4, 0),
// the x plane is reached at t 0.33 and the y plane at 0.5. At 0.5, x is 0.5 and z is 0.5, both
// within the box, so it is hit.
bool AABB::Intersects(const Vector3& p0, const Vector3& p1) const
{
    const Vector3 delta = p1 - p0;
    bool inside = true;
    float t[3];
    for (int i = 0; i < 3; ++i)
    {
        if (p0[i] < minVertex[i])
        {
            // The segment ends before the face or runs away from it. Passing this test also means
            // that delta is above zero, so the division below is sound and t is at most 1.
            if (delta[i] < minVertex[i] - p0[i])
            {
                return false;
            }
            inside = false;
            t[i] = (minVertex[i] - p0[i]) / delta[i];
        }
        else if (p0[i] > maxVertex[i])
        {
            // The mirrored case: the gap and a sufficient delta are both negative.
            if (delta[i] > maxVertex[i] - p0[i])
            {
                return false;
            }
            inside = false;
            t[i] = (maxVertex[i] - p0[i]) / delta[i];
        }
        else
        {
            // The start already lies between this axis's planes; -1 loses against the t of any
            // axis that still has to be crossed.
            t[i] = -1.0f;
        }
    }
    if (inside)
    {
        return true;
    }
    // The segment is inside only once it has crossed every plane it started outside of, so the
    // largest t is the only possible entry point.
    int axis = 0;
    if (t[0] >= t[1] && t[0] >= t[2])
    {
        axis = 0;
    }
    else if (t[1] >= t[2])
    {
        axis = 1;
    }
    else
    {
        axis = 2;
    }
    for (int j = 0; j < 3; ++j)
    {
        if (j == axis)
        {
            continue;
        }
        const float v = p0[j] + delta[j] * t[axis];
        if (v < minVertex[j] || v > maxVertex[j])
        {
            return false;
        }
    }
    return true;
}

bool AABB::Intersects(const Ray& ray) const
{
    return Intersects(ray.origin, ray.origin + ray.direction * ray.length);
}

// Finds the entry point as well. An origin inside the box is itself the hit. Only origin and
// direction are used, not the ray's length, and t counts in units of the direction vector.
bool AABB::Intersects(const Ray& ray, Vector3& hit) const
{
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    bool inside = true;
    float t[3] = {-1.0f, -1.0f, -1.0f};
    Vector3 candidate;
    for (int i = 0; i < 3; ++i)
    {
        float plane;
        if (o[i] < minVertex[i])
        {
            plane = minVertex[i];
        }
        else if (o[i] > maxVertex[i])
        {
            plane = maxVertex[i];
        }
        else
        {
            continue;
        }
        candidate[i] = plane;
        inside = false;
        // A ray parallel to a plane it starts outside of keeps t at -1. If another axis is chosen,
        // the range check below finds this coordinate still outside.
        if (d[i] != 0.0f)
        {
            t[i] = (plane - o[i]) / d[i];
        }
    }
    if (inside)
    {
        hit = o;
        return true;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (t[i] > t[axis])
        {
            axis = i;
        }
    }
    // No plane that still has to be crossed lies ahead of the origin.
    if (t[axis] < 0.0f)
    {
        return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        if (j == axis)
        {
            continue;
        }
        // The chosen axis keeps the exact plane value; the other two are computed, so the check
        // allows a small tolerance for rounding.
        candidate[j] = o[j] + t[axis] * d[j];
        if (candidate[j] < minVertex[j] - Math::FLOAT_EPSILON ||
            candidate[j] > maxVertex[j] + Math::FLOAT_EPSILON)
        {
            return false;
        }
    }
    hit = candidate;
    return true;
}

bool AABB::Intersects(const Vector3& a, const Vector3& b, const Vector3& c) const
{
    const Vector3 centre = (minVertex + maxVertex) * 0.5f;
    const Vector3 half = (maxVertex - minVertex) * 0.5f;
    return TriBoxOverlap(centre.tuple(), half.tuple(), a.tuple(), b.tuple(), c.tuple());
}

namespace
{

struct Projection
{
    float min;
    float max;
};

Projection Span(float p0, float p1)
{
    return p0 < p1 ? Projection{p0, p1} : Projection{p1, p0};
}

// The box is centred on the origin, so it covers -rad to rad on the axis. With rad 2, a triangle
// spanning 3 to 5 is separated, and one spanning 1 to 5 is not.
bool Separated(float p0, float p1, float rad)
{
    const Projection s = Span(p0, p1);
    return s.min > rad || s.max < -rad;
}

} // namespace

// Separating-axis test over 13 axes: nine from triangle edges crossed with box axes, three box
// face normals and the triangle's own normal. A gap on one of them proves that the shapes are
// apart; only if none has a gap do they overlap. h holds the box's half sizes.
bool AABB::TriBoxOverlap(const float* boxCenter, const float* h, const float* a, const float* b,
                         const float* c)
{
    // Triangle in box space.
    const Vector3 centre(boxCenter[0], boxCenter[1], boxCenter[2]);
    const Vector3 v0 = Vector3(a[0], a[1], a[2]) - centre;
    const Vector3 v1 = Vector3(b[0], b[1], b[2]) - centre;
    const Vector3 v2 = Vector3(c[0], c[1], c[2]) - centre;
    const Vector3 e0 = v1 - v0;
    const Vector3 e1 = v2 - v1;
    const Vector3 e2 = v0 - v2;

    // Edge x axis tests. For each edge two vertices project alike, so the
    // third and one of them suffice.
    {
        // The absolute edge components weight the half sizes into the box's radius on each axis.
        // For the X axis, an edge (0, 3, 4) and half sizes of 1 give 4 + 3 = 7.
        const float fx = std::fabs(e0.x), fy = std::fabs(e0.y), fz = std::fabs(e0.z);
        // X: v0, v2
        if (Separated(e0.z * v0.y - e0.y * v0.z, e0.z * v2.y - e0.y * v2.z, fz * h[1] + fy * h[2]))
        {
            return false;
        }
        // Y: v0, v2
        if (Separated(-e0.z * v0.x + e0.x * v0.z, -e0.z * v2.x + e0.x * v2.z, fz * h[0] + fx * h[2]))
        {
            return false;
        }
        // Z: v1, v2
        if (Separated(e0.y * v1.x - e0.x * v1.y, e0.y * v2.x - e0.x * v2.y, fy * h[0] + fx * h[1]))
        {
            return false;
        }
    }
    {
        // This edge joins v1 and v2, so each pair has to contain v0.
        const float fx = std::fabs(e1.x), fy = std::fabs(e1.y), fz = std::fabs(e1.z);
        if (Separated(e1.z * v0.y - e1.y * v0.z, e1.z * v2.y - e1.y * v2.z, fz * h[1] + fy * h[2]))
        {
            return false;
        }
        if (Separated(-e1.z * v0.x + e1.x * v0.z, -e1.z * v2.x + e1.x * v2.z, fz * h[0] + fx * h[2]))
        {
            return false;
        }
        // Z: v0, v1
        if (Separated(e1.y * v0.x - e1.x * v0.y, e1.y * v1.x - e1.x * v1.y, fy * h[0] + fx * h[1]))
        {
            return false;
        }
    }
    {
        // This edge joins v2 and v0, so each pair has to contain v1.
        const float fx = std::fabs(e2.x), fy = std::fabs(e2.y), fz = std::fabs(e2.z);
        // X: v0, v1
        if (Separated(e2.z * v0.y - e2.y * v0.z, e2.z * v1.y - e2.y * v1.z, fz * h[1] + fy * h[2]))
        {
            return false;
        }
        // Y: v0, v1
        if (Separated(-e2.z * v0.x + e2.x * v0.z, -e2.z * v1.x + e2.x * v1.z, fz * h[0] + fx * h[2]))
        {
            return false;
        }
        // Z: v1, v2
        if (Separated(e2.y * v1.x - e2.x * v1.y, e2.y * v2.x - e2.x * v2.y, fy * h[0] + fx * h[1]))
        {
            return false;
        }
    }

    // Box face axes.
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::min({v0[i], v1[i], v2[i]});
        const float hi = std::max({v0[i], v1[i], v2[i]});
        if (lo > h[i] || hi < -h[i])
        {
            return false;
        }
    }

    // Triangle plane against the box corners nearest and farthest along it.
    const Vector3 normal = e0.CrossProduct(e1);
    const float d = -normal.DotProduct(v0);
    Vector3 vmin;
    Vector3 vmax;
    for (int i = 0; i < 3; ++i)
    {
        // vmin becomes the corner lying least far along the normal, and vmax the opposite corner.
        if (normal[i] > 0.0f)
        {
            vmin[i] = -h[i];
            vmax[i] = h[i];
        }
        else
        {
            vmin[i] = h[i];
            vmax[i] = -h[i];
        }
    }
    // If even the least corner is in front of the plane, the whole box is. Otherwise the farthest
    // corner must reach the plane: with normal (0, 0, 1), v0.z 2 and half size 1 it gives 1 - 2 =
    // -1, so there is no overlap.
    if (normal.DotProduct(vmin) + d > 0.0f)
    {
        return false;
    }
    return normal.DotProduct(vmax) + d >= 0.0f;
}

// Outside, this is the squared distance to the nearest point of the box: for a box from 0 to 2 and
// the point (5, 1, -1) it is 9 + 0 + 1 = 10. Inside or on a face, it is the squared distance to
// the centre instead.
float AABB::GetDistanceSqr(const Vector3& point) const
{
    if (IsInside(point))
    {
        const Vector3 centre = (minVertex + maxVertex) * 0.5f;
        return (point - centre).SquaredLength();
    }
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < minVertex[i])
        {
            const float k = minVertex[i] - point[i];
            sum += k * k;
        }
        else if (point[i] > maxVertex[i])
        {
            const float k = point[i] - maxVertex[i];
            sum += k * k;
        }
    }
    return sum;
}

// Maps one corner and its three neighbours and gets the other four by adding edge vectors, which
// holds only for affine matrices. The result encloses the turned box, so it can be larger: a unit
// square turned by 45 degrees gives a box 1.41 wide.
void AABB::Transform(const Matrix4& m)
{
    const Vector3 c0 = m * minVertex;
    const Vector3 c1 = m * Vector3(maxVertex.x, minVertex.y, minVertex.z);
    const Vector3 c2 = m * Vector3(minVertex.x, maxVertex.y, minVertex.z);
    const Vector3 c3 = m * Vector3(minVertex.x, minVertex.y, maxVertex.z);
    const Vector3 ey = c2 - c0;
    const Vector3 ez = c3 - c0;
    // Only now may the old corners be overwritten, as the lines above read them.
    Reset();
    AddVertex(c0);
    AddVertex(c1);
    AddVertex(c2);
    AddVertex(c3);
    AddVertex(c1 + ez);
    AddVertex(c1 + ey);
    AddVertex(c3 + ey);
    AddVertex(c1 + ey + ez);
}
