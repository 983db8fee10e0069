// The capsule's own distance, contact and time-of-impact routines.
#include "Game/Physics/CapsuleAlgorithms.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

using PhysicsTest::WorldFixture;

namespace {

class CapsuleAlgorithmsTest : public WorldFixture
{
};

} // namespace

TEST(CapsuleDistanceTest, APiercedAxisMeasuresFromTheNearerEnd)
{
    // Axis y -1..1 (half height 1), radius 0.5; the triangle lies at y = -0.8.
    bool parallel = false;
    Vector3 point;
    Vector3 normal;
    const float d = btCapsuleTriangleAlgorithm::GetDistance(
        Vector3(0, -1, 0), Vector3(0, 1, 0), 1.0f, 0.5f, Vector3(-1, -0.8f, -1), Vector3(-1, -0.8f, 1),
        Vector3(1, -0.8f, 0), parallel, point, normal);
    EXPECT_NEAR(d, -0.7f, 1e-5f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(point.y, -0.8f, 1e-5f);
    // Near the upper end the other end measures.
    const float upper = btCapsuleTriangleAlgorithm::GetDistance(
        Vector3(0, -1, 0), Vector3(0, 1, 0), 1.0f, 0.5f, Vector3(-1, 0.6f, -1), Vector3(-1, 0.6f, 1),
        Vector3(1, 0.6f, 0), parallel, point, normal);
    EXPECT_NEAR(upper, -0.9f, 1e-5f);
    EXPECT_NEAR(normal.y, -1.0f, 1e-5f); // turned towards the capsule's centre
}

TEST(CapsuleDistanceTest, BesideAnEdgeTheNormalRunsFromTheEdgeToTheAxis)
{
    // The triangle spans x 0..2 at y = 0; the axis stands at x = -1.
    bool parallel = false;
    Vector3 point;
    Vector3 normal;
    const float d = btCapsuleTriangleAlgorithm::GetDistance(Vector3(-1, -1, 0.5f), Vector3(-1, 1, 0.5f), 1.0f, 0.5f,
                                                            Vector3(0, 0, 0), Vector3(0, 0, 2), Vector3(2, 0, 0),
                                                            parallel, point, normal);
    EXPECT_NEAR(d, 0.5f, 1e-5f);
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-4f);
}

TEST_F(CapsuleAlgorithmsTest, OnABoxTopOneContactFromTheTopFace)
{
    CollisionObject* box = AddBox(Vector3(0, -1, 0), Vector3(2, 1, 2));
    CollisionObject* capsule = AddCapsule(Vector3(0.3f, 0.98f, 0.2f), 0.5f, 1.0f, 0.1f);
    std::vector<ContactPoint> contacts;
    ASSERT_TRUE(Physics::Instance().Intersects(capsule, box, &contacts));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].normalOnB.y, 1.0f, 1e-4f);
    EXPECT_NEAR(contacts[0].positionOnB.y, 0.0f, 1e-4f);
    EXPECT_NEAR(contacts[0].distance, -0.02f, 1e-4f);
    EXPECT_EQ(contacts[0].triangleIndexB, -1);
}

TEST_F(CapsuleAlgorithmsTest, ACapsuleCentredOnABoxStillFindsAFace)
{
    // A thin box: the capsule's axis pierces its top and bottom.
    CollisionObject* box = AddBox(Vector3::ZERO, Vector3(1, 0.05f, 1));
    CollisionObject* capsule = AddCapsule(Vector3::ZERO, 0.2f, 0.2f, 0.1f);
    std::vector<ContactPoint> contacts;
    ASSERT_TRUE(Physics::Instance().Intersects(capsule, box, &contacts));
    EXPECT_LT(contacts[0].distance, 0.0f);
}

TEST_F(CapsuleAlgorithmsTest, ACastStartingInTouchHitsAtZeroOnlyMovingIn)
{
    ColbinMesh floor;
    floor.AddFloor(-5, -5, 5, 5, 0);
    AddMesh(floor);
    // The lower sphere's bottom 0.0005 above the floor.
    const Vector3 start(2, 1.0005f, -2); // off the floor's diagonal: one triangle
    CollisionObject* capsule = AddCapsule(start, 0.5f, 1.0f);
    std::vector<ContactPoint> hits;
    Physics::Instance().ConvexCast(capsule, start, start + Vector3(0.3f, -1, 0), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_NEAR(hits[0].normalOnB.y, 1.0f, 1e-3f);
    Physics::Instance().ConvexCast(capsule, start, start + Vector3(0, 1, 0), hits);
    EXPECT_TRUE(hits.empty());
    // Sideways along the floor, away from it a little: nothing.
    Physics::Instance().ConvexCast(capsule, start, start + Vector3(2, 0.01f, 0), hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(CapsuleAlgorithmsTest, ACastFallingOntoAFloorStopsAtItsSurface)
{
    ColbinMesh floor;
    floor.AddFloor(-5, -5, 5, 5, 0);
    AddMesh(floor);
    CollisionObject* capsule = AddCapsule(Vector3(0, 3, 0), 0.5f, 1.0f);
    std::vector<ContactPoint> hits;
    Physics::Instance().ConvexCast(capsule, Vector3(0, 3, 0), Vector3(0, -1, 0), hits);
    ASSERT_FALSE(hits.empty());
    // The centre stops at 1 (radius plus half the cylinder): 2 of 4 travelled.
    EXPECT_NEAR(hits[0].fraction, 0.5f, 0.002f);
    EXPECT_NEAR(hits[0].distance, 2.0f, 0.01f);
    EXPECT_NEAR(hits[0].positionOnB.y, 0.0f, 0.01f);
}
