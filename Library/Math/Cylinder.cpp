/*
 * Tests a point and a line against a capped cylinder. The point test measures along and across the
 * axis from one cap. The line test moves into a frame centred on the cylinder with z along the
 * axis, splits off lines parallel or perpendicular to it, and otherwise tries the caps before the
 * wall. Both count on a unit axis.
 */
#include "Library/Math/Cylinder.h"

#include "Library/Math/Ray.h"

#include <cmath>
#include <initializer_list>

bool Cylinder::IsInside(const Vector3& point) const
{
    const Vector3 pt1 = center + axis * (height * 0.5f);
    const Vector3 pt2 = center - axis * (height * 0.5f);
    const Vector3 d = pt2 - pt1;
    const Vector3 pd = point - pt1;
    // dot is the distance below the upper cap times height, so the valid range is 0 to height
    // squared.
    const float dot = pd.DotProduct(d);
    const float heightSqr = height * height;
    if (dot < 0.0f || dot > heightSqr)
    {
        return false;
    }
    // Pythagoras leaves the squared distance from the axis. With height 4, radius 1 and a point 1
    // below the upper cap and 0.5 off the axis, dot is 4 and 1.25 - 16 / 16 = 0.25, which is
    // inside.
    return pd.SquaredLength() - dot * dot / heightSqr <= radius * radius;
}

// distances needs room for two entries; only as many as the returned count are written.
int Cylinder::GetIntersection(const Ray& ray, float* distances) const
{
    Vector3 w = axis;
    Vector3 u;
    Vector3 v;
    Vector3::GenerateOrthonormalBasis(u, v, w);

    const Vector3& dir = ray.direction;
    Vector3 dl(u.DotProduct(dir), v.DotProduct(dir), w.DotProduct(dir));
    const float dLength = dl.Length();
    if (dLength == 0.0f)
    {
        // A ray without a direction meets nothing.
        return 0;
    }
    dl *= 1.0f / dLength;
    // Converts lengths along the unit direction back to multiples of ray.direction.
    const float invD = 1.0f / dLength;

    const Vector3 diff = ray.origin - center;
    const Vector3 q(u.DotProduct(diff), v.DotProduct(diff), w.DotProduct(diff));
    const float h = 0.5f * height;
    const float r2 = radius * radius;

    if (std::fabs(dl.z) >= 1.0f)
    {
        // Along the axis: through both caps or not at all.
        if (q.x * q.x + q.y * q.y <= r2)
        {
            const float k = invD / dl.z;
            // The upper cap comes first whichever way the ray points: with h = 2, q.z = 5 and a
            // unit ray going down the results are 3 and 7, but going up from q.z = -5 they are 7
            // and 3.
            distances[0] = (h - q.z) * k;
            distances[1] = (-h - q.z) * k;
            return 2;
        }
        return 0;
    }

    const float a = dl.x * dl.x + dl.y * dl.y;
    const float b = q.x * dl.x + q.y * dl.y;
    const float c = q.x * q.x + q.y * q.y - r2;
    const float disc = b * b - a * c;

    // Handled apart because the cap parameters below divide by dl.z. Here z stays at q.z along the
    // line, so one height check is enough.
    if (std::fabs(dl.z) <= 1e-12f)
    {
        // Across the axis: the wall only.
        if (std::fabs(q.z) > h || disc < 0.0f)
        {
            return 0;
        }
        if (disc > 0.0f)
        {
            const float root = std::sqrt(disc);
            distances[0] = (-b - root) * invD / a;
            distances[1] = (-b + root) * invD / a;
            return 2;
        }
        distances[0] = -b * invD / a;
        return 1;
    }

    int count = 0;
    // Caps first.
    const float t0 = (h - q.z) / dl.z;
    const float t1 = (-h - q.z) / dl.z;
    for (const float t : {t0, t1})
    {
        const float x = q.x + t * dl.x;
        const float y = q.y + t * dl.y;
        // A cap plane counts only where the line crosses it within the radius.
        if (x * x + y * y <= r2)
        {
            distances[count++] = t * invD;
        }
    }
    if (count == 2)
    {
        return 2;
    }

    // Then the wall between the caps.
    if (disc < 0.0f)
    {
        return count;
    }
    // Between lo and hi the line is between the two cap planes, so comparing s with them replaces
    // a check on z.
    const float lo = t0 < t1 ? t0 : t1;
    const float hi = t0 < t1 ? t1 : t0;
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        for (const float s : {(-b - root) / a, (-b + root) / a})
        {
            if (s >= lo && s <= hi)
            {
                distances[count++] = s * invD;
                // A wall hit on the rim can join a cap hit already stored; stopping at two keeps
                // the writes inside the array.
                if (count == 2)
                {
                    return 2;
                }
            }
        }
    }
    else
    {
        const float s = -b / a;
        if (s >= lo && s <= hi)
        {
            distances[count++] = s * invD;
        }
    }
    return count;
}
