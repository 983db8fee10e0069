/*
 * Intersects lines, segments and rays with a capsule. The yes-or-no test compares a
 * segment-segment distance with the radius, while the point queries go through Find, which solves
 * for the whole line, and then KeepCrossings, which drops parameters outside the segment or ray.
 * The two answers differ for a segment wholly inside: TestIntersection accepts it, but
 * FindIntersection reports no surface crossing.
 */
#include "Library/Math/Capsule3d.h"

#include "Library/Math/Ray.h"

#include <cmath>
#include <initializer_list>

bool Capsule3d::TestIntersection(const Distance::Segment3& segment, const Capsule3d& capsule)
{
    const float d = Distance::SqrDistance(segment, capsule.m_kSegment, nullptr, nullptr);
    return d <= capsule.m_fRadius * capsule.m_fRadius;
}

// Works in a frame where the axis runs from z = 0 to z = wLength, trying the wall first, then the
// bottom and top hemispheres. The results are therefore not sorted by t.
int Capsule3d::Find(const Vector3& origin, const Vector3& direction, const Capsule3d& capsule, float t[2])
{
    // Capsule frame: W along the axis, U and V across it.
    Vector3 w = capsule.m_kSegment.direction;
    const float wLength = w.Unitize(1e-6f);
    Vector3 u;
    Vector3 v;
    Vector3::GenerateOrthonormalBasis(u, v, w);

    Vector3 dl(u.DotProduct(direction), v.DotProduct(direction), w.DotProduct(direction));
    const float dLength = dl.Unitize(1e-6f);
    if (dLength == 0.0f)
    {
        // A line without a direction has no parameters to give.
        return 0;
    }
    // Roots are found as lengths s along the unit direction. Multiplying by invD turns them into
    // multiples of the caller's direction: with a direction of length 2, s = 6 becomes t = 3.
    const float invD = 1.0f / dLength;

    const Vector3 diff = origin - capsule.m_kSegment.origin;
    const Vector3 q(u.DotProduct(diff), v.DotProduct(diff), w.DotProduct(diff));
    const float r2 = capsule.m_fRadius * capsule.m_fRadius;

    if (std::fabs(dl.z) >= 1.0f - 1e-6f || dLength < 1e-6f)
    {
        // Along the axis: through both caps or not at all.
        const float axisDir = direction.DotProduct(capsule.m_kSegment.direction);
        // disc is the squared height of the hemisphere above its base at the line's offset from
        // the axis; a negative value means the line passes outside the radius.
        const float disc = r2 - q.x * q.x - q.y * q.y;
        if (axisDir < 0.0f && disc >= 0.0f)
        {
            const float root = std::sqrt(disc);
            // Against the axis, t[0] is still the bottom cap, so here it is the larger of the two.
            t[0] = (q.z + root) * invD;
            t[1] = -(wLength - q.z + root) * invD;
            return 2;
        }
        if (axisDir > 0.0f && disc >= 0.0f)
        {
            const float root = std::sqrt(disc);
            // With radius 1, wLength 4 and a unit direction starting on the axis at z = -3, root
            // is 1 and t is 2 and 8, which are z = -1 and z = 5.
            t[0] = -(q.z + root) * invD;
            t[1] = (wLength - q.z + root) * invD;
            return 2;
        }
        return 0;
    }

    int count = 0;
    // Infinite cylinder wall, kept between the ends.
    float a = dl.x * dl.x + dl.y * dl.y;
    // b is half the linear coefficient, so the roots are (-b +- root) / a without factors of 2 and
    // 4.
    float b = q.x * dl.x + q.y * dl.y;
    float c = q.x * q.x + q.y * q.y - r2;
    float disc = b * b - a * c;
    if (disc < 0.0f)
    {
        // The hemispheres lie within the infinite cylinder, so a line that misses it misses them
        // too.
        return 0;
    }
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        const float inv = 1.0f / a;
        for (const float s : {(-b - root) * inv, (-b + root) * inv})
        {
            const float z = q.z + s * dl.z;
            if (z >= 0.0f && z <= wLength)
            {
                t[count++] = s * invD;
            }
        }
        // A line meets a convex surface in at most two points unless it runs along it, so two wall
        // hits finish the search.
        if (count == 2)
        {
            return 2;
        }
    }
    else
    {
        const float s = -b / a;
        const float z = q.z + s * dl.z;
        if (z >= 0.0f && z <= wLength)
        {
            t[0] = s * invD;
            return 1;
        }
    }

    // Bottom hemisphere about the capsule origin.
    b += q.z * dl.z;
    // b and c now describe the full sphere about the bottom end. The direction has unit length, so
    // the quadratic's leading coefficient is 1 and drops out.
    c += q.z * q.z;
    disc = b * b - c;
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        for (const float s : {-b - root, -b + root})
        {
            // Only the half below z = 0 belongs to the surface; the rest of the sphere lies inside
            // the capsule.
            if (q.z + s * dl.z <= 0.0f)
            {
                t[count++] = s * invD;
                // The ranges of wall and hemispheres share their seams, so this check after each
                // store keeps the writes within t[2].
                if (count == 2)
                {
                    return 2;
                }
            }
        }
    }
    else if (disc == 0.0f)
    {
        const float s = -b;
        if (q.z + s * dl.z <= 0.0f)
        {
            t[count++] = s * invD;
            if (count == 2)
            {
                return 2;
            }
        }
    }

    // Top hemisphere about the other end.
    b -= dl.z * wLength;
    // Moves the sphere's centre from z = 0 to z = wLength by adjusting the bottom sphere's b and
    // c, so this step must follow the one above.
    c += wLength * (wLength - 2.0f * q.z);
    disc = b * b - c;
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        for (const float s : {-b - root, -b + root})
        {
            if (q.z + s * dl.z >= wLength)
            {
                t[count++] = s * invD;
                if (count == 2)
                {
                    return 2;
                }
            }
        }
    }
    else if (disc == 0.0f)
    {
        const float s = -b;
        if (q.z + s * dl.z >= wLength)
        {
            t[count++] = s * invD;
            if (count == 2)
            {
                return 2;
            }
        }
    }
    return count;
}

namespace
{

// points needs room for two entries. quantity is reset before filtering, so it is 0 whenever the
// result is false.
bool KeepCrossings(const Vector3& origin, const Vector3& direction, const Capsule3d& capsule, bool upToOne,
                   int& quantity, Vector3* points)
{
    float t[2] = {0.0f, 0.0f};
    const int found = Capsule3d::Find(origin, direction, capsule, t);
    quantity = 0;
    for (int i = 0; i < found; ++i)
    {
        // t counts multiples of the direction as passed in, so for a segment, whose direction is
        // its full extent, t = 1 is the far end.
        if (t[i] >= 0.0f && (!upToOne || t[i] <= 1.0f))
        {
            points[quantity++] = origin + direction * t[i];
        }
    }
    return quantity > 0;
}

} // namespace

bool Capsule3d::FindIntersection(const Distance::Segment3& segment, const Capsule3d& capsule, int& quantity,
                                 Vector3* points)
{
    return KeepCrossings(segment.origin, segment.direction, capsule, true, quantity, points);
}

bool Capsule3d::FindIntersection(const Ray& ray, const Capsule3d& capsule, int& quantity, Vector3* points)
{
    return KeepCrossings(ray.origin, ray.direction, capsule, false, quantity, points);
}
