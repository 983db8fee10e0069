/*
 * Checks the geometry behind picking: turning a screen point into a ray, testing a ray against a
 * triangle, and crossing two lines in the plane. The ray tests depend on the view and projection
 * held by the shared GraphicsManager, which their fixture sets up and resets; the others need no
 * graphics state.
 */
#include "Library/Collision/CollisionUtil.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance)
{
    if (a.Equals(b, tolerance))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class PickingRay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        Matrix4 projection;
        projection.BuildPerspective(Math::HALF_PI, 1.0f, 1.0f, 100.0f, true);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        // Camera at (0, 0, -10) looking down +Z.
        Matrix4 view;
        view.BuildLookAt(Vector3(0, 0, -10), Vector3(0, 0, 0), Vector3::Y_AXIS);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
    }

    // The matrices live in a shared manager and would otherwise carry over into later tests.
    void TearDown() override
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_PROJECTION);
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_VIEW);
    }
};

TEST_F(PickingRay, StartsAtTheCameraThroughTheScreenPoint)
{
    const Ray centre = CollisionUtil::CreatePickingRay(Vector2(320, 240), 50.0f, Vector2(640, 480));
    EXPECT_TRUE(Near(centre.origin, Vector3(0, 0, -10), 1e-5f));
    EXPECT_TRUE(Near(centre.direction, Vector3(0, 0, 1), 1e-6f));
    EXPECT_EQ(centre.length, 50.0f);

    // Top right corner: +X and +Y at 45 degrees (field of view 90, square).
    const Ray corner = CollisionUtil::CreatePickingRay(Vector2(640, 0), 50.0f, Vector2(640, 480));
    // Screen y runs down, so pixel (640, 0) is (1, 1) in the range from -1 to 1. With tan 45 = 1
    // on both axes the direction is (1, 1, 1), divided by its length, the root of 3.
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(Near(corner.direction, Vector3(k, k, k), 1e-5f));
}

TEST_F(PickingRay, UsesTheRenderTargetSizeWhenNoneIsGiven)
{
    const RenderTarget* target = GraphicsManager::Instance().GetRenderTarget();
    const Vector2 centre(static_cast<float>(target->GetWidth()) * 0.5f,
                         static_cast<float>(target->GetHeight()) * 0.5f);
    const Ray ray = CollisionUtil::CreatePickingRay(centre, 10.0f);
    EXPECT_TRUE(Near(ray.direction, Vector3(0, 0, 1), 1e-6f));
    // The left edge at half height: the ray leans to -X but has no vertical part.
    const Ray left = CollisionUtil::CreatePickingRay(Vector2(0, centre.y), 10.0f);
    EXPECT_LT(left.direction.x, 0.0f);
    EXPECT_NEAR(left.direction.y, 0.0f, 1e-6f);
}

struct TriangleCase
{
    const char* name;
    Ray ray;
    bool hit;
};

class IntersectRayTriangle : public ::testing::TestWithParam<TriangleCase>
{
};

// (b - a) x (c - a) of (0,0,0), (0,0,2), (2,0,0) points up (+Y): only rays
// travelling down can hit.
TEST_P(IntersectRayTriangle, IsOneSided)
{
    EXPECT_EQ(CollisionUtil::IntersectRayTriangle(GetParam().ray, Vector3(0, 0, 0), Vector3(0, 0, 2),
                                                  Vector3(2, 0, 0)),
              GetParam().hit)
        << GetParam().name;
}

// The triangle covers x + z up to 2. The first ray passes at 0.5 + 0.5 = 1, inside; the third at
// 1.5 + 1.5 = 3, beyond the slanted edge. The last runs within the triangle's own plane and counts
// as a miss although it crosses the area.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntersectRayTriangle,
    ::testing::Values(
        TriangleCase{"down onto the front", Ray(Vector3(0.5f, 3, 0.5f), Vector3(0, -1, 0), 1, false), true},
        TriangleCase{"up onto the back", Ray(Vector3(0.5f, -3, 0.5f), Vector3(0, 1, 0), 1, false), false},
        TriangleCase{"down beside it", Ray(Vector3(1.5f, 3, 1.5f), Vector3(0, -1, 0), 1, false), false},
        TriangleCase{"parallel", Ray(Vector3(-1, 0, 0.5f), Vector3(1, 0, 0), 1, false), false}));

TEST(IntersectVectorsDirs, CrossingLinesGiveBothParameters)
{
    float t1 = 0;
    float t2 = 0;
    ASSERT_TRUE(CollisionUtil::IntersectVectorsDirs(Vector2(0, 0), Vector2(1, 0), Vector2(3, -2),
                                                    Vector2(0, 2), &t1, &t2));
    // Both lines meet at (3, 0). The parameters count multiples of the direction given, not
    // distance: t2 is 1 although the second line covers 2 units.
    EXPECT_FLOAT_EQ(t1, 3.0f);
    EXPECT_FLOAT_EQ(t2, 1.0f);
    // Either result may be left out by a caller that only wants to know whether the lines cross.
    EXPECT_TRUE(CollisionUtil::IntersectVectorsDirs(Vector2(0, 0), Vector2(1, 0), Vector2(3, -2),
                                                    Vector2(0, 2), nullptr, nullptr));
}

// Opposite directions are parallel too: for (1, 1) and (-2, -2) the cross product is -2 + 2 = 0,
// which leaves no single crossing to solve for. The preset values show that the outputs stay
// untouched.
TEST(IntersectVectorsDirs, ParallelLinesWriteNothing)
{
    float t1 = 7;
    float t2 = 8;
    EXPECT_FALSE(CollisionUtil::IntersectVectorsDirs(Vector2(0, 0), Vector2(1, 1), Vector2(0, 1),
                                                     Vector2(-2, -2), &t1, &t2));
    EXPECT_EQ(t1, 7.0f);
    EXPECT_EQ(t2, 8.0f);
}

} // namespace
