/*
 * Pins down the axis-aligned AABB and the oriented Box: growing, transforming, containment,
 * distances and intersection with triangles, segments, rays and other boxes. Small hand-computed
 * cases come first and fix the behaviour at edges, such as touching faces and whether a ray's
 * length counts. After them, random shapes are compared with answers found by testing many points
 * along each shape, where SampleSegment and SampleTriangle call an inside test supplied by the
 * caller. Answers too close to call are skipped, and the tests count how many remain so that they
 * cannot pass on skipped cases.
 */
#include "Library/Math/Box.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "MathTestUtil.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{

TEST(AABBEmpty, AddingAPointMakesItThatPoint)
{
    AABB box;
    EXPECT_FALSE(box.IsInside(Vector3::ZERO));
    // An empty box is stored inside out, with its minimum at 100000 and its maximum at -100000 on
    // each axis. No point can lie in it, and the first vertex added replaces both bounds.
    EXPECT_TRUE(BitIdentical(box.GetDimension(), Vector3(-200000, -200000, -200000)));
    box.AddVertex(Vector3(1, 2, 3));
    EXPECT_TRUE(BitIdentical(box.minVertex, Vector3(1, 2, 3)));
    EXPECT_TRUE(BitIdentical(box.maxVertex, Vector3(1, 2, 3)));

    AABB grown(Vector3(0, 0, 0), Vector3(1, 1, 1));
    grown.AddAABB(AABB());
    // Both corners of the added box are taken in as points. For an empty box these are 100000 and
    // -100000, so the result spans that whole range and not the old unit box.
    EXPECT_TRUE(BitIdentical(grown.minVertex, Vector3(-100000, -100000, -100000)));
    EXPECT_TRUE(BitIdentical(grown.maxVertex, Vector3(100000, 100000, 100000)));
}

TEST(AABBTransform, TurnAboutYThenMove)
{
    AABB box(Vector3(0, 0, 0), Vector3(1, 2, 3));
    // The left factor acts first. The quarter turn takes z to x and x to -z, so the sizes 1, 2, 3
    // become x 0 to 3, y 0 to 2 and z -1 to 0; the move then gives the bounds below.
    box.Transform(Matrix4::CreateRotationY(Math::HALF_PI) * Matrix4::CreateTranslation(10, 20, 30));
    EXPECT_TRUE(VectorNear(box.minVertex, Vector3(10, 20, 29), 1e-5f));
    EXPECT_TRUE(VectorNear(box.maxVertex, Vector3(13, 22, 30), 1e-5f));
}

// A triangle and whether it meets the box from 0 to 2 on each axis; the name is printed when a
// case fails.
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

// In the third case the corners lie outside, but the middle of the triangle, (1, 1/3, 5/3), is in
// the box. Touching counts as overlap. In the last case the ranges overlap on x, y and z, yet the
// nearest edge runs along x + y = 4.5 while the box reaches 2 + 2 = 4 at most, so a test of the
// box faces and the triangle's plane alone would wrongly report a hit.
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
    // For an inside point GetDistanceSqr measures to the centre (1, 1, 1), here 0.5 squared, so a
    // result above zero does not mean outside. Distance::SqrDistance gives 0 there.
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(Vector3(0.5f, 1, 1)), 0.25f);
    EXPECT_EQ(Distance::SqrDistance(Vector3(0.5f, 1, 1), box), 0.0f);
    // Outside, both measure to the nearest surface point, (2, 2, 1): 1 + 1 = 2.
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(Vector3(3, 3, 1)), 2.0f);
    EXPECT_FLOAT_EQ(Distance::SqrDistance(Vector3(3, 3, 1), box), 2.0f);
}

TEST(AABBIntersects, BoxesSharingAFaceIntersect)
{
    const AABB a(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // The bounds are inclusive: a shared face at x = 1 is an overlap, a gap of 0.01 is not.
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
    // d is not of unit length, and the ray is given that length as its limit, so it covers the
    // same stretch as the segment and both forms must agree.
    const Ray ray(GetParam().p0, d, d.Length(), true);
    EXPECT_EQ(box.Intersects(ray), GetParam().hit);
}

// In order: right through the box, stopping at x = -0.5 before it, lying wholly inside without
// crossing a face, and passing over it at y = 3.
INSTANTIATE_TEST_SUITE_P(Cases, AABBSegment,
                         ::testing::Values(SegmentCase{{-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true},
                                           SegmentCase{{-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, false},
                                           SegmentCase{{0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f}, true},
                                           SegmentCase{{-1, 3, 0.5f}, {3, 3, 0.5f}, false}));

// The overload that returns the hit point treats the ray as endless. Starting at x = -5 with
// length 1 it would end at -4, yet it reports the face at x = 0. The overload without a hit point
// does stop at the length.
TEST(AABBRayHit, IgnoresTheRayLength)
{
    const AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    Vector3 hit;
    EXPECT_TRUE(box.Intersects(Ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0), 1.0f, false), hit));
    EXPECT_TRUE(BitIdentical(hit, Vector3(0, 0.5f, 0.5f)));
    // Endless means forwards only: a box behind the start is not hit.
    EXPECT_FALSE(box.Intersects(Ray(Vector3(-5, 0.5f, 0.5f), Vector3(-1, 0, 0), 1.0f, false), hit));
}

TEST(BoxCorners, FollowTheSharedOrder)
{
    // The vector holds half sizes, so the box reaches from 9 to 11, 18 to 22 and 27 to 33.
    const Box box(Matrix4::CreateTranslation(10, 20, 30), Vector3(1, 2, 3));
    Vector3 corners[8];
    box.GetCorners(corners);
    // From corner 0 to 1 x changes, from 1 to 2 y, and from 2 to 6 z. Code that indexes corners
    // relies on this numbering.
    EXPECT_TRUE(BitIdentical(corners[0], Vector3(9, 18, 27)));
    EXPECT_TRUE(BitIdentical(corners[1], Vector3(11, 18, 27)));
    EXPECT_TRUE(BitIdentical(corners[2], Vector3(11, 22, 27)));
    EXPECT_TRUE(BitIdentical(corners[6], Vector3(11, 22, 33)));
}

// A ray, and whether it meets the box within its length.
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
    // The last argument false says that the ray is given in world space; with true it is taken to
    // be in the box's own space already.
    EXPECT_EQ(box.Intersects(GetParam().ray, hit, false), GetParam().hit) << GetParam().name;
    EXPECT_EQ(box.Intersects(GetParam().ray, false), GetParam().hit) << GetParam().name;
}

// The near face is at x = -1, 4 away from the start, so length 10 reaches it and length 3 does
// not. The ray at y = 2 has no y direction, so it can never enter the range from -1 to 1 on that
// axis.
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
    // The half size 3 now lies along world x, so the near face is at 10 - 3 = 7, and the hit comes
    // back in world space.
    EXPECT_TRUE(VectorNear(hit, Vector3(7, 0, 0), 1e-5f));
    // The offset 2.9 along world x fits the half size 3 but would fail against the unturned 1. The
    // next point fails because its z offset of 1.5 exceeds the half size 1 that now lies along
    // world z.
    EXPECT_TRUE(box.IsInside(Vector3(12.9f, 1.9f, 0.9f)));
    EXPECT_FALSE(box.IsInside(Vector3(11.5f, 0, 1.5f)));
}

// ---- Every axis, against a sampled answer ----------------------------------------------------
//
// Shapes placed at random around boxes whose sizes and positions differ on
// every axis, answered by sampling: a shape with a sample inside the box
// meets it; one with no sample within a sample's spacing of the box misses
// it; the rest lie too close to the surface to tell and are left out.

enum class Sampled
{
    MISS,
    HIT,
    UNSURE
};

// inside(point, grow): whether the point lies in the box grown by `grow`.
template <class Inside>
Sampled SampleSegment(const Vector3& a, const Vector3& b, const Inside& inside, Vector3* first = nullptr)
{
    // 2000 steps give 2001 samples, with both ends included.
    const int steps = 2000;
    const float spacing = (b - a).Length() / steps;
    bool near = false;
    for (int i = 0; i <= steps; ++i)
    {
        const Vector3 p = a + (b - a) * (static_cast<float>(i) / steps);
        // The box is shrunk a little, so a point that lies on the surface and is subject to
        // rounding does not count as a sure hit.
        if (inside(p, -1e-4f))
        {
            // Sampling runs from a to b, so this is the sample just after the entry point. It is
            // left untouched unless the answer is HIT.
            if (first != nullptr)
                *first = p;
            return Sampled::HIT;
        }
        // The segment could clip the box between two samples. Growing the box by one spacing
        // catches that, so a segment with no near sample is a sure miss.
        near = near || inside(p, spacing + 1e-4f);
    }
    return near ? Sampled::UNSURE : Sampled::MISS;
}

template <class Inside>
Sampled SampleTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Inside& inside)
{
    const int steps = 300;
    // The small triangles of the sample grid have edges of at most the longest side / 300, so no
    // point of the triangle is farther than that from a sample.
    const float longest = std::max({(b - a).Length(), (c - a).Length(), (c - b).Length()});
    const float spacing = longest / steps;
    bool near = false;
    // Keeping i + j within steps keeps u + v at 1 or less, which is the triangle and not the whole
    // parallelogram.
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; i + j <= steps; ++j)
        {
            const float u = static_cast<float>(i) / steps;
            const float v = static_cast<float>(j) / steps;
            const Vector3 p = a + (b - a) * u + (c - a) * v;
            if (inside(p, -1e-4f))
                return Sampled::HIT;
            near = near || inside(p, spacing + 1e-4f);
        }
    return near ? Sampled::UNSURE : Sampled::MISS;
}

// The generator is passed by reference so that it moves on from call to call; a copy would give
// the same point again.
Vector3 RandomPoint(std::mt19937& random, const Vector3& low, const Vector3& high)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    return Vector3(low.x + (high.x - low.x) * unit(random), low.y + (high.y - low.y) * unit(random),
                   low.z + (high.z - low.z) * unit(random));
}

// A box 3 wide, 5 high and 8 deep, away from the origin on every axis.
const AABB SAMPLED_AABB(Vector3(1, 2, 3), Vector3(4, 7, 11));

// A negative grow shrinks the box, and its bounds are inclusive as in AABB::IsInside.
bool InsideAABB(const Vector3& p, float grow)
{
    const AABB& box = SAMPLED_AABB;
    return p.x >= box.minVertex.x - grow && p.x <= box.maxVertex.x + grow && p.y >= box.minVertex.y - grow &&
           p.y <= box.maxVertex.y + grow && p.z >= box.minVertex.z - grow && p.z <= box.maxVertex.z + grow;
}

TEST(AABBSampled, SegmentsAndTrianglesMeetTheBoxWhereTheirSamplesDo)
{
    std::mt19937 random(20261218);
    // The points come from a region that reaches 4, 5 and 7 beyond the box on x, y and z, so both
    // hits and misses turn up.
    const Vector3 low(-3, -3, -4);
    const Vector3 high(8, 12, 18);
    int told[2][2] = {}; // [segment, triangle][miss, hit]
    for (int n = 0; n < 400; ++n)
    {
        const Vector3 a = RandomPoint(random, low, high);
        const Vector3 b = RandomPoint(random, low, high);
        const Vector3 c = RandomPoint(random, low, high);
        Vector3 firstInside;
        const Sampled segment = SampleSegment(a, b, InsideAABB, &firstInside);
        if (segment != Sampled::UNSURE)
        {
            const bool hit = segment == Sampled::HIT;
            // The bool serves as the index: false is 0 for a miss, true is 1 for a hit.
            ++told[0][hit];
            EXPECT_EQ(SAMPLED_AABB.Intersects(a, b), hit) << "segment " << n;
            const Vector3 d = b - a;
            EXPECT_EQ(SAMPLED_AABB.Intersects(Ray(a, d, d.Length(), true)), hit) << "segment " << n;
            // The ray's hit ignores the length: beyond the far end it may still meet the box.
            Vector3 entry;
            // A segment that starts inside has its own start as the first sample, which is no
            // entry through a face, so the points are compared for outside starts.
            if (hit && !InsideAABB(a, 0.0f))
            {
                ASSERT_TRUE(SAMPLED_AABB.Intersects(Ray(a, d, d.Length(), true), entry)) << "segment " << n;
                // Samples are length / 2000 apart; the tolerance allows two spacings and a little
                // for rounding.
                EXPECT_TRUE(VectorNear(entry, firstInside, d.Length() / 1000.0f + 1e-3f)) << "segment " << n;
            }
        }
        const Sampled triangle = SampleTriangle(a, b, c, InsideAABB);
        if (triangle != Sampled::UNSURE)
        {
            const bool hit = triangle == Sampled::HIT;
            ++told[1][hit];
            EXPECT_EQ(SAMPLED_AABB.Intersects(a, b, c), hit) << "triangle " << n;
        }
    }
    // Enough of each answer that every axis was asked both ways.
    EXPECT_GT(told[0][0], 100);
    EXPECT_GT(told[0][1], 50);
    EXPECT_GT(told[1][0], 20);
    EXPECT_GT(told[1][1], 100);
}

// The box's other answers, per axis at its bounds: the point a hair inside
// and outside each face, and a second box apart on one axis only.
TEST(AABBSampled, EachFaceOfEachAxisBoundsInsideOverlapAndDistance)
{
    const AABB& box = SAMPLED_AABB;
    // The exact middle of the box: (1 + 4) / 2, (2 + 7) / 2 and (3 + 11) / 2.
    const Vector3 centre(2.5f, 4.5f, 7.0f);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(testing::Message() << "axis " << axis << (side ? " max" : " min"));
            const float face = side ? box.maxVertex[axis] : box.minVertex[axis];
            // The outward direction at this face, so that one set of checks serves both sides.
            const float out = side ? 1.0f : -1.0f;
            Vector3 on = centre;
            on[axis] = face;
            Vector3 beyond = centre;
            beyond[axis] = face + out * 0.01f;
            EXPECT_TRUE(box.IsInside(on));
            EXPECT_FALSE(box.IsInside(beyond));
            // Outside by 0.5 on this axis alone: the distance is along it.
            Vector3 away = centre;
            away[axis] = face + out * 0.5f;
            EXPECT_FLOAT_EQ(box.GetDistanceSqr(away), 0.25f);
            // A unit box touching this face overlaps; moved a hair out, not.
            Vector3 low = centre - Vector3(0.5f, 0.5f, 0.5f);
            Vector3 high = centre + Vector3(0.5f, 0.5f, 0.5f);
            // On the tested axis the unit box runs outwards from the face, for example from 4 to 5
            // at the x maximum and from 0 to 1 at the x minimum. On the other axes it stays around
            // the centre and overlaps for certain.
            low[axis] = side ? face : face - 1.0f;
            high[axis] = side ? face + 1.0f : face;
            EXPECT_TRUE(box.Intersects(AABB(low, high)));
            // Asked from both sides, because the answer must not depend on which box is the
            // caller.
            EXPECT_TRUE(AABB(low, high).Intersects(box));
            low[axis] += out * 0.01f;
            high[axis] += out * 0.01f;
            EXPECT_FALSE(box.Intersects(AABB(low, high)));
            EXPECT_FALSE(AABB(low, high).Intersects(box));
        }
    // Inside, the distance is to the centre, on all three axes at once.
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(centre + Vector3(0.5f, -1.0f, 2.0f)), 0.25f + 1.0f + 4.0f);
    // Outside on two axes: both add.
    EXPECT_FLOAT_EQ(box.GetDistanceSqr(Vector3(0.5f, 4.5f, 13.0f)), 0.25f + 4.0f);
}

// An oriented box turned about two axes and moved away from the origin, with
// a half size that differs on every axis.
Box SampledBox()
{
    // The turns come before the move, so the centre stays at (5, -2, 9). The half sizes make a box
    // 3 by 5 by 1.5.
    return Box(Matrix4::CreateRotationY(0.6f) * Matrix4::CreateRotationX(-0.35f) *
                   Matrix4::CreateTranslation(5, -2, 9),
               Vector3(1.5f, 2.5f, 0.75f));
}

TEST(BoxSampled, SegmentsMeetTheTurnedBoxWhereTheirSamplesDo)
{
    const Box box = SampledBox();
    // The matrix holds just turns and a move, which keep lengths. The sample spacing measured in
    // the world is therefore still right as a margin in box space.
    const Matrix4 toBox = box.matrix.Inverse();
    auto inside = [&](const Vector3& p, float grow)
    {
        const Vector3 local = toBox * p;
        return std::fabs(local.x) <= box.extent.x + grow && std::fabs(local.y) <= box.extent.y + grow &&
               std::fabs(local.z) <= box.extent.z + grow;
    };
    std::mt19937 random(1218);
    int told[2] = {};
    for (int n = 0; n < 600; ++n)
    {
        // The region reaches 4 to either side of the box centre on each axis.
        const Vector3 a = RandomPoint(random, Vector3(1, -6, 5), Vector3(9, 2, 13));
        const Vector3 b = RandomPoint(random, Vector3(1, -6, 5), Vector3(9, 2, 13));
        Vector3 firstInside;
        const Sampled sampled = SampleSegment(a, b, inside, &firstInside);
        if (sampled == Sampled::UNSURE)
            continue;
        const bool hit = sampled == Sampled::HIT;
        ++told[hit];
        const Vector3 d = b - a;
        const Ray ray(a, d, d.Length(), true);
        EXPECT_EQ(box.Intersects(ray, false), hit) << "segment " << n;
        Vector3 entry;
        EXPECT_EQ(box.Intersects(ray, entry, false), hit) << "segment " << n;
        if (hit && !inside(a, 0.0f))
        {
            EXPECT_TRUE(VectorNear(entry, firstInside, d.Length() / 1000.0f + 1e-3f)) << "segment " << n;
        }
        // The same segment given in the box's own space.
        Ray local = ray;
        // The inverse takes the ray into the box's space, and the true below tells Intersects not
        // to convert it again. The answer must match the world-space one.
        local.Transform(box.matrix.Inverse());
        EXPECT_EQ(box.Intersects(local, true), hit) << "segment " << n;
    }
    EXPECT_GT(told[0], 100);
    EXPECT_GT(told[1], 100);
}

TEST(BoxSampled, EachFaceOfEachAxisBoundsInsideAndTheDistancesToTheFaces)
{
    // Axis-aligned and moved, so that each face lies at an exact number.
    const Box box(Matrix4::CreateTranslation(10, 20, 30), Vector3(1, 2, 3));
    const Vector3 centre(10, 20, 30);
    for (int axis = 0; axis < 3; ++axis)
        for (float out : {-1.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " side " << out);
            Vector3 on = centre;
            // On the face itself still counts as inside; 0.01 further out does not.
            on[axis] += out * box.extent[axis];
            Vector3 beyond = on;
            beyond[axis] += out * 0.01f;
            EXPECT_TRUE(box.IsInside(on));
            EXPECT_FALSE(box.IsInside(beyond));
        }
    Vector3 distances;
    // The offsets from the centre are 0.25, -1 and 2.5. Taking their size from the half sizes 1, 2
    // and 3 leaves 0.75, 1 and 0.5, the way to the nearer face on each axis whichever side the
    // point is on.
    box.GetMinDistancesInside(Vector3(10.25f, 19.0f, 32.5f), distances);
    EXPECT_FLOAT_EQ(distances.x, 0.75f);
    EXPECT_FLOAT_EQ(distances.y, 1.0f);
    EXPECT_FLOAT_EQ(distances.z, 0.5f);
}

} // namespace
