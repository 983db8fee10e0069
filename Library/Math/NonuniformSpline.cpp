/*
 * Stores nodes, gives each a velocity and evaluates the Hermite segments between them. AddNode
 * keeps the straight distances current, BuildSpline turns positions and distances into velocities,
 * and GetPosition needs both. RecomputeDistances also samples the finished curve for arc lengths,
 * which GetClosestPointOnSpline depends on, so it has to run after BuildSpline for that search.
 * The smooth variant builds the same velocities first and then relaxes them in repeated passes.
 */
#include "Library/Math/NonuniformSpline.h"

#include "Library/Debug/Debug.h"
#include "Library/Math/Math.h"

#include <cfloat>
#include <cstddef>

namespace
{

// Takes a copy because Vector3::Normalize works in place, which lets expressions be normalized
// directly.
Vector3 Normalized(Vector3 v)
{
    v.Normalize();
    return v;
}

// Straight-line parameter steps at which the curve is sampled for arc lengths.
constexpr int kArcSamples = 100;

// Below this, t counts as the end of the curve.
constexpr float kLastParameter = 0.999999881f;

} // namespace

void RoundedNonuniformSpline::AddNode(const Vector3& position)
{
    if (nodes.empty())
    {
        maxDistance = 0.0f;
    }
    else
    {
        // A distance belongs to the node where its segment starts, so it is filled in when the
        // next node arrives. Nodes at x = 0, 3 and 7 end up with 3, 4 and 0, and maxDistance 7.
        SplineData& last = nodes.back();
        last.distance = (position - last.position).Length();
        maxDistance += last.distance;
    }
    SplineData node;
    node.position = position;
    nodes.push_back(node);
}

void RoundedNonuniformSpline::SetNode(unsigned int index, const Vector3& position)
{
    if (index < nodes.size())
    {
        nodes[index].position = position;
    }
}

void RoundedNonuniformSpline::Clear()
{
    nodes.clear();
    maxDistance = 0.0f;
}

Vector3 RoundedNonuniformSpline::GetNodePosition(unsigned int index) const
{
    return index < nodes.size() ? nodes[index].position : Vector3::ZERO;
}

Vector3 RoundedNonuniformSpline::GetStartVelocity(unsigned int i) const
{
    // The last node starts no segment, so it has no start velocity.
    if (nodes.size() < 2 || i + 1 >= nodes.size())
    {
        return Vector3::ZERO;
    }
    const float distance = nodes[i].distance;
    // Coincident nodes have no direction between them.
    const Vector3 chord =
        distance > 0.0f ? (nodes[i + 1].position - nodes[i].position) * (3.0f / distance) : Vector3::ZERO;
    // Solves for zero second derivative at the segment's start: 6(p1 - p0) - 4 m0 - 2 m1 = 0,
    // divided by the length, gives (3 * chord direction - v1) / 2. On a straight run with v1 = (1,
    // 0, 0) that is (3 - 1) / 2 = 1 along x.
    return Normalized((chord - nodes[i + 1].velocity) * 0.5f);
}

Vector3 RoundedNonuniformSpline::GetEndVelocity(unsigned int i) const
{
    if (nodes.size() < 2 || i == 0 || i >= nodes.size())
    {
        return Vector3::ZERO;
    }
    // The mirror case for the segment that ends at node i, whose length is stored in node i - 1.
    const float distance = nodes[i - 1].distance;
    const Vector3 chord =
        distance > 0.0f ? (nodes[i].position - nodes[i - 1].position) * (3.0f / distance) : Vector3::ZERO;
    return Normalized((chord - nodes[i - 1].velocity) * 0.5f);
}

void RoundedNonuniformSpline::BuildSpline()
{
    const size_t n = nodes.size();
    if (n < 2)
    {
        return;
    }
    for (size_t i = 1; i + 1 < n; ++i)
    {
        // Both directions are made unit length first, so a distant neighbour does not outweigh a
        // near one. With neighbours at (-1, 0, 0) and (0, 0, 1) around the origin, the velocity is
        // (1, 0, 1) normalized.
        const Vector3 toNext = Normalized(nodes[i + 1].position - nodes[i].position);
        const Vector3 toPrevious = Normalized(nodes[i - 1].position - nodes[i].position);
        nodes[i].velocity = Normalized(toNext - toPrevious);
    }
    // The ends come last because they are derived from the velocities of their inner neighbours.
    nodes[0].velocity = GetStartVelocity(0);
    nodes[n - 1].velocity = GetEndVelocity(static_cast<unsigned int>(n - 1));
}

void SmoothNonuniformSpline::BuildSpline()
{
    // The passes refine existing velocities, so the rounded ones must be in place first.
    RoundedNonuniformSpline::BuildSpline();
    Smooth();
    Smooth();
    Smooth();
}

void SmoothNonuniformSpline::Smooth()
{
    const size_t n = nodes.size();
    if (n < 2)
    {
        return;
    }
    // Each new value is written one step later, so that node i still sees
    // node i - 1's old velocity.
    Vector3 w = GetStartVelocity(0);
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const float before = nodes[i - 1].distance;
        const float after = nodes[i].distance;
        const unsigned int index = static_cast<unsigned int>(i);
        // The weights are crossed: the start velocity comes from the segment after the node but is
        // weighted by the length before it. With lengths 1 before and 3 after, the shorter
        // segment's value counts 3/4 and the longer one's 1/4.
        Vector3 q = GetStartVelocity(index) * before + GetEndVelocity(index) * after;
        // Zero when both neighbours coincide with this node; q is then zero already and is left
        // undivided.
        const float sum = before + after;
        if (sum > 0.0f)
        {
            q *= 1.0f / sum;
        }
        nodes[i - 1].velocity = w;
        w = q;
    }
    // Must precede the write to node n - 2, whose old velocity it reads.
    nodes[n - 1].velocity = GetEndVelocity(static_cast<unsigned int>(n - 1));
    nodes[n - 2].velocity = w;
}

void RoundedNonuniformSpline::RecomputeDistances()
{
    const size_t n = nodes.size();
    maxDistance = 0.0f;
    if (n == 0)
    {
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i)
    {
        nodes[i].distance = (nodes[i + 1].position - nodes[i].position).Length();
        maxDistance += nodes[i].distance;
    }
    nodes[n - 1].distance = 0.0f;
    // Cleared before the early return, so that a spline without length reports a total arc length
    // of 0 to GetClosestPointOnSpline.
    for (SplineData& node : nodes)
    {
        node.arcDistance = 0.0f;
    }
    if (n < 2 || maxDistance <= 0.0f)
    {
        return;
    }

    // Sum chord lengths of samples along the curve; each node whose parameter
    // the samples have passed takes the length summed so far (every such node,
    // even when nodes lie closer together than one step).
    float sum = 0.0f;
    // The samples follow the velocities the nodes hold at this moment, so changing velocities
    // later leaves the arc lengths stale. The straight distances above must be complete, since
    // GetPosition divides t among them.
    Vector3 previous = GetPosition(0.0f);
    // c is the parameter of node current. For nodes at 0, 3 and 7 it starts at 3/7 = 0.4286, so
    // node 1 takes the sum at t = 0.43, the first sample at or past it.
    float c = nodes[0].distance / maxDistance;
    size_t current = 1;
    for (int k = 1; k <= kArcSamples; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(kArcSamples);
        const Vector3 p = GetPosition(t);
        sum += (p - previous).Length();
        previous = p;
        while (current + 1 < n && c <= t)
        {
            nodes[current].arcDistance = sum;
            c += nodes[current].distance / maxDistance;
            ++current;
        }
    }
    // Set outside the loop, so that rounding in c cannot leave the last node without the full
    // length.
    nodes[n - 1].arcDistance = sum;
}

Vector3 RoundedNonuniformSpline::GetPositionOnCubic(const Vector3& p0, const Vector3& m0, const Vector3& p1,
                                                    const Vector3& m1, float s, bool flat)
{
    // The Hermite weights: at s = 0 the result is p0 and at s = 1 it is p1. At s = 0.5 they are
    // 0.5, 0.125, 0.5 and -0.125 in argument order.
    const float s2 = s * s;
    const float s3 = s2 * s;
    Vector3 position = p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) +
                       p1 * (-2.0f * s3 + 3.0f * s2) + m1 * (s3 - s2);
    if (flat)
    {
        position.y = p0.y * (1.0f - s) + p1.y * s;
    }
    return position;
}

void RoundedNonuniformSpline::GetPositionAndDirectionOnCubic(const Vector3& p0, const Vector3& m0,
                                                             const Vector3& p1, const Vector3& m1, float s,
                                                             Vector3& position, Vector3& direction, bool flat)
{
    position = GetPositionOnCubic(p0, m0, p1, m1, s, flat);
    const float s2 = s * s;
    // The derivative with respect to s, not normalized; GetPosition brings it to unit length.
    direction = p0 * (6.0f * s2 - 6.0f * s) + m0 * (3.0f * s2 - 4.0f * s + 1.0f) +
                p1 * (-6.0f * s2 + 6.0f * s) + m1 * (3.0f * s2 - 2.0f * s);
}

Vector3 RoundedNonuniformSpline::GetPosition(float t, Vector3* direction, bool flat) const
{
    const size_t n = nodes.size();
    if (n == 0)
    {
        if (direction)
        {
            *direction = Vector3::X_AXIS;
        }
        return Vector3::ZERO;
    }
    if (n == 1)
    {
        if (direction)
        {
            Error("Fetched direction from spline with only 1 node");
            *direction = Vector3::X_AXIS;
        }
        return nodes[0].position;
    }
    // The ends return the stored nodes exactly, without evaluating the cubic, and parameters
    // outside 0..1 land on the nearer end.
    if (t >= kLastParameter)
    {
        if (direction)
        {
            *direction = Normalized(nodes[n - 1].velocity);
        }
        return nodes[n - 1].position;
    }
    if (t <= Math::FLOAT_EPSILON)
    {
        if (direction)
        {
            *direction = Normalized(nodes[0].velocity);
        }
        return nodes[0].position;
    }

    const float d = t * maxDistance;
    size_t i = 0;
    float before = 0.0f;
    // Stopping at i = n - 2 keeps node i + 1 valid even if rounding puts d past the summed
    // lengths. With nodes at 0, 3 and 7 and t = 0.5, d is 3.5, so i = 1, before = 3 and s = 0.5 /
    // 4 = 0.125.
    while (i + 2 < n && before + nodes[i].distance < d)
    {
        before += nodes[i].distance;
        ++i;
    }
    const float distance = nodes[i].distance;
    const float s = distance > 0.0f ? (d - before) / distance : 0.0f;
    // s covers the whole segment in one unit, so velocities per unit of distance are multiplied by
    // the segment's length to become tangents.
    const Vector3 m0 = nodes[i].velocity * distance;
    const Vector3 m1 = nodes[i + 1].velocity * distance;
    if (!direction)
    {
        return GetPositionOnCubic(nodes[i].position, m0, nodes[i + 1].position, m1, s, flat);
    }
    Vector3 position;
    GetPositionAndDirectionOnCubic(nodes[i].position, m0, nodes[i + 1].position, m1, s, position, *direction,
                                   flat);
    direction->Normalize();
    return position;
}

float RoundedNonuniformSpline::GetClosestPointOnLineSegment(const Vector3& a, const Vector3& b,
                                                            const Vector3& p)
{
    const Vector3 ab = b - a;
    const float lengthSqr = ab.SquaredLength();
    if (ab.Length() < Math::FLOAT_EPSILON)
    {
        return 0.0f;
    }
    // For a at 0 and b at 4 on a line, a point at 1 gives 0.25 and one at 6 gives 1.5; callers use
    // the values outside 0..1 to see that the foot lies beyond an end.
    return (p - a).DotProduct(ab) / lengthSqr;
}

float RoundedNonuniformSpline::GetClosestPointOnSpline(const Vector3& p) const
{
    const size_t n = nodes.size();
    if (n < 2)
    {
        return 0.0f;
    }
    // Stays 0 until RecomputeDistances has run, and becomes 0 again when a node is added after it;
    // the result is then 0.
    const float total = nodes[n - 1].arcDistance;

    // Coarse: the nearest straight segment between nodes.
    float lo = 0.0f;
    float hi = 1.0f;
    float bestDistance = FLT_MAX;
    // n stands for no segment found, in which case the search covers the full range.
    size_t best = n;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const Vector3& a = nodes[i].position;
        const Vector3& b = nodes[i + 1].position;
        const float u = GetClosestPointOnLineSegment(a, b, p);
        float distance;
        // With the foot inside the segment the perpendicular distance counts, otherwise the
        // distance to the nearer end.
        if (u >= 0.0f && u <= 1.0f)
        {
            distance = (p - (a + (b - a) * u)).Length();
        }
        else
        {
            const float da = (p - a).Length();
            const float db = (p - b).Length();
            distance = da < db ? da : db;
        }
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < n && total > 0.0f)
    {
        lo = Math::Clamp(nodes[best].arcDistance / total, 0.0f, 1.0f);
        hi = Math::Clamp(nodes[best + 1].arcDistance / total, 0.0f, 1.0f);
    }
    if (total <= 0.0f)
    {
        // No arc lengths yet: nothing to scale the result by.
        return lo;
    }

    // Fine: halve the range toward the nearer chord.
    constexpr int kRounds = 1001;
    for (int round = 0; round < kRounds; ++round)
    {
        const float m = (lo + hi) * 0.5f;
        const Vector3 a = GetPosition(lo);
        const Vector3 mid = GetPosition(m);
        const Vector3 b = GetPosition(hi);
        const float tA = GetClosestPointOnLineSegment(a, mid, p);
        const float tB = GetClosestPointOnLineSegment(mid, b, p);
        // A negative projection is turned into a score above 1, so the half that contains the foot
        // wins. For a, mid and b at 0, 1 and 2 and p at 0.5, tA = 0.5 and tB = -0.5, giving scores
        // 0.5 and 1.5, and the first half is kept.
        const float scoreA = tA >= 0.0f ? tA : 1.0f - tA;
        const float scoreB = tB >= 0.0f ? tB : 1.0f - tB;
        float t;
        float chord;
        if (scoreA < scoreB)
        {
            hi = m;
            t = tA;
            chord = (mid - a).Length();
        }
        else
        {
            lo = m;
            t = tB;
            chord = (b - mid).Length();
        }
        if (chord < 0.1f || round == kRounds - 1)
        {
            // lo is the start of the chosen half in both branches, so the offset along the chord
            // is added to it as a share of the total length. The clamp is needed because t can lie
            // outside 0..1. The round limit ends the loop if the chord does not get short enough.
            return Math::Clamp(lo + t * chord / total, 0.0f, 1.0f);
        }
    }
    return lo;
}
