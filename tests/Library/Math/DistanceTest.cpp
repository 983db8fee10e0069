#include "Library/Math/Distance.h"
#include "Library/Math/Box.h"
#include "MathTestUtil.h"

namespace
{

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
    float r0 = -1;
    float r1 = -1;
    EXPECT_NEAR(Distance::SqrDistance(c.seg0, c.seg1, &r0, &r1), c.sqrDistance, 1e-6f) << c.name;
    EXPECT_NEAR(r0, c.r0, 1e-6f) << c.name;
    EXPECT_NEAR(r1, c.r1, 1e-6f) << c.name;
}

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
    float r, s, t;
};

class DistanceSegmentTriangle : public ::testing::TestWithParam<SegmentTriangleCase>
{
};

// The triangle (0,0,0), (0,0,2), (2,0,0): s runs along z, t along x.
TEST_P(DistanceSegmentTriangle, ParallelCandidatesKeepTheFirstMinimum)
{
    const SegmentTriangleCase& c = GetParam();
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
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(5, 1, 0), a, b), b));
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(-3, 1, 0), a, b), a));
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(1, 1, 0), a, b), Vector3(1, 0, 0)));
    EXPECT_EQ(Distance::SqrDistance(Vector3(1, 1, 0), a, b), 1.0f);
    EXPECT_TRUE(BitIdentical(Distance::GetClosestPoint(Vector3(1, 1, 0), a, a), a));
}

TEST(DistanceOrientedBox, ZeroInsideAndNearestPointOutside)
{
    const Box box(Matrix4::CreateRotationY(0.6f) * Matrix4::CreateTranslation(4, 0, 0), Vector3(1, 2, 3));
    Vector3 nearest;
    EXPECT_EQ(Distance::GetSquaredDistance(Vector3(4, 1, 0), box, &nearest), 0.0f);
    EXPECT_TRUE(VectorNear(nearest, Vector3(4, 1, 0), 1e-5f));
    EXPECT_NEAR(Distance::GetSquaredDistance(Vector3(4, 5, 0), box, &nearest), 9.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(nearest, Vector3(4, 2, 0), 1e-5f));
}

} // namespace
