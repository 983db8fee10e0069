/*
 * Computes squared distances between points, segments, triangles and boxes. Segment and triangle
 * pairs are written as quadratics in their parameters: an unconstrained minimum is used if it lies
 * in range, else the best boundary candidate. The segment-triangle query builds on the
 * segment-segment and point-triangle ones, while the box queries clamp one axis at a time. The
 * functions share no state, and the closest parameters or point go out through optional pointers.
 */
#include "Library/Math/Distance.h"

#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"

#include <cmath>
#include <initializer_list>

namespace
{

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Minimiser over [0, 1] of a*r^2 + 2*b*r (a >= 0).
float MinimiseOnUnit(float a, float b)
{
    // With a = 0, as for an edge of no length, the form is linear, so the sign of b picks the end
    // and the division is avoided.
    if (a <= 0.0f)
    {
        return b < 0.0f ? 1.0f : 0.0f;
    }
    // The derivative 2*a*r + 2*b is zero at r = -b / a; a = 4, b = -2 gives 0.5.
    return Clamp01(-b / a);
}

// The quadratic form of segment-segment distance: Q(r0, r1).
struct SegmentPairForm
{
    // Coefficients of |diff + r0 * d0 - r1 * d1|^2, where diff runs from the second origin to the
    // first. b0 and b1 are half the linear terms, which Value doubles.
    float a00, a01, a11, b0, b1, c;

    float Value(float r0, float r1) const
    {
        return a00 * r0 * r0 + 2.0f * a01 * r0 * r1 + a11 * r1 * r1 + 2.0f * b0 * r0 + 2.0f * b1 * r1 + c;
    }
};

void Store(float* p, float v)
{
    if (p)
    {
        *p = v;
    }
}

// The point-triangle quadratic: Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f.
struct TriangleForm
{
    // Coefficients of |diff + s * edge0 + t * edge1|^2, with diff from the point to the triangle's
    // origin; b, d and e are stored halved.
    float a, b, c, d, e, f;

    float Value(float s, float t) const
    {
        return a * s * s + 2.0f * b * s * t + c * t * t + 2.0f * d * s + 2.0f * e * t + f;
    }
};

} // namespace

// Returns the squared distance and, where the pointers are not null, the parameters in 0 to 1 of
// the closest point on each segment.
float Distance::SqrDistance(const Segment3& seg0, const Segment3& seg1, float* seg0P, float* seg1P)
{
    const Vector3& d0 = seg0.direction;
    const Vector3& d1 = seg1.direction;
    const Vector3 diff = seg0.origin - seg1.origin;
    SegmentPairForm q;
    q.a00 = d0.DotProduct(d0);
    q.a01 = -d0.DotProduct(d1);
    q.a11 = d1.DotProduct(d1);
    q.b0 = diff.DotProduct(d0);
    q.b1 = -diff.DotProduct(d1);
    q.c = diff.DotProduct(diff);
    const float det = std::fabs(q.a00 * q.a11 - q.a01 * q.a01);

    float r0 = 0.0f;
    float r1 = 0.0f;
    if (det >= 1e-6f)
    {
        // Strictly convex: the interior minimum when it lies in the square,
        // else the best of the four edges' minima.
        r0 = (q.a01 * q.b1 - q.a11 * q.b0) / det;
        // Both formulas solve the pair of equations that set the derivatives in r0 and r1 to zero.
        r1 = (q.a01 * q.b0 - q.a00 * q.b1) / det;
        if (r0 < 0.0f || r0 > 1.0f || r1 < 0.0f || r1 > 1.0f)
        {
            float bestValue = 0.0f;
            bool haveBest = false;
            auto consider = [&](float c0, float c1)
            {
                const float v = q.Value(c0, c1);
                // The first candidate is taken whatever its value, so the starting bestValue has
                // no effect; on a tie the earlier one stays.
                if (!haveBest || v < bestValue)
                {
                    haveBest = true;
                    bestValue = v;
                    r0 = c0;
                    r1 = c1;
                }
            };
            for (float edge : {0.0f, 1.0f})
            {
                // Fixing one parameter at an edge leaves a one-variable quadratic in the other.
                // For segments (0,0,0) to (1,0,0) and (3,-1,0) to (3,1,0), the interior solution
                // is r0 = 3, r1 = 0.5. The edges then give 5, 9, 5 and 4, and the last wins with
                // r0 = 1, r1 = 0.5.
                consider(MinimiseOnUnit(q.a00, q.a01 * edge + q.b0), edge);
                consider(edge, MinimiseOnUnit(q.a11, q.a01 * edge + q.b1));
            }
        }
    }
    else if (q.a01 > 0.0f)
    {
        // Parallel, pointing apart.
        if (q.b0 >= 0.0f)
        {
            r0 = 0.0f;
        }
        else if (-q.b0 <= q.a00)
        {
            r0 = -q.b0 / q.a00;
        }
        else
        {
            r0 = 1.0f;
            // The second segment starts past the first one's end and comes back toward it. With d0
            // = (1,0,0), an origin at x = 3 and d1 = (-4,0,0), k = -(1 - 3) / 4 = 0.5, which is x
            // = 1.
            const float k = -(q.a00 + q.b0) / q.a01;
            r1 = k < 1.0f ? k : 1.0f;
        }
    }
    else
    {
        // Parallel, same way (or one of them a point).
        if (-q.b0 >= q.a00)
        {
            r0 = 1.0f;
        }
        else if (q.b0 <= 0.0f)
        {
            r0 = -q.b0 / q.a00;
        }
        else
        {
            r0 = 0.0f;
            // The second segment starts before the first and runs toward it: b0 = 2 and a01 = -4
            // give r1 = 0.5. If it is a point, a01 is 0 and the comparison picks 1 without
            // dividing.
            r1 = q.b0 >= -q.a01 ? 1.0f : -q.b0 / q.a01;
        }
    }
    Store(seg0P, r0);
    Store(seg1P, r1);
    // Measured between the closest points themselves (see point-triangle).
    return ((seg0.origin + d0 * r0) - (seg1.origin + d1 * r1)).SquaredLength();
}

// Finds s and t so that origin + s * edge0 + t * edge1 is the closest point, with s >= 0, t >= 0
// and s + t <= 1.
float Distance::SqrDistance(const Vector3& point, const Triangle3& tri, float* triP0, float* triP1)
{
    const Vector3 diff = tri.origin - point;
    TriangleForm q;
    q.a = tri.edge0.DotProduct(tri.edge0);
    q.b = tri.edge0.DotProduct(tri.edge1);
    q.c = tri.edge1.DotProduct(tri.edge1);
    q.d = tri.edge0.DotProduct(diff);
    q.e = tri.edge1.DotProduct(diff);
    q.f = diff.DotProduct(diff);
    const float det = std::fabs(q.a * q.c - q.b * q.b);

    float s = 0.0f;
    float t = 0.0f;
    bool inside = false;
    // det is 0 for a triangle without area; inside then stays false and the edges alone decide.
    if (det > 0.0f)
    {
        s = (q.b * q.e - q.c * q.d) / det;
        t = (q.b * q.d - q.a * q.e) / det;
        inside = s >= 0.0f && t >= 0.0f && s + t <= 1.0f;
    }
    if (!inside)
    {
        // The minimum lies on the boundary: the best of the three edges.
        float bestValue = 0.0f;
        bool haveBest = false;
        auto consider = [&](float cs, float ct)
        {
            const float v = q.Value(cs, ct);
            if (!haveBest || v < bestValue)
            {
                haveBest = true;
                bestValue = v;
                s = cs;
                t = ct;
            }
        };
        // t = 0: a s^2 + 2 d s.
        consider(MinimiseOnUnit(q.a, q.d), 0.0f);
        // s = 0: c t^2 + 2 e t.
        consider(0.0f, MinimiseOnUnit(q.c, q.e));
        // s = 1 - u, t = u: (a - 2b + c) u^2 + 2 (b - a + e - d) u + const.
        const float u = MinimiseOnUnit(q.a - 2.0f * q.b + q.c, q.b - q.a + q.e - q.d);
        // For origin 0, edges (1,0,0) and (0,1,0) and point (2,2,0), the first two edges each give
        // 5. Here u = 0.5 gives 4.5, so s and t both become 0.5.
        consider(1.0f - u, u);
    }
    Store(triP0, s);
    Store(triP1, t);
    // Measured from the closest point itself: never negative, and exact
    // where the quadratic form would cancel.
    return (tri.origin + tri.edge0 * s + tri.edge1 * t - point).SquaredLength();
}

// Returns 0 at once when the segment pierces the triangle, otherwise the least of five boundary
// distances. segP runs along the segment; triP0 and triP1 weight b - a and c - a.
float Distance::SqrDistance(const Vector3& segOrigin, const Vector3& segDirection, const Vector3& a,
                            const Vector3& b, const Vector3& c, bool* isParallel, float* segP, float* triP0,
                            float* triP1)
{
    const Vector3 edge0 = b - a;
    const Vector3 edge1 = c - a;
    const Vector3 n = edge0.CrossProduct(edge1);
    const float dn = segDirection.DotProduct(n);
    // True when the sine of the angle between segment and plane is below 0.001. The test is scaled
    // by both lengths, so size does not matter. A segment of no length or a triangle without area
    // gives 0 < 0, which is false.
    const bool parallel = dn * dn < 1e-6f * segDirection.DotProduct(segDirection) * n.DotProduct(n);
    if (isParallel)
    {
        *isParallel = parallel;
    }

    float bestValue = 0.0f;
    float bestR = 0.0f;
    float bestS = 0.0f;
    float bestT = 0.0f;
    bool haveBest = false;
    auto consider = [&](float value, float r, float s, float t)
    {
        if (!haveBest || value < bestValue)
        {
            haveBest = true;
            bestValue = value;
            bestR = r;
            bestS = s;
            bestT = t;
        }
    };

    // The dn test is needed as well, because those degenerate inputs are not marked parallel and
    // would divide by zero below.
    if (!parallel && dn != 0.0f)
    {
        // Where the line crosses the plane; inside both, the distance is 0.
        const float r = n.DotProduct(a - segOrigin) / dn;
        if (r >= 0.0f && r <= 1.0f)
        {
            const Vector3 x = segOrigin + segDirection * r - a;
            const float e00 = edge0.DotProduct(edge0);
            const float e01 = edge0.DotProduct(edge1);
            const float e11 = edge1.DotProduct(edge1);
            const float det = e00 * e11 - e01 * e01;
            const float x0 = x.DotProduct(edge0);
            const float x1 = x.DotProduct(edge1);
            // Solves for the crossing point's edge weights. In exact arithmetic det equals |n|^2,
            // which cannot be 0 once dn is nonzero.
            const float s = (e11 * x0 - e01 * x1) / det;
            const float t = (e00 * x1 - e01 * x0) / det;
            if (s >= 0.0f && t >= 0.0f && s + t <= 1.0f)
            {
                Store(segP, r);
                Store(triP0, s);
                Store(triP1, t);
                return 0.0f;
            }
        }
    }

    // Otherwise the closest pair lies on the boundary: the triangle's edges
    // against the segment, then the segment's ends against the triangle. In
    // the parallel case this order decides ties (the first minimum wins).
    const Segment3 seg{segOrigin, segDirection};
    float r = 0.0f;
    float u = 0.0f;
    float value = SqrDistance(seg, Segment3{a, edge0}, &r, &u);
    consider(value, r, u, 0.0f);
    value = SqrDistance(seg, Segment3{a, edge1}, &r, &u);
    consider(value, r, 0.0f, u);
    value = SqrDistance(seg, Segment3{a + edge0, edge1 - edge0}, &r, &u);
    // Along the edge from b to c, u moves weight from the first edge to the second, so s = 1 - u
    // and t = u.
    consider(value, r, 1.0f - u, u);
    const Triangle3 tri{a, edge0, edge1};
    float s = 0.0f;
    float t = 0.0f;
    // The two ends cover the case where the closest triangle point is in its interior, which the
    // edge tests cannot find.
    value = SqrDistance(segOrigin, tri, &s, &t);
    consider(value, 0.0f, s, t);
    value = SqrDistance(segOrigin + segDirection, tri, &s, &t);
    consider(value, 1.0f, s, t);

    Store(segP, bestR);
    Store(triP0, bestS);
    Store(triP1, bestT);
    return bestValue;
}

// Sums the squared overshoot on each axis, so a point in or on the box gives 0, unlike
// AABB::GetDistanceSqr. For a box from -1 to 1 on each axis, (3, 0, -2) gives 4 + 0 + 1 = 5.
float Distance::SqrDistance(const Vector3& point, const AABB& box)
{
    const Vector3 c = (box.minVertex + box.maxVertex) * 0.5f;
    const Vector3 h = (box.maxVertex - box.minVertex) * 0.5f;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < c[i] - h[i])
        {
            const float k = c[i] - h[i] - point[i];
            sum += k * k;
        }
        else if (point[i] > c[i] + h[i])
        {
            const float k = point[i] - (c[i] + h[i]);
            sum += k * k;
        }
    }
    return sum;
}

Vector3 Distance::GetClosestPoint(const Vector3& point, const Vector3& segStart, const Vector3& segEnd)
{
    const Vector3 d = segEnd - segStart;
    const float k = d.DotProduct(point - segStart);
    // k is compared with 0 and dd before any division. Equal ends give k = 0 and return segStart,
    // so dd is not 0 when it divides.
    if (k <= 0.0f)
    {
        return segStart;
    }
    const float dd = d.DotProduct(d);
    if (k >= dd)
    {
        return segEnd;
    }
    return segStart + d * (k / dd);
}

float Distance::SqrDistance(const Vector3& point, const Vector3& segStart, const Vector3& segEnd)
{
    return (point - GetClosestPoint(point, segStart, segEnd)).SquaredLength();
}

// Does the same clamping in the box's own axes, which must have unit length for the projections to
// compare with extent.
float Distance::GetSquaredDistance(const Vector3& point, const Box& box, Vector3* nearestPoint)
{
    const Vector3 axes[3] = {box.matrix.GetRight(), box.matrix.GetUp(), box.matrix.GetDir()};
    const Vector3 diff = point - box.matrix.GetTranslation();
    Vector3 q(diff.DotProduct(axes[0]), diff.DotProduct(axes[1]), diff.DotProduct(axes[2]));
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.extent[i];
        if (q[i] < -e)
        {
            const float k = q[i] + e;
            sum += k * k;
            q[i] = -e;
        }
        else if (q[i] > e)
        {
            const float k = q[i] - e;
            sum += k * k;
            q[i] = e;
        }
    }
    if (nearestPoint)
    {
        *nearestPoint = box.matrix * q;
    }
    // q was clamped to the box as the sum was built, so for a point inside the sum is 0 and the
    // nearest point is the point itself, up to rounding.
    return sum;
}
