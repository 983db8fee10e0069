#include "Library/Math/Box.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "MathTestUtil.h"

namespace
{

TEST(AABBEmpty, AddingAPointMakesItThatPoint)
{
    AABB box;
    EXPECT_FALSE(box.IsInside(Vector3::ZERO));
    EXPECT_TRUE(BitIdentical(box.GetDimension(), Vector3(-200000, -200000, -200000)));
    box.AddVertex(Vector3(1, 2, 3));
    EXPECT_TRUE(BitIdentical(box.minVertex, Vector3(1, 2, 3)));
    EXPECT_TRUE(BitIdentical(box.maxVertex, Vector3(1, 2, 3)));

    AABB grown(Vector3(0, 0, 0), Vector3(1, 1, 1));
    grown.AddAABB(AABB());
    EXPECT_TRUE(BitIdentical(grown.minVertex, Vector3(-100000, -100000, -100000)));
    EXPECT_TRUE(BitIdentical(grown.maxVertex, Vector3(100000, 100000, 100000)));
}

TEST(AABBTransform, TurnAboutYThenMove)
{
    AABB box(Vector3(0, 0, 0), Vector3(1, 2, 3));
    box.Transform(Matrix4::CreateRotationY(Math::HALF_PI) * Matrix4::CreateTranslation(10, 20, 30));
    EXPECT_TRUE(VectorNear(box.minVertex, Vector3(10, 20, 29), 1e-5f));
    EXPECT_TRUE(VectorNear(box.maxVertex, Vector3(13, 22, 30), 1e-5f));
}

struct TriBoxCase
{
    const char* name;
    Vector3 a, b, c;
    bool overlaps;
};

class AABBTriBoxOverlap : public ::testing::TestWithParam<TriBoxCase>
{
};

TEST_P(AABBTriBoxOverlap, SeparatingAxisTest)
{
    const AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_EQ(box.Intersects(GetParam().a, GetParam().b, GetParam().c), GetParam().overlaps)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AABBTriBoxOverlap,
    ::testing::Values(TriBoxCase{"vertex inside", {1, 1, 1}, {5, 1, 1}, {1, 5, 1}, true},
                      TriBoxCase{"wholly outside", {3, 3, 3}, {4, 3, 3}, {3, 4, 3}, false},
                      TriBoxCase{"crossing with no vertex inside", {-1, -1, 3}, {3, -1, 3}, {1, 3, -1}, true},
                      TriBoxCase{"touching a face", {2, 0, 0}, {5, 0, 0}, {2, 2, 2}, true},
                      TriBoxCase{"beyond a corner, only an edge axis separates",
                                 {4.5f, 0, 1},
                                 {0, 4.5f, 1},
                                 {4.5f, 4.5f, 1},
                                 false}));

TEST(AABBDistance, MeasuresToTheCentreInsideUnlikeDistance)
{
    const AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(Vector3(0.5f, 1, 1)), 0.25f);
    EXPECT_EQ(Distance::SqrDistance(Vector3(0.5f, 1, 1), box), 0.0f);
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(Vector3(3, 3, 1)), 2.0f);
    EXPECT_FLOAT_EQ(Distance::SqrDistance(Vector3(3, 3, 1), box), 2.0f);
}

TEST(AABBIntersects, BoxesSharingAFaceIntersect)
{
    const AABB a(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(a.Intersects(AABB(Vector3(1, 0, 0), Vector3(2, 1, 1))));
    EXPECT_FALSE(a.Intersects(AABB(Vector3(1.01f, 0, 0), Vector3(2, 1, 1))));
}

struct SegmentCase
{
    Vector3 p0, p1;
    bool hit;
};

class AABBSegment : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P(AABBSegment, EndsLimitTheTest)
{
    const AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_EQ(box.Intersects(GetParam().p0, GetParam().p1), GetParam().hit);
    const Vector3 d = GetParam().p1 - GetParam().p0;
    const Ray ray(GetParam().p0, d, d.Length(), true);
    EXPECT_EQ(box.Intersects(ray), GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, AABBSegment,
                         ::testing::Values(SegmentCase{{-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true},
                                           SegmentCase{{-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, false},
                                           SegmentCase{{0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f}, true},
                                           SegmentCase{{-1, 3, 0.5f}, {3, 3, 0.5f}, false}));

TEST(AABBRayHit, IgnoresTheRayLength)
{
    const AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    Vector3 hit;
    EXPECT_TRUE(box.Intersects(Ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0), 1.0f, false), hit));
    EXPECT_TRUE(BitIdentical(hit, Vector3(0, 0.5f, 0.5f)));
    EXPECT_FALSE(box.Intersects(Ray(Vector3(-5, 0.5f, 0.5f), Vector3(-1, 0, 0), 1.0f, false), hit));
}

TEST(BoxCorners, FollowTheSharedOrder)
{
    const Box box(Matrix4::CreateTranslation(10, 20, 30), Vector3(1, 2, 3));
    Vector3 corners[8];
    box.GetCorners(corners);
    EXPECT_TRUE(BitIdentical(corners[0], Vector3(9, 18, 27)));
    EXPECT_TRUE(BitIdentical(corners[1], Vector3(11, 18, 27)));
    EXPECT_TRUE(BitIdentical(corners[2], Vector3(11, 22, 27)));
    EXPECT_TRUE(BitIdentical(corners[6], Vector3(11, 22, 33)));
}

struct BoxRayCase
{
    const char* name;
    Ray ray;
    bool hit;
};

class BoxRay : public ::testing::TestWithParam<BoxRayCase>
{
};

// Unit half-extent box at the origin; both forms respect the ray's length.
TEST_P(BoxRay, RespectsTheRayLength)
{
    const Box box(Matrix4::IDENTITY, Vector3(1, 1, 1));
    Vector3 hit;
    EXPECT_EQ(box.Intersects(GetParam().ray, hit, false), GetParam().hit) << GetParam().name;
    EXPECT_EQ(box.Intersects(GetParam().ray, false), GetParam().hit) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxRay,
    ::testing::Values(
        BoxRayCase{"reaches", Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0), 10, false), true},
        BoxRayCase{"stops short", Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0), 3, false), false},
        BoxRayCase{"parallel outside the slab", Ray(Vector3(-5, 2, 0), Vector3(1, 0, 0), 10, false), false},
        BoxRayCase{"pointing away", Ray(Vector3(-5, 0, 0), Vector3(-1, 0, 0), 10, false), false}));

TEST(BoxRayHit, WorksInTheBoxFrame)
{
    // Local z (half size 3) lies along world x after the quarter turn.
    const Box box(Matrix4::CreateRotationY(Math::HALF_PI) * Matrix4::CreateTranslation(10, 0, 0),
                  Vector3(1, 2, 3));
    Vector3 hit;
    ASSERT_TRUE(box.Intersects(Ray(Vector3(0, 0, 0), Vector3(1, 0, 0), 100, false), hit, false));
    EXPECT_TRUE(VectorNear(hit, Vector3(7, 0, 0), 1e-5f));
    EXPECT_TRUE(box.IsInside(Vector3(12.9f, 1.9f, 0.9f)));
    EXPECT_FALSE(box.IsInside(Vector3(11.5f, 0, 1.5f)));
}

} // namespace
