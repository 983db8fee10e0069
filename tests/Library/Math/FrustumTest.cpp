/*
 * Checks how a frustum gets its six planes and how it sorts spheres and boxes into inside, outside
 * and intersecting, then covers the Plane and Ray classes. A plane holds a normal and a distance,
 * and a point is on the inner side when normal . point + distance is not negative; the culling
 * expectations build on that sign. Spheres and boxes follow different rules: a sphere is settled
 * by the first plane that it touches or lies behind, while a box that crosses one plane can still
 * be found outside by a later one.
 */
#include "Library/Math/Frustum.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Math.h"
#include "Library/Math/Plane.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "MathTestUtil.h"

#include <cstdint>

namespace
{

// Compares exactly, without a tolerance. Because == treats 0 and -0 as equal, the sign of a zero
// component does not matter.
void ExpectPlane(const Plane& p, float x, float y, float z, float d)
{
    EXPECT_EQ(p.normal.x, x);
    EXPECT_EQ(p.normal.y, y);
    EXPECT_EQ(p.normal.z, z);
    EXPECT_EQ(p.distance, d);
}

TEST(FrustumPlanes, DefaultCubeAndIdentityMatrixDifferInTheLastTwo)
{
    // The default frustum is the cube from -1 to 1. The plane (1,0,0) with distance 1, for
    // example, keeps points with x + 1 >= 0, that is x >= -1. The index order matters, since the
    // sphere results depend on which plane is looked at first.
    const Frustum byDefault;
    ExpectPlane(byDefault.planes[0], 0, 0, 1, 1);
    ExpectPlane(byDefault.planes[1], 1, 0, 0, 1);
    ExpectPlane(byDefault.planes[2], -1, 0, 0, 1);
    ExpectPlane(byDefault.planes[3], 0, 0, -1, 1);
    ExpectPlane(byDefault.planes[4], 0, 1, 0, 1);
    ExpectPlane(byDefault.planes[5], 0, -1, 0, 1);

    Frustum fromIdentity;
    fromIdentity.FromMatrix4(Matrix4::IDENTITY);
    for (int i = 0; i < 4; ++i)
    {
        ExpectPlane(fromIdentity.planes[i], byDefault.planes[i].normal.x, byDefault.planes[i].normal.y,
                    byDefault.planes[i].normal.z, byDefault.planes[i].distance);
    }
    // Planes 4 and 5 trade places compared with the default cube: here 4 bounds y from above and 5
    // from below. Code that picks one of these two by index must know how the frustum was built.
    ExpectPlane(fromIdentity.planes[4], 0, -1, 0, 1);
    ExpectPlane(fromIdentity.planes[5], 0, 1, 0, 1);
}

struct SphereCase
{
    Sphere sphere;
    Frustum::IntersectionType expected;
};

class FrustumSphere : public ::testing::TestWithParam<SphereCase>
{
};

TEST_P(FrustumSphere, DecidedByTheFirstPlaneTouched)
{
    // For each plane in order, the centre's signed distance is weighed against the radius. From
    // (5,0,0) plane 0 is 1 away: a radius of 1 touches it and ends the search with INTERSECTS,
    // while 0.5 goes on to plane 2, where -5 + 1 = -4 means outside. INTERSECTS thus does not
    // prove that the sphere reaches into the frustum.
    EXPECT_EQ(Frustum().Intersects(GetParam().sphere), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumSphere,
    ::testing::Values(SphereCase{Sphere(Vector3(0, 0, 0), 0.5f), Frustum::INTERSECT_INSIDE},
                      SphereCase{Sphere(Vector3(0, 0, 0), 2.0f), Frustum::INTERSECT_INTERSECTS},
                      SphereCase{Sphere(Vector3(5, 0, 0), 0.5f), Frustum::INTERSECT_OUTSIDE},
                      // Touches the near plane before the right plane is looked at.
                      SphereCase{Sphere(Vector3(5, 0, 0), 1.0f), Frustum::INTERSECT_INTERSECTS},
                      // Behind the near plane, touching it: still counted as crossing.
                      SphereCase{Sphere(Vector3(0, 0, -1.25f), 0.25f), Frustum::INTERSECT_INTERSECTS},
                      // Touches the side plane x = -1 from outside; it lies wholly beyond
                      // the far plane, which is looked at only later.
                      SphereCase{Sphere(Vector3(-1.25f, 0, 1.5f), 0.25f), Frustum::INTERSECT_INTERSECTS}));

struct BoxCase
{
    AABB box;
    Frustum::IntersectionType expected;
};

class FrustumAABB : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(FrustumAABB, CountsCornersBehindEachPlane)
{
    const Frustum frustum;
    EXPECT_EQ(frustum.Intersects(GetParam().box), GetParam().expected);
    // The same box placed by an identity matrix must get the same answer through the oriented box
    // overload.
    Box oriented;
    oriented.Set(GetParam().box, Matrix4::IDENTITY);
    EXPECT_EQ(frustum.Intersects(oriented), GetParam().expected);
}

// The box from 2 to 3 has all eight corners behind x = 1 and is outside. The box from 0 to 2 has
// only its four corners with x = 2 behind that plane, so it intersects.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumAABB,
    ::testing::Values(BoxCase{AABB(Vector3(2, 2, 2), Vector3(3, 3, 3)), Frustum::INTERSECT_OUTSIDE},
                      BoxCase{AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)),
                              Frustum::INTERSECT_INSIDE},
                      BoxCase{AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)), Frustum::INTERSECT_INTERSECTS}));

// The answer for a box is what counting its eight corners behind each plane
// gives, for boxes of every placement and for inverted ones.
TEST(FrustumBoxes, AgreeWithCountingTheEightCorners)
{
    Matrix4 view;
    view.BuildLookAt(Vector3(0, 5, -60), Vector3(0, 0, 0), Vector3::Y_AXIS);
    Matrix4 projection;
    projection.BuildPerspective(1.0f, 16.0f / 9.0f, 1.0f, 200.0f, true);
    Frustum frustum;
    frustum.FromMatrix4(view * projection);
    frustum.Normalize();
    auto counted = [&](const AABB& box)
    {
        Vector3 corners[8];
        box.GetCorners(corners);
        bool anyBehind = false;
        for (const Plane& p : frustum.planes)
        {
            int behind = 0;
            for (const Vector3& c : corners)
                behind += p.normal.DotProduct(c) + p.distance < 0.0f ? 1 : 0;
            // Eight corners behind a single plane settle the matter even if an earlier plane was
            // merely crossed. That is why crossing is only noted here and reported after all six
            // planes.
            if (behind == 8)
                return Frustum::INTERSECT_OUTSIDE;
            anyBehind = anyBehind || behind > 0;
        }
        return anyBehind ? Frustum::INTERSECT_INTERSECTS : Frustum::INTERSECT_INSIDE;
    };
    uint32_t state = 1;
    auto next = [&](float lo, float hi)
    {
        // The unsigned product wraps modulo 2^32 by definition, so the sequence is the same on
        // every platform. Bits 8 to 23 are used because the lowest bits of such a generator repeat
        // after short periods. The result can equal lo but stays below hi, up to rounding.
        state = state * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    };
    int kinds[3] = {};
    for (int i = 0; i < 5000; ++i)
    {
        const Vector3 centre(next(-150, 150), next(-20, 20), next(-100, 200));
        // The range from -4 to 40 makes each axis negative in about 4 of 44 draws, so inverted
        // boxes turn up regularly.
        const Vector3 half(next(-4, 40), next(-4, 40), next(-4, 40)); // negative: inverted
        const AABB box(centre - half, centre + half);
        const Frustum::IntersectionType expected = counted(box);
        ASSERT_EQ(frustum.Intersects(box), expected) << i;
        ++kinds[expected];
    }
    // Without these counts the comparison could pass on boxes that all fall into one class and so
    // leave the other answers untested.
    EXPECT_GT(kinds[Frustum::INTERSECT_OUTSIDE], 0);
    EXPECT_GT(kinds[Frustum::INTERSECT_INSIDE], 0);
    EXPECT_GT(kinds[Frustum::INTERSECT_INTERSECTS], 0);
}

TEST(FrustumFromMatrix, CullsAgainstAPerspectiveView)
{
    Matrix4 view;
    view.BuildLookAt(Vector3(0, 0, -10), Vector3(0, 0, 0), Vector3::Y_AXIS);
    Matrix4 projection;
    projection.BuildPerspective(1.0f, 1.0f, 1.0f, 50.0f, true);
    Frustum frustum;
    frustum.FromMatrix4(view * projection);
    // A sphere's radius is compared with plane distances, which are true lengths only when the
    // normals have unit length; planes taken from a projection generally do not.
    frustum.Normalize();
    // The eye is at z = -10 looking toward +z, so the four spheres lie at depth 10, behind the eye
    // at -10, at 110 beyond the far limit of 50, and at depth 10 but 30 to the side.
    EXPECT_EQ(frustum.Intersects(Sphere(Vector3(0, 0, 0), 1.0f)), Frustum::INTERSECT_INSIDE);
    EXPECT_EQ(frustum.Intersects(Sphere(Vector3(0, 0, -20), 1.0f)), Frustum::INTERSECT_OUTSIDE);
    EXPECT_EQ(frustum.Intersects(Sphere(Vector3(0, 0, 100), 1.0f)), Frustum::INTERSECT_OUTSIDE);
    EXPECT_EQ(frustum.Intersects(Sphere(Vector3(30, 0, 0), 1.0f)), Frustum::INTERSECT_OUTSIDE);
}

TEST(PlaneSides, ThroughThreePointsAndTouchingSpheres)
{
    // The order of the points sets the normal's direction: (1,0,0) x (0,0,-1) = (0,1,0). Swapping
    // the last two would turn the plane over. A sphere that just touches the plane has no side, as
    // the radius 2 at height 2 shows.
    const Plane p(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, -1));
    EXPECT_TRUE(VectorNear(p.normal, Vector3(0, 1, 0), 0.0f));
    EXPECT_EQ(p.distance, 0.0f);
    EXPECT_EQ(p.WhichSide(Vector3(0, 5, 0)), Plane::POSITIVE_SIDE);
    EXPECT_EQ(p.WhichSide(Vector3(0, 0, 0)), Plane::NO_SIDE);
    EXPECT_EQ(p.WhichSide(Vector3(0, -1, 0)), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(p.WhichSide(Sphere(Vector3(0, 2, 0), 2.0f)), Plane::NO_SIDE);
    EXPECT_EQ(p.WhichSide(Sphere(Vector3(0, 2.5f, 0), 2.0f)), Plane::POSITIVE_SIDE);
}

TEST(PlaneTransform, MovesAndTurnsThePlane)
{
    Plane p(Vector3(0, 1, 0), -1.0f); // y = 1
    p.Transform(Matrix4::CreateRotationX(Math::HALF_PI) * Matrix4::CreateTranslation(0, 0, 3), nullptr);
    // +Y turns toward +Z: the plane becomes z = 1 + 3.
    EXPECT_TRUE(VectorNear(p.normal, Vector3(0, 0, 1), 1e-6f));
    // The distance is minus the normal's product with a point on the plane: (0,0,4) gives -4, so
    // its sign is opposite to the plane's position.
    EXPECT_NEAR(p.distance, -4.0f, 1e-5f);
}

// A true flag makes the constructor normalise the direction, but makes SetDirection keep it as
// given. The same flag must not be passed on from one to the other.
TEST(RayFlags, ConstructorAndSetDirectionHaveOppositeSenses)
{
    Ray kept(Vector3::ZERO, Vector3(0, 2, 0), 1.0f, false);
    EXPECT_TRUE(BitIdentical(kept.direction, Vector3(0, 2, 0)));
    Ray normalised(Vector3::ZERO, Vector3(0, 2, 0), 1.0f, true);
    EXPECT_TRUE(BitIdentical(normalised.direction, Vector3(0, 1, 0)));

    Ray r;
    r.SetDirection(Vector3(0, 2, 0), false);
    EXPECT_TRUE(BitIdentical(r.direction, Vector3(0, 1, 0)));
    r.SetDirection(Vector3(0, 2, 0), true);
    EXPECT_TRUE(BitIdentical(r.direction, Vector3(0, 2, 0)));
}

TEST(RayClosestPoint, IsNotClampedToTheSegment)
{
    // The point projects to -3 along the ray, behind the origin and outside its length of 1, and
    // is returned as it is. A caller that needs a point on the segment must clamp it.
    const Ray r(Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0f, false);
    EXPECT_TRUE(VectorNear(r.ClosestPoint(Vector3(-3, 1, 0)), Vector3(-3, 0, 0), 0.0f));
    Ray fromPoints;
    fromPoints.FromPoints(Vector3(1, 1, 1), Vector3(1, 4, 1));
    EXPECT_EQ(fromPoints.length, 3.0f);
    EXPECT_TRUE(BitIdentical(fromPoints.direction, Vector3(0, 1, 0)));
}

} // namespace
