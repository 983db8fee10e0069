/*
 * Compares the ray, overlap, growth and containment answers of spheres, capsules and cylinders
 * with known results. The first tests use small shapes whose contacts can be worked out by hand,
 * some as tables run through one parameterised body. The sampled tests draw random lines, spheres
 * and points from a seeded generator and find the answer independently, by stepping along a line
 * until the signed distance to the surface changes sign, or by arithmetic on centres and radii.
 * Near ties are left out, so counters at the end check that enough cases remained.
 */
#include "Library/Math/AABB.h"
#include "Library/Math/Capsule.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "MathTestUtil.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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

// In the first case the centres are 3 apart, so the joint span is 1 + 3 + 1 = 5, the radius 2.5,
// and the centre lies midway at 1.5. In the other two, one sphere already holds the other, and the
// larger is the answer as it stands.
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
    // The origin is sqrt(0.75) away from the mean; the other three points are sqrt(2.25 + 0.25 +
    // 0.25) = sqrt(2.75) away, which sets the radius.
    EXPECT_NEAR(s.radius, std::sqrt(2.75f), 1e-6f);
    Sphere::FromVertices(points, 0, s);
    EXPECT_EQ(s.radius, 0.0f);
}

TEST(SphereIntersects, TouchingSpheresIntersect)
{
    // The radii add up to exactly the distance of 2, which counts as contact; 0.01 more does not.
    EXPECT_TRUE(Sphere({0, 0, 0}, 1).Intersects(Sphere({2, 0, 0}, 1)));
    EXPECT_FALSE(Sphere({0, 0, 0}, 1).Intersects(Sphere({2.01f, 0, 0}, 1)));
    // The box point nearest the centre is (1, 0.5, 0.5), 2 units away, so a radius of 2 just
    // touches and 1.9 falls short.
    EXPECT_TRUE(Sphere({3, 0.5f, 0.5f}, 2).Intersects(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))));
    EXPECT_FALSE(Sphere({3, 0.5f, 0.5f}, 1.9f).Intersects(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))));
}

// The capsule from (0,0,0) to (0,2,0) with radius 1.
const Capsule3d kCapsule(Vector3(0, 0, 0), Vector3(0, 2, 0), 1.0f);

TEST(Capsule3dIntersection, SegmentMeetsBothSidesOfTheWall)
{
    int quantity = 0;
    Vector3 points[2];
    // The second member of the segment is its whole extent, not a unit direction: this one runs
    // from x = -5 to x = 5. The points come back in the order they are met.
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
    // A length of 2 would end the ray at x = -3, before the wall at x = -1, yet both crossings are
    // expected. Callers that need a limit must apply it themselves.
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
    // This segment ends at x = -1.1, which is 1.1 from the axis and so outside the radius of 1.
    EXPECT_FALSE(Capsule3d::TestIntersection(Distance::Segment3{{-5, 1, 0}, {3.9f, 0, 0}}, kCapsule));
}

TEST(CapsuleNormal, CapOrWall)
{
    // The point is the same in both calls and only the fourth argument differs. With 0.5 the
    // normal points straight out from the axis; with 1.0 it points from the end at (0, 0, 0) to
    // the point, as (1, 1, 0) scaled to unit length. That argument thus decides between wall and
    // cap, not the point.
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

// (1, 1, 0) is on the rim, at the limit of both radius and height, and still counts as inside. The
// last two points each break just one limit by 0.1.
INSTANTIATE_TEST_SUITE_P(Cases, CylinderInside,
                         ::testing::Values(CylinderInsideCase{{0.5f, 0.9f, 0}, true},
                                           CylinderInsideCase{{1, 1, 0}, true},
                                           CylinderInsideCase{{0.5f, 1.1f, 0}, false},
                                           CylinderInsideCase{{1.1f, 0, 0}, false}));

TEST(CylinderIntersection, AlongTheAxisTopCapFirstIgnoringLength)
{
    const Cylinder cylinder(Vector3::ZERO, Vector3(0, 1, 0), 1.0f, 2.0f);
    float distances[2] = {0, 0};
    // The bottom cap is 4 away and the top cap 6, but the top is stored first, so the distances
    // are not sorted here. The ray's length of 1 reaches neither and is ignored.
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

// A slanted capsule away from the origin, met by lines at random: the
// crossings are where the distance to its axis segment passes its radius,
// found by sampling; a line that only grazes the surface is left out.
TEST(Capsule3dSampled, LinesCrossTheSlantedCapsuleWhereTheirSamplesDo)
{
    const Capsule3d capsule(Vector3(1.5f, -0.5f, 2.0f), Vector3(2.0f, 3.0f, -1.25f), 0.75f);
    const float radius = capsule.Radius();
    std::mt19937 random(3156);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    auto randomVector = [&](float shift) { return Vector3(value(random) + shift, value(random), value(random) + shift); };
    const int steps = 20000; // t from -10 to 10
    int compared = 0;
    int crossingsSeen = 0;
    for (int n = 0; n < 300; ++n)
    {
        const Vector3 origin = randomVector(2.0f);
        // Aimed near the axis, so that hits, misses and grazes all come.
        const float along = (value(random) + 3.0f) / 6.0f * 1.4f - 0.2f;
        // along runs from -0.2 to 1.2 of the axis, so the aim also goes a little past both ends.
        // The random offset of up to 1.2 per component spreads the lines around the radius of
        // 0.75.
        const Vector3 target = capsule.Origin() + capsule.Direction() * along + randomVector(0.0f) * 0.4f;
        Vector3 direction = target - origin;
        // Gives a direction longer than 1 a new length between 0.8 and 2.5, so t is not a distance
        // and a unit direction cannot be assumed. Shorter ones are divided by 1 instead, which
        // keeps a target close to the origin from blowing up the factor.
        direction *= (0.8f + (value(random) + 3.0f) / 6.0f * 1.7f) / std::max(direction.Length(), 1.0f);
        // Every tenth line runs parallel to the axis, alternately with and against it, where only
        // the caps can be crossed.
        if (n % 10 == 0)
            direction = capsule.Direction() * (n % 20 == 0 ? 0.5f : -1.5f); // along the axis
        auto excess = [&](float t)
        {
            const Vector3 p = origin + direction * t;
            return std::sqrt(Distance::SqrDistance(p, capsule.Origin(), capsule.Origin() + capsule.Direction())) - radius;
        };
        std::vector<float> crossings;
        std::vector<int> crossingSteps;
        std::vector<int> nearSteps;
        float previous = excess(-10.0f);
        for (int i = 1; i <= steps; ++i)
        {
            const float t = -10.0f + 20.0f * static_cast<float>(i) / steps;
            const float f = excess(t);
            if ((f <= 0.0f) != (previous <= 0.0f))
            {
                // Half a step back is the middle of the interval in which the side changed, so the
                // error is at most 0.0005.
                crossings.push_back(t - 0.0005f);
                crossingSteps.push_back(i);
            }
            else if (std::fabs(f) < 1e-3f)
            {
                nearSteps.push_back(i);
            }
            previous = f;
        }
        // Near the surface away from any crossing: a graze, too close to tell.
        const bool grazing = std::any_of(nearSteps.begin(), nearSteps.end(),
                                         [&](int i)
                                         {
                                             // A crossing within 200 steps, 0.2 in t, explains a
                                             // sample close to the surface; without one the line
                                             // merely brushes past.
                                             return std::none_of(crossingSteps.begin(), crossingSteps.end(),
                                                                 [i](int c) { return std::abs(c - i) < 200; });
                                         });
        if (grazing)
            continue;
        ++compared;
        crossingsSeen += static_cast<int>(crossings.size());
        // Start values far outside the sampled range, so an entry counted but not written cannot
        // match a crossing.
        float t[2] = {-99.0f, -99.0f};
        const int found = Capsule3d::Find(origin, direction, capsule, t);
        EXPECT_EQ(found, static_cast<int>(crossings.size())) << "line " << n;
        for (int k = 0; k < found; ++k)
        {
            const bool matched = std::any_of(crossings.begin(), crossings.end(),
                                             [&](float c) { return std::fabs(c - t[k]) < 2e-3f; });
            EXPECT_TRUE(matched) << "line " << n << " crossing " << t[k];
        }
        // The segment form keeps the crossings with 0 <= t <= 1 as points; the
        // ray form those with t >= 0; the test asks whether the segment meets
        // the capsule at all.
        const bool nearAnEnd = std::any_of(crossings.begin(), crossings.end(),
                                           [](float c) { return std::fabs(c) < 3e-3f || std::fabs(c - 1.0f) < 3e-3f; });
        // A crossing this close to t = 0 or 1 could fall on either side of the limit, so the forms
        // with limits are skipped; Find has already been compared.
        if (nearAnEnd)
            continue;
        const int onSegment = static_cast<int>(
            std::count_if(crossings.begin(), crossings.end(), [](float c) { return c >= 0.0f && c <= 1.0f; }));
        const int onRay =
            static_cast<int>(std::count_if(crossings.begin(), crossings.end(), [](float c) { return c >= 0.0f; }));
        // Set to -1 so that a miss has to write 0 itself.
        int quantity = -1;
        Vector3 points[2];
        EXPECT_EQ(Capsule3d::FindIntersection(Distance::Segment3{origin, direction}, capsule, quantity, points),
                  onSegment > 0)
            << "line " << n;
        EXPECT_EQ(quantity, onSegment) << "line " << n;
        for (int k = 0; k < quantity && k < 2; ++k)
            EXPECT_NEAR(std::sqrt(Distance::SqrDistance(points[k], capsule.Origin(), capsule.Origin() + capsule.Direction())),
                        radius, 1e-3f)
                << "line " << n;
        quantity = -1;
        // The length of 0.5 is there to be ignored, as the expected count takes in each crossing
        // from t = 0 on.
        EXPECT_EQ(Capsule3d::FindIntersection(Ray(origin, direction, 0.5f, true), capsule, quantity, points), onRay > 0)
            << "line " << n;
        EXPECT_EQ(quantity, onRay) << "line " << n;
        // A segment wholly inside crosses nothing but still meets the capsule, hence the check of
        // its start point.
        bool meets = excess(0.0f) <= 0.0f || onSegment > 0;
        EXPECT_EQ(Capsule3d::TestIntersection(Distance::Segment3{origin, direction}, capsule), meets) << "line " << n;
    }
    // Guards against a run that passes because nearly all lines were thrown out as grazes or
    // missed.
    EXPECT_GT(compared, 250);
    EXPECT_GT(crossingsSeen, 150);
}

// A sphere away from the origin and segments at random: a segment meets it
// where its samples cross the surface, and the hit is the first crossing.
TEST(SphereSampled, SegmentsMeetTheSurfaceWhereTheirSamplesCrossIt)
{
    const Sphere sphere(Vector3(1.25f, -2.5f, 3.75f), 1.5f);
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> value(-3.5f, 3.5f);
    auto near = [&]() { return sphere.position + Vector3(value(random), value(random) * 0.8f, value(random) * 1.2f); };
    int told[2] = {};
    for (int n = 0; n < 400; ++n)
    {
        const Vector3 a = near();
        const Vector3 b = near();
        auto excess = [&](float t) { return (a + (b - a) * t - sphere.position).Length() - sphere.radius; };
        const int steps = 4000;
        // -1 means no crossing; a real one is at least 1 / 4000, so the two cannot be confused.
        float first = -1.0f;
        std::vector<int> crossingSteps;
        std::vector<int> nearSteps;
        float previous = excess(0.0f);
        for (int i = 1; i <= steps; ++i)
        {
            const float t = static_cast<float>(i) / steps;
            const float f = excess(t);
            if ((f <= 0.0f) != (previous <= 0.0f))
            {
                first = first < 0.0f ? t : first;
                crossingSteps.push_back(i);
            }
            else if (std::fabs(f) < 2e-3f)
            {
                nearSteps.push_back(i);
            }
            previous = f;
        }
        // Near the surface away from any crossing (a graze), or at an end: too close to tell.
        const bool unsure = std::fabs(excess(0.0f)) < 2e-3f || std::fabs(excess(1.0f)) < 2e-3f ||
                            std::any_of(nearSteps.begin(), nearSteps.end(),
                                        [&](int i)
                                        {
                                            return std::none_of(crossingSteps.begin(), crossingSteps.end(),
                                                                [i](int c) { return std::abs(c - i) < 40; });
                                        });
        if (unsure)
            continue;
        // A segment that stays inside never changes side, so it is expected to miss, like the
        // short ray from the centre of the unit sphere.
        const bool crosses = first >= 0.0f;
        ++told[crosses];
        const Vector3 d = b - a;
        const Ray ray(a, d, d.Length(), true);
        EXPECT_EQ(sphere.Intersects(ray), crosses) << n;
        Vector3 hit;
        EXPECT_EQ(sphere.Intersects(ray, hit), crosses) << n;
        if (crosses)
        {
            // first is the far end of the step in which the side changed, so the true hit can be
            // up to one sample spacing earlier; the rest allows for rounding.
            EXPECT_TRUE(VectorNear(hit, a + d * first, d.Length() / steps + 1e-3f)) << n;
        }
    }
    EXPECT_GT(told[0], 80);
    EXPECT_GT(told[1], 80);
}

TEST(SphereSampled, BoxOverlapGrowthAndTheSphereAroundPointsOnEveryAxis)
{
    std::mt19937 random(2025);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::uniform_real_distribution<float> size(0.25f, 2.5f);
    const AABB box(Vector3(-1.0f, 0.5f, 2.0f), Vector3(1.5f, 2.0f, 5.0f));
    int overlaps[2] = {};
    for (int n = 0; n < 300; ++n)
    {
        // Against a box: as far as the box's nearest point says.
        const Sphere sphere(Vector3(value(random), value(random) + 1.0f, value(random) + 3.5f), size(random));
        const float distance = std::sqrt(Distance::SqrDistance(sphere.position, box));
        if (std::fabs(distance - sphere.radius) > 1e-3f)
        {
            const bool overlap = distance < sphere.radius;
            ++overlaps[overlap];
            EXPECT_EQ(sphere.Intersects(box), overlap) << n;
        }

        // Grown around another: it holds both and is no larger than needed.
        Sphere grown(Vector3(value(random), value(random), value(random)), size(random));
        const Sphere other(Vector3(value(random) * 0.5f, value(random) * 0.75f, value(random) * 0.25f), size(random));
        const Sphere before = grown;
        grown.Grow(other);
        for (const Sphere& held : {before, other})
            EXPECT_LE((held.position - grown.position).Length() + held.radius, grown.radius + 1e-3f) << n;
        const float apart = (other.position - before.position).Length();
        // The smallest radius is half the joint span, unless one sphere holds the other. With
        // radii 1 and 2 at 4 apart it is 3.5; at 0.5 apart the span gives only 1.75, so the larger
        // radius 2 wins.
        const float least = std::max({before.radius, other.radius, (apart + before.radius + other.radius) * 0.5f});
        EXPECT_NEAR(grown.radius, least, 1e-3f) << n;

        // Around points: centred on their mean, reaching the farthest.
        Vector3 points[5];
        Vector3 sum(0, 0, 0);
        for (Vector3& point : points)
        {
            point = Vector3(value(random), value(random) * 2.0f, value(random) * 0.5f);
            sum += point;
        }
        Sphere around;
        Sphere::FromVertices(points, 5, around);
        EXPECT_TRUE(VectorNear(around.position, sum * 0.2f, 1e-4f)) << n;
        float farthest = 0.0f;
        for (const Vector3& point : points)
            farthest = std::max(farthest, (point - around.position).Length());
        EXPECT_NEAR(around.radius, farthest, 1e-4f) << n;
    }
    EXPECT_GT(overlaps[0], 50);
    EXPECT_GT(overlaps[1], 50);
}

} // namespace
