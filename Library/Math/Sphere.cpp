/*
 * Tests a sphere against spheres, boxes, points and ray segments, and builds or enlarges one to
 * enclose others. The overlap tests compare squared distances with squared radii, so they take no
 * square root, and touching counts. Both ray tests get their crossings from SegmentCrossings and
 * differ only in handing back the point.
 */
#include "Library/Math/Sphere.h"

#include "Library/Math/AABB.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"

#include <cmath>

bool Sphere::Intersects(const Sphere& other) const
{
    const float r = radius + other.radius;
    return (position - other.position).SquaredLength() <= r * r;
}

bool Sphere::Intersects(const AABB& box) const
{
    // Squared distance from the centre to the nearest point of the box. An axis on which the
    // centre lies between the box's faces adds nothing, so a centre inside gives 0.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (position[i] < box.minVertex[i])
        {
            const float k = box.minVertex[i] - position[i];
            sum += k * k;
        }
        else if (position[i] > box.maxVertex[i])
        {
            const float k = position[i] - box.maxVertex[i];
            sum += k * k;
        }
    }
    return sum <= radius * radius;
}

bool Sphere::IsInside(const Vector3& point) const
{
    return (point - position).SquaredLength() <= radius * radius;
}

namespace
{

// Parameters along the segment origin + d * t (t in 0..1) where the line
// meets the sphere; false when it misses (or the segment has no length).
bool SegmentCrossings(const Sphere& sphere, const Ray& ray, Vector3& d, float& t1, float& t2)
{
    d = ray.direction * ray.length;
    const Vector3 f = ray.origin - sphere.position;
    const float a = d.DotProduct(d);
    // Half the usual linear coefficient, so the roots are (-b ± sqrt(b * b - a * c)) / a. A unit
    // sphere 2 ahead of the origin of a segment 4 long gives a = 16, b = -8, c = 3 and t = 0.25
    // and 0.75.
    const float b = f.DotProduct(d);
    const float c = f.DotProduct(f) - sphere.radius * sphere.radius;
    const float disc = b * b - a * c;
    if (disc < 0.0f || a == 0.0f)
    {
        return false;
    }
    const float root = std::sqrt(disc);
    const float inv = 1.0f / a;
    t1 = (-b - root) * inv;
    t2 = (-b + root) * inv;
    return true;
}

bool InUnit(float t)
{
    return t >= 0.0f && t <= 1.0f;
}

} // namespace

bool Sphere::Intersects(const Ray& ray) const
{
    Vector3 d;
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!SegmentCrossings(*this, ray, d, t1, t2))
    {
        return false;
    }
    return InUnit(t1) || InUnit(t2);
}

bool Sphere::Intersects(const Ray& ray, Vector3& hit) const
{
    Vector3 d;
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!SegmentCrossings(*this, ray, d, t1, t2))
    {
        return false;
    }
    float t;
    // a is positive, so t1 is never the later crossing; t2 alone counts when the segment starts
    // inside and leaves.
    if (InUnit(t1))
    {
        t = t1;
    }
    else if (InUnit(t2))
    {
        t = t2;
    }
    else
    {
        return false;
    }
    hit = ray.origin + d * t;
    return true;
}

void Sphere::FromVertices(const Vector3* vertices, int numVertices, Sphere& result)
{
    result.Reset();
    if (!vertices || numVertices < 1)
    {
        return;
    }
    Vector3 sum;
    for (int i = 0; i < numVertices; ++i)
    {
        sum += vertices[i];
    }
    result.position = sum * (1.0f / static_cast<float>(numVertices));
    float maxSqr = 0.0f;
    for (int i = 0; i < numVertices; ++i)
    {
        const float d = (vertices[i] - result.position).SquaredLength();
        if (d > maxSqr)
        {
            maxSqr = d;
        }
    }
    result.radius = std::sqrt(maxSqr);
}

void Sphere::Grow(const Sphere& other)
{
    const Vector3 diff = other.position - position;
    const float distSqr = diff.SquaredLength();
    const float radiusDiff = other.radius - radius;
    if (radiusDiff * radiusDiff >= distSqr)
    {
        // One holds the other.
        if (radiusDiff >= 0.0f)
        {
            position = other.position;
            radius = other.radius;
        }
        return;
    }
    // The new diameter spans both far sides. Radii 1 and 2 with centres 5 apart move the centre 3
    // towards the other and give radius 4.
    const float dist = diff.FastLength();
    if (dist > Math::FLOAT_EPSILON)
    {
        position += diff * ((dist + radiusDiff) / (2.0f * dist));
    }
    radius = (dist + radius + other.radius) * 0.5f;
}
