/*
 * Checks squared distances between points, segments, triangles and boxes, together with the
 * closest points and parameters reported alongside them. The first half uses tables of small
 * shapes whose answers can be worked out by hand, ties and zero-length segments included. The
 * second half draws shapes from fixed seeds and compares each answer with a search over samples
 * or, for boxes, with properties the nearest point must have. Point-to-segment and
 * point-to-triangle distances are checked against direct sampling and then serve as the measure
 * for the segment-to-segment and segment-to-triangle tests, so an error in the simpler functions
 * can also show up there.
 */
#include "Library/Math/Distance.h"
#include "Library/Math/Box.h"
#include "Library/Math/AABB.h"
#include "MathTestUtil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace
{

// The second member of a Segment3 is a direction carrying the full length, not an end point: the
// segment is origin + r * direction with r from 0 to 1. The expected r0 and r1 name the closest
// point on each segment in that form.
struct SegmentsCase
{
    const char* name;
    Distance::Segment3 seg0;
    Distance::Segment3 seg1;
    float sqrDistance;
    float r0;
    float r1;
};

class DistanceSegments : public ::testing::TestWithParam<SegmentsCase>
{
};

TEST_P(DistanceSegments, GivesDistanceAndParameters)
{
    const SegmentsCase& c = GetParam();
    // Every parameter expected in the table is 0 or more, so a -1 left behind by a call that does
    // not write its outputs fails the checks below.
    float r0 = -1;
    float r1 = -1;
    EXPECT_NEAR(Distance::SqrDistance(c.seg0, c.seg1, &r0, &r1), c.sqrDistance, 1e-6f) << c.name;
    EXPECT_NEAR(r0, c.r0, 1e-6f) << c.name;
    EXPECT_NEAR(r1, c.r1, 1e-6f) << c.name;
}

// In the crossing case 0.5 * (2,0,0) and (1,-1,0) + 0.25 * (0,4,0) both give (1,0,0), hence
// distance 0. Beyond both ends the clamped pair is (1,0,0) and (3,1,-1), so 4 + 1 + 1 = 6. The
// first parallel case has a whole stretch of equally close pairs, x from 1 to 2, and pins the one
// at x = 1. With two points any parameters would fit, yet 1 and 0 are pinned, so a change in how
// ties are settled shows up here.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceSegments,
    ::testing::Values(
        SegmentsCase{"skew", {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 0, 1}}, 1.0f, 0.0f, 0.0f},
        SegmentsCase{"crossing", {{0, 0, 0}, {2, 0, 0}}, {{1, -1, 0}, {0, 4, 0}}, 0.0f, 0.5f, 0.25f},
        SegmentsCase{
            "skew beyond both ends", {{0, 0, 0}, {1, 0, 0}}, {{3, 1, -1}, {0, 0, -2}}, 6.0f, 1.0f, 0.0f},
        SegmentsCase{"parallel, same way", {{0, 0, 0}, {2, 0, 0}}, {{1, 1, 0}, {2, 0, 0}}, 1.0f, 0.5f, 0.0f},
        SegmentsCase{"parallel, starts beyond the end",
                     {{0, 0, 0}, {1, 0, 0}},
                     {{2, 1, 0}, {1, 0, 0}},
                     2.0f,
                     1.0f,
                     0.0f},
        SegmentsCase{
            "parallel, pointing apart", {{0, 0, 0}, {1, 0, 0}}, {{3, 1, 0}, {-2, 0, 0}}, 1.0f, 1.0f, 1.0f},
        SegmentsCase{"both points", {{0, 0, 0}, {0, 0, 0}}, {{0, 3, 0}, {0, 0, 0}}, 9.0f, 1.0f, 0.0f}));

// The closest point is origin + s * edge0 + t * edge1, which lies in the triangle when s and t are
// not negative and s + t is at most 1.
struct PointTriangleCase
{
    Vector3 point;
    float sqrDistance;
    float s;
    float t;
};

class DistancePointTriangle : public ::testing::TestWithParam<PointTriangleCase>
{
};

TEST_P(DistancePointTriangle, FindsTheClosestPoint)
{
    const Distance::Triangle3 tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    float s = -1;
    float t = -1;
    EXPECT_NEAR(Distance::SqrDistance(GetParam().point, tri, &s, &t), GetParam().sqrDistance, 1e-6f);
    EXPECT_NEAR(s, GetParam().s, 1e-6f);
    EXPECT_NEAR(t, GetParam().t, 1e-6f);
}

// The cases cover the corners, the slanted edge and the interior. From (1,1,0) the nearest point
// is the middle of the slanted edge, (0.5,0.5,0), giving 0.25 + 0.25 = 0.5. From (3,0,0) it is the
// corner (1,0,0), so s = 1 and the square is 4.
INSTANTIATE_TEST_SUITE_P(Cases, DistancePointTriangle,
                         ::testing::Values(PointTriangleCase{{0, 0, 1}, 1.0f, 0.0f, 0.0f},
                                           PointTriangleCase{{1, 1, 0}, 0.5f, 0.5f, 0.5f},
                                           PointTriangleCase{{0.25f, 0.25f, -2}, 4.0f, 0.25f, 0.25f},
                                           PointTriangleCase{{-1, -1, 0}, 2.0f, 0.0f, 0.0f},
                                           PointTriangleCase{{3, 0, 0}, 4.0f, 1.0f, 0.0f}));

struct SegmentTriangleCase
{
    const char* name;
    Vector3 origin;
    Vector3 direction;
    bool parallel;
    float sqrDistance;
    // A negative r means that the parameters are not compared for this case, only the distance and
    // the parallel flag.
    float r, s, t;
};

class DistanceSegmentTriangle : public ::testing::TestWithParam<SegmentTriangleCase>
{
};

// The triangle (0,0,0), (0,0,2), (2,0,0): s runs along z, t along x.
TEST_P(DistanceSegmentTriangle, ParallelCandidatesKeepTheFirstMinimum)
{
    const SegmentTriangleCase& c = GetParam();
    // Starts as the opposite of the expected flag, so the check fails if the call leaves it
    // unwritten, whichever value the case expects.
    bool parallel = !c.parallel;
    float r = -1;
    float s = -1;
    float t = -1;
    const float d = Distance::SqrDistance(c.origin, c.direction, Vector3(0, 0, 0), Vector3(0, 0, 2),
                                          Vector3(2, 0, 0), &parallel, &r, &s, &t);
    EXPECT_EQ(parallel, c.parallel) << c.name;
    EXPECT_NEAR(d, c.sqrDistance, 1e-5f) << c.name;
    if (c.r >= 0.0f)
    {
        EXPECT_NEAR(r, c.r, 1e-5f) << c.name;
        EXPECT_NEAR(s, c.s, 1e-5f) << c.name;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceSegmentTriangle,
    ::testing::Values(
        SegmentTriangleCase{"just parallel", {0, 1, 0}, {1, 0.00099f, 0}, true, 1.0f, -1, -1, -1},
        SegmentTriangleCase{"just not parallel", {0, 1, 0}, {1, 0.00101f, 0}, false, 1.0f, -1, -1, -1},
        SegmentTriangleCase{
            "start projection wins the tie", {0.2f, 1, 0.2f}, {1, 0, 0}, true, 1.0f, 0.0f, 0.1f, 0.1f},
        SegmentTriangleCase{"edge0 found first", {-1, 1, 0.5f}, {4, 0, 0}, true, 1.0f, 0.25f, 0.25f, 0.0f},
        SegmentTriangleCase{
            "through the triangle", {0.5f, 1, 0.5f}, {0, -2, 0}, false, 0.0f, 0.5f, 0.25f, 0.25f},
        SegmentTriangleCase{"stops above", {0.5f, 3, 0.5f}, {0, -2, 0}, false, 1.0f, 1.0f, 0.25f, 0.25f}));

TEST(DistanceClosestPoint, ClampsToTheSegment)
{
    const Vector3 a(0, 0, 0);
    const Vector3 b(2, 0, 0);
    // The clamped ends are compared bit for bit: the function must return the end itself, not a
    // value computed close to it.
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(5, 1, 0), a, b), b));
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(-3, 1, 0), a, b), a));
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(1, 1, 0), a, b), Vector3(1, 0, 0)));
    EXPECT_EQ(Distance::SqrDistance(Vector3(1, 1, 0), a, b), 1.0f);
    // A segment of zero length has no direction to project on; the answer must be its single point
    // and not the result of a division by zero.
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(1, 1, 0), a, a), a));
}

TEST(DistanceOrientedBox, ZeroInsideAndNearestPointOutside)
{
    // The rotation is applied first and the translation second, so the box turns about its own
    // centre and that centre ends up at (4,0,0). The extents are half sizes.
    const Box box(Matrix4::CreateRotationY(0.6f) * Matrix4::CreateTranslation(4, 0, 0), Vector3(1, 2, 3));
    Vector3 nearest;
    // Turning about Y leaves heights alone, so only y matters for points on the vertical through
    // the centre. Height 1 is within the half height 2, and the point is its own nearest point.
    // Height 5 is 3 above the top face, giving 9 and the nearest point (4,2,0).
    EXPECT_EQ(Distance::GetSquaredDistance(Vector3(4, 1, 0), box, &nearest), 0.0f);
    EXPECT_TRUE(VectorNear(nearest, Vector3(4, 1, 0), 1e-5f));
    EXPECT_NEAR(Distance::GetSquaredDistance(Vector3(4, 5, 0), box, &nearest), 9.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(nearest, Vector3(4, 2, 0), 1e-5f));
}

// ---- Random shapes against sampled answers -----------------------------------------------------
//
// Distances are 1-Lipschitz: the least distance to a shape's samples lies
// between the true distance and the true distance plus the samples' spacing.
// Each answer's closest points must also lie on their shapes and be as far
// apart as the answer says. The shapes differ on every axis.

Vector3 RandomIn(std::mt19937& random, float low, float high)
{
    std::uniform_real_distribution<float> value(low, high);
    // x and y are drawn in statements of their own because C++ does not fix the order in which
    // function arguments are evaluated. Three draws inside the constructor call could land on
    // different axes from one compiler to the next.
    const float x = value(random);
    const float y = value(random);
    return Vector3(x, y, value(random));
}

// Least distance from p to the segment a + r (b - a), sampled.
float SampledToSegment(const Vector3& p, const Vector3& a, const Vector3& b, int steps)
{
    float best = FLT_MAX;
    // Runs to steps inclusive so that both end points are sampled; a closest point at an end is
    // then met exactly, up to rounding. steps must be at least 1.
    for (int i = 0; i <= steps; ++i)
        best = std::min(best, (a + (b - a) * (static_cast<float>(i) / steps) - p).Length());
    return best;
}

// Least distance from p to the triangle origin + s e0 + t e1, sampled.
float SampledToTriangle(const Vector3& p, const Distance::Triangle3& t, int steps)
{
    float best = FLT_MAX;
    // Bounding i + j keeps s + t at 1 or less, so the grid stays in the triangle and contains its
    // three corners and points along all edges. With 150 steps that makes 151 * 152 / 2 = 11476
    // samples.
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; i + j <= steps; ++j)
            best = std::min(best, (t.origin + t.edge0 * (static_cast<float>(i) / steps) +
                                   t.edge1 * (static_cast<float>(j) / steps) - p)
                                      .Length());
    return best;
}

TEST(DistanceSampled, PointToSegmentAndItsClosestPoint)
{
    std::mt19937 random(71);
    for (int n = 0; n < 200; ++n)
    {
        const Vector3 p = RandomIn(random, -4, 4);
        const Vector3 a = RandomIn(random, -3, 3);
        const Vector3 b = a + RandomIn(random, -3, 3);
        const float sampled = SampledToSegment(p, a, b, 2000);
        // The true closest point is never further from a sample than one spacing, and the constant
        // leaves room for float rounding. A segment of length 4 gives 4 / 2000 + 0.0001 = 0.0021.
        const float tolerance = (b - a).Length() / 2000 + 1e-4f;
        const float distance = std::sqrt(Distance::SqrDistance(p, a, b));
        EXPECT_LE(distance, sampled + 1e-4f) << n;
        EXPECT_GE(distance, sampled - tolerance) << n;
        const Vector3 closest = Distance::GetClosestPoint(p, a, b);
        EXPECT_NEAR((closest - p).Length(), distance, 1e-3f) << n;
        EXPECT_NEAR(SampledToSegment(closest, a, b, 2000), 0.0f, tolerance) << n << ": the point lies on the segment";
    }
}

TEST(DistanceSampled, SegmentToSegmentWithItsParameters)
{
    std::mt19937 random(72);
    for (int n = 0; n < 200; ++n)
    {
        Distance::Segment3 s0{RandomIn(random, -3, 3), RandomIn(random, -3, 3)};
        Distance::Segment3 s1{RandomIn(random, -3, 3), RandomIn(random, -3, 3)};
        // Every fourth trial is replaced by a parallel pair, which random directions would
        // practically never produce. The origins stay random, so overlapping and separated pairs
        // can both come up.
        if (n % 4 == 0)
        {
            // Parallel, both ways, with directions whose products are exact:
            // the single-precision determinant is then 0, as parallel needs.
            static const Vector3 DIRECTIONS[] = {Vector3(1.5f, -0.5f, 2.0f), Vector3(-2.0f, 1.0f, 0.25f),
                                                 Vector3(0.5f, 3.0f, -1.0f)};
            // n / 4 picks the direction and n / 12 the factor, so twelve parallel trials in a row
            // go through all 3 * 4 combinations. For n = 20 that is direction 5 % 3 = 2 and factor
            // 1 % 4 = 1, which halves (0.5,3,-1) to (0.25,1.5,-0.5). Negative factors make the
            // segments run opposite ways.
            static const float FACTORS[] = {-0.75f, 0.5f, -1.25f, 1.5f};
            s0.direction = DIRECTIONS[(n / 4) % 3];
            s1.direction = s0.direction * FACTORS[(n / 12) % 4];
        }
        // Only the first segment is sampled; the distance from each sample to the second comes
        // from the point-to-segment function. The tolerance below therefore holds the spacing of
        // s0 alone.
        float sampled = FLT_MAX;
        const int steps = 1000;
        for (int i = 0; i <= steps; ++i)
            sampled = std::min(sampled, std::sqrt(Distance::SqrDistance(s0.origin + s0.direction * (static_cast<float>(i) / steps),
                                                                        s1.origin, s1.origin + s1.direction)));
        const float tolerance = s0.direction.Length() / steps + 2e-4f;
        // -9 lies outside the range from 0 to 1, so outputs that are never written fail the checks
        // on r0 and r1.
        float r0 = -9;
        float r1 = -9;
        const float squared = Distance::SqrDistance(s0, s1, &r0, &r1);
        const float distance = std::sqrt(squared);
        EXPECT_LE(distance, sampled + 2e-4f) << n;
        EXPECT_GE(distance, sampled - tolerance) << n;
        // No slack is given here, unlike in the triangle tests: both parameters must come back
        // within 0 and 1 exactly.
        EXPECT_GE(r0, 0.0f) << n;
        EXPECT_LE(r0, 1.0f) << n;
        EXPECT_GE(r1, 0.0f) << n;
        EXPECT_LE(r1, 1.0f) << n;
        const Vector3 p0 = s0.origin + s0.direction * r0;
        const Vector3 p1 = s1.origin + s1.direction * r1;
        // Compares the separation of the reported points rather than particular parameters, since
        // parallel segments can have many equally close pairs.
        EXPECT_NEAR((p1 - p0).Length(), distance, 1e-3f) << n;
    }
}

TEST(DistanceSampled, PointToTriangleWithItsParameters)
{
    std::mt19937 random(73);
    for (int n = 0; n < 150; ++n)
    {
        const Vector3 p = RandomIn(random, -4, 4);
        const Distance::Triangle3 t{RandomIn(random, -2, 2), RandomIn(random, -3, 3), RandomIn(random, -3, 3)};
        const int steps = 150;
        const float sampled = SampledToTriangle(p, t, steps);
        // Rounding the true s and t down to the grid keeps the point in the triangle and moves it
        // by less than one step along each edge, so the two steps together bound the error. Edges
        // of length 3 and 3 give 6 / 150 + 0.0001 = 0.0401.
        const float tolerance = (t.edge0.Length() + t.edge1.Length()) / steps + 1e-4f;
        float s = -9;
        float u = -9;
        const float distance = std::sqrt(Distance::SqrDistance(p, t, &s, &u));
        EXPECT_LE(distance, sampled + 1e-4f) << n;
        EXPECT_GE(distance, sampled - tolerance) << n;
        EXPECT_GE(s, -1e-5f) << n;
        EXPECT_GE(u, -1e-5f) << n;
        EXPECT_LE(s + u, 1.0f + 1e-5f) << n;
        EXPECT_NEAR((t.origin + t.edge0 * s + t.edge1 * u - p).Length(), distance, 1e-3f) << n;
    }
}

TEST(DistanceSampled, SegmentToTriangleWithItsParameters)
{
    std::mt19937 random(74);
    for (int n = 0; n < 150; ++n)
    {
        const Vector3 origin = RandomIn(random, -4, 4);
        Vector3 direction = RandomIn(random, -4, 4);
        const Vector3 a = RandomIn(random, -2, 2);
        const Vector3 b = a + RandomIn(random, -3, 3);
        const Vector3 c = a + RandomIn(random, -3, 3);
        // The random direction is drawn even when it is replaced here, so the later draws do not
        // depend on which trials are parallel.
        if (n % 6 == 0)
            direction = (b - a) * 0.6f + (c - a) * 0.3f; // parallel to the triangle's plane
        const Distance::Triangle3 t{a, b - a, c - a};
        const int steps = 600;
        float sampled = FLT_MAX;
        for (int i = 0; i <= steps; ++i)
            sampled = std::min(sampled, std::sqrt(Distance::SqrDistance(origin + direction * (static_cast<float>(i) / steps),
                                                                        t, nullptr, nullptr)));
        const float tolerance = direction.Length() / steps + 2e-4f;
        bool parallel = false;
        float r = -9;
        float s = -9;
        float u = -9;
        // This overload takes the three corners, whereas Triangle3 holds a corner and two edges. s
        // belongs to b - a and u to c - a, which is how the last check rebuilds the point.
        const float distance = std::sqrt(Distance::SqrDistance(origin, direction, a, b, c, &parallel, &r, &s, &u));
        EXPECT_LE(distance, sampled + 2e-4f) << n;
        EXPECT_GE(distance, sampled - tolerance) << n;
        if (n % 6 == 0)
        {
            EXPECT_TRUE(parallel) << n;
        }
        EXPECT_GE(r, 0.0f) << n;
        EXPECT_LE(r, 1.0f) << n;
        EXPECT_GE(s, -1e-5f) << n;
        EXPECT_GE(u, -1e-5f) << n;
        EXPECT_LE(s + u, 1.0f + 1e-5f) << n;
        EXPECT_NEAR((a + (b - a) * s + (c - a) * u - (origin + direction * r)).Length(), distance, 2e-3f) << n;
    }
}

TEST(DistanceSampled, PointToBoxesWithTheNearestPoint)
{
    std::mt19937 random(75);
    const Box box(Matrix4::CreateRotationY(0.8f) * Matrix4::CreateRotationX(0.3f) * Matrix4::CreateTranslation(2, -1, 3),
                  Vector3(0.5f, 1.25f, 2.0f));
    const AABB aligned(Vector3(-1, 2, -3), Vector3(1.5f, 2.5f, 4));
    // Carries world points into the box's own frame, where the box is centred on the origin and a
    // point is inside when each coordinate is within the extent in size.
    const Matrix4 toBox = box.matrix.Inverse();
    for (int n = 0; n < 150; ++n)
    {
        const Vector3 p = RandomIn(random, -5, 7);
        // The oriented box: its nearest point lies in it, as far as the answer says,
        // and no sample of its surface is nearer.
        Vector3 nearest;
        const float distance = std::sqrt(Distance::GetSquaredDistance(p, box, &nearest));
        const Vector3 local = toBox * nearest;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(local[axis]), box.extent[axis] + 1e-4f) << n;
        EXPECT_NEAR((nearest - p).Length(), distance, 1e-3f) << n;
        const Vector3 inBox = toBox * p;
        const bool inside = std::fabs(inBox.x) <= box.extent.x && std::fabs(inBox.y) <= box.extent.y &&
                            std::fabs(inBox.z) <= box.extent.z;
        if (inside)
        {
            EXPECT_EQ(distance, 0.0f) << n;
        }
        else
        {
            // The nearest point of a box to a point outside it: moving along
            // each box axis within the box brings it no nearer.
            for (int axis = 0; axis < 3; ++axis)
                for (float step : {-0.01f, 0.01f})
                {
                    Vector3 moved = local;
                    // Clamping keeps the trial point in the box; at a face the outward step
                    // shrinks to nothing. Testing one axis at a time is enough because in the
                    // box's frame the squared distance is a sum of one independent term per axis.
                    moved[axis] = std::clamp(moved[axis] + step, -box.extent[axis], box.extent[axis]);
                    EXPECT_GE((box.matrix * moved - p).Length(), distance - 1e-4f) << n << " axis " << axis;
                }
        }
        // The aligned box: each axis outside adds its own square.
        float expected = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // At most one of the two is positive, and neither is when p lies between the faces, so
            // the 0 in the maximum drops that axis. For p = (3,0,0) x is 1.5 above, y is 2 below
            // and z is within, which gives 2.25 + 4 + 0 = 6.25.
            const float below = aligned.minVertex[axis] - p[axis];
            const float above = p[axis] - aligned.maxVertex[axis];
            const float out = std::max({below, above, 0.0f});
            expected += out * out;
        }
        EXPECT_NEAR(Distance::SqrDistance(p, aligned), expected, 1e-4f) << n;
    }
}

} // namespace
