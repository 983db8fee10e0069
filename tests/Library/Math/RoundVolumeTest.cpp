#include "Library/Math/AABB.h"
#include "Library/Math/Capsule.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "MathTestUtil.h"

#include <cmath>

namespace
{

struct SphereRayCase
{
    const char* name;
    Ray ray;
    bool hit;
    Vector3 point;
};

class SphereRay : public ::testing::TestWithParam<SphereRayCase>
{
};

// The unit sphere at the origin; the segment must cross its surface.
TEST_P(SphereRay, RespectsTheRayLength)
{
    const Sphere sphere(Vector3::ZERO, 1.0f);
    const SphereRayCase& c = GetParam();
    EXPECT_EQ(sphere.Intersects(c.ray), c.hit) << c.name;
    Vector3 hit;
    EXPECT_EQ(sphere.Intersects(c.ray, hit), c.hit) << c.name;
    if (c.hit)
    {
        EXPECT_TRUE(VectorNear(hit, c.point, 1e-5f)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SphereRay,
    ::testing::Values(
        SphereRayCase{"through", Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0), 10, false), true, {-1, 0, 0}},
        SphereRayCase{"short", Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0), 3, false), false, {}},
        SphereRayCase{"inside", Ray(Vector3(0, 0, 0), Vector3(1, 0, 0), 0.5f, false), false, {}},
        SphereRayCase{"out from inside", Ray(Vector3(0, 0, 0), Vector3(1, 0, 0), 5, false), true, {1, 0, 0}},
        SphereRayCase{"no length", Ray(Vector3(0, 0, 0), Vector3(1, 0, 0), 0, false), false, {}}));

struct GrowCase
{
    Sphere a;
    Sphere b;
    Sphere expected;
};

class SphereGrow : public ::testing::TestWithParam<GrowCase>
{
};

TEST_P(SphereGrow, BecomesTheSmallestSphereAroundBoth)
{
    Sphere a = GetParam().a;
    a.Grow(GetParam().b);
    EXPECT_TRUE(VectorNear(a.position, GetParam().expected.position, 1e-6f));
    EXPECT_NEAR(a.radius, GetParam().expected.radius, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SphereGrow,
    ::testing::Values(GrowCase{Sphere({0, 0, 0}, 1), Sphere({3, 0, 0}, 1), Sphere({1.5f, 0, 0}, 2.5f)},
                      GrowCase{Sphere({0, 0, 0}, 5), Sphere({1, 0, 0}, 1), Sphere({0, 0, 0}, 5)},
                      GrowCase{Sphere({0, 0, 0}, 1), Sphere({1, 0, 0}, 5), Sphere({1, 0, 0}, 5)}));

TEST(SphereFromVertices, MeanCentreAndFarthestPoint)
{
    const Vector3 points[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    Sphere s(Vector3(9, 9, 9), 9);
    Sphere::FromVertices(points, 4, s);
    EXPECT_TRUE(VectorNear(s.position, Vector3(0.5f, 0.5f, 0.5f), 1e-6f));
    EXPECT_NEAR(s.radius, std::sqrt(2.75f), 1e-6f);
    Sphere::FromVertices(points, 0, s);
    EXPECT_EQ(s.radius, 0.0f);
}

TEST(SphereIntersects, TouchingSpheresIntersect)
{
    EXPECT_TRUE(Sphere({0, 0, 0}, 1).Intersects(Sphere({2, 0, 0}, 1)));
    EXPECT_FALSE(Sphere({0, 0, 0}, 1).Intersects(Sphere({2.01f, 0, 0}, 1)));
    EXPECT_TRUE(Sphere({3, 0.5f, 0.5f}, 2).Intersects(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))));
    EXPECT_FALSE(Sphere({3, 0.5f, 0.5f}, 1.9f).Intersects(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))));
}

// The capsule from (0,0,0) to (0,2,0) with radius 1.
const Capsule3d kCapsule(Vector3(0, 0, 0), Vector3(0, 2, 0), 1.0f);

TEST(Capsule3dIntersection, SegmentMeetsBothSidesOfTheWall)
{
    int quantity = 0;
    Vector3 points[2];
    ASSERT_TRUE(
        Capsule3d::FindIntersection(Distance::Segment3{{-5, 1, 0}, {10, 0, 0}}, kCapsule, quantity, points));
    ASSERT_EQ(quantity, 2);
    EXPECT_TRUE(VectorNear(points[0], Vector3(-1, 1, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(points[1], Vector3(1, 1, 0), 1e-5f));
}

TEST(Capsule3dIntersection, RayFormIgnoresTheLength)
{
    int quantity = 0;
    Vector3 points[2];
    ASSERT_TRUE(Capsule3d::FindIntersection(Ray(Vector3(-5, 1, 0), Vector3(1, 0, 0), 2.0f, false), kCapsule,
                                            quantity, points));
    ASSERT_EQ(quantity, 2);
    EXPECT_TRUE(VectorNear(points[0], Vector3(-1, 1, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(points[1], Vector3(1, 1, 0), 1e-5f));
}

TEST(Capsule3dIntersection, ThroughTheCapsAlongTheAxis)
{
    int quantity = 0;
    Vector3 points[2];
    ASSERT_TRUE(
        Capsule3d::FindIntersection(Distance::Segment3{{0, -5, 0}, {0, 10, 0}}, kCapsule, quantity, points));
    ASSERT_EQ(quantity, 2);
    EXPECT_TRUE(VectorNear(points[0], Vector3(0, -1, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(points[1], Vector3(0, 3, 0), 1e-5f));
}

TEST(Capsule3dIntersection, TestUsesSegmentDistance)
{
    EXPECT_TRUE(Capsule3d::TestIntersection(Distance::Segment3{{-5, 1, 0}, {10, 0, 0}}, kCapsule));
    EXPECT_FALSE(Capsule3d::TestIntersection(Distance::Segment3{{-5, 1, 0}, {3.9f, 0, 0}}, kCapsule));
}

TEST(CapsuleNormal, CapOrWall)
{
    EXPECT_TRUE(VectorNear(
        Capsule::GetCapsuleNormal(Vector3(0, 0, 0), Vector3(0, 2, 0), 0.0f, 0.5f, Vector3(1, 1, 0)),
        Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(
        Capsule::GetCapsuleNormal(Vector3(0, 0, 0), Vector3(0, 2, 0), 0.0f, 1.0f, Vector3(1, 1, 0)),
        Vector3(0.7071068f, 0.7071068f, 0), 1e-6f));
}

struct CylinderInsideCase
{
    Vector3 point;
    bool inside;
};

class CylinderInside : public ::testing::TestWithParam<CylinderInsideCase>
{
};

TEST_P(CylinderInside, BoundsIncluded)
{
    const Cylinder cylinder(Vector3::ZERO, Vector3(0, 1, 0), 1.0f, 2.0f);
    EXPECT_EQ(cylinder.IsInside(GetParam().point), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, CylinderInside,
                         ::testing::Values(CylinderInsideCase{{0.5f, 0.9f, 0}, true},
                                           CylinderInsideCase{{1, 1, 0}, true},
                                           CylinderInsideCase{{0.5f, 1.1f, 0}, false},
                                           CylinderInsideCase{{1.1f, 0, 0}, false}));

TEST(CylinderIntersection, AlongTheAxisTopCapFirstIgnoringLength)
{
    const Cylinder cylinder(Vector3::ZERO, Vector3(0, 1, 0), 1.0f, 2.0f);
    float distances[2] = {0, 0};
    ASSERT_EQ(cylinder.GetIntersection(Ray(Vector3(0, -5, 0), Vector3(0, 1, 0), 1.0f, false), distances), 2);
    EXPECT_NEAR(distances[0], 6.0f, 1e-5f);
    EXPECT_NEAR(distances[1], 4.0f, 1e-5f);
}

TEST(CylinderIntersection, AcrossAndSlanted)
{
    const Cylinder cylinder(Vector3::ZERO, Vector3(0, 1, 0), 1.0f, 2.0f);
    float distances[2] = {0, 0};
    ASSERT_EQ(cylinder.GetIntersection(Ray(Vector3(-5, 0.5f, 0), Vector3(1, 0, 0), 1.0f, false), distances),
              2);
    EXPECT_NEAR(distances[0], 4.0f, 1e-5f);
    EXPECT_NEAR(distances[1], 6.0f, 1e-5f);
    EXPECT_EQ(cylinder.GetIntersection(Ray(Vector3(-5, 1.5f, 0), Vector3(1, 0, 0), 1.0f, false), distances),
              0);

    // Down through the top cap at (0.5, 1, 0), out through the wall.
    Vector3 dir(0.5f, -1, 0);
    dir.Normalize();
    ASSERT_EQ(cylinder.GetIntersection(Ray(Vector3(0, 2, 0), dir, 1.0f, false), distances), 2);
    const Vector3 capPoint = Vector3(0, 2, 0) + dir * distances[0];
    const Vector3 wallPoint = Vector3(0, 2, 0) + dir * distances[1];
    EXPECT_TRUE(VectorNear(capPoint, Vector3(0.5f, 1, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(wallPoint, Vector3(1, 0, 0), 1e-5f));
}

} // namespace
