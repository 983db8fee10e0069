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

namespace {

// A box whose half extents differ on every axis, off the origin on every axis.
const Vector3 BOX_CENTRE(0.4f, -0.3f, 0.2f);
const Vector3 BOX_HALF(1.5f, 0.7f, 2.3f);

struct BoxFaceCase
{
    const char* name;
    Vector3 offset; // capsule centre from the box centre
    Vector3 normal;
    float distance;
    Vector3 point;   // on the box, from the box centre
    bool checkY;     // an upright capsule beside a side face touches along a line
};

// Capsule radius 0.25, cylinder 0.5: 0.5 from its centre to either end.
// Each side row sits on the side of the box centre that leaves out a face
// whose normal had its axes mixed up.
const BoxFaceCase BOX_FACES[] = {
    {"top", Vector3(-0.3f, 1.18f, -0.4f), Vector3(0, 1, 0), -0.02f, Vector3(-0.3f, 0.7f, -0.4f), true},
    {"bottom", Vector3(0.2f, -1.16f, 0.5f), Vector3(0, -1, 0), -0.04f, Vector3(0.2f, -0.7f, 0.5f), true},
    {"+x", Vector3(1.72f, -0.1f, 0.6f), Vector3(1, 0, 0), -0.03f, Vector3(1.5f, 0, 0.6f), false},
    {"-x", Vector3(-1.7f, 0.15f, -0.7f), Vector3(-1, 0, 0), -0.05f, Vector3(-1.5f, 0, -0.7f), false},
    {"+z", Vector3(0.45f, 0.05f, 2.49f), Vector3(0, 0, 1), -0.06f, Vector3(0.45f, 0, 2.3f), false},
    {"-z", Vector3(-0.35f, -0.1f, -2.48f), Vector3(0, 0, -1), -0.07f, Vector3(-0.35f, 0, -2.3f), false},
};

} // namespace

TEST_F(CapsuleAlgorithmsTest, EachFaceOfAnUnevenBoxGivesItsOwnContact)
{
    CollisionObject* box = AddBox(BOX_CENTRE, BOX_HALF);
    CollisionObject* capsule = AddCapsule(BOX_CENTRE, 0.25f, 0.5f, 0.1f);
    for (const BoxFaceCase& c : BOX_FACES)
    {
        SCOPED_TRACE(c.name);
        capsule->SetPosition(BOX_CENTRE + c.offset);
        std::vector<ContactPoint> contacts;
        ASSERT_TRUE(Physics::Instance().Intersects(capsule, box, &contacts));
        ASSERT_EQ(contacts.size(), 1u);
        const ContactPoint& contact = contacts[0];
        EXPECT_NEAR(contact.distance, c.distance, 1e-4f);
        EXPECT_NEAR(contact.normalOnB.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(contact.normalOnB.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(contact.normalOnB.z, c.normal.z, 1e-4f);
        const Vector3 point = BOX_CENTRE + c.point;
        EXPECT_NEAR(contact.positionOnB.x, point.x, 1e-4f);
        if (c.checkY)
        {
            EXPECT_NEAR(contact.positionOnB.y, point.y, 1e-4f);
        }
        EXPECT_NEAR(contact.positionOnB.z, point.z, 1e-4f);
        // The capsule's own point lies the depth back along the normal.
        EXPECT_NEAR((contact.positionOnA - contact.positionOnB).DotProduct(c.normal), c.distance, 1e-4f);
    }
}

TEST_F(CapsuleAlgorithmsTest, ATurnedBoxPresentsItsLongSideAcrossX)
{
    // A quarter turn about Y either way brings the 2.3 half extent onto X.
    CollisionObject* box = AddBox(BOX_CENTRE, BOX_HALF);
    box->SetRotation(Quaternion(Vector3(0, 1, 0), 1.5707964f));
    CollisionObject* capsule = AddCapsule(BOX_CENTRE + Vector3(2.5f, 0.1f, 0.3f), 0.25f, 0.5f, 0.1f);
    std::vector<ContactPoint> contacts;
    ASSERT_TRUE(Physics::Instance().Intersects(capsule, box, &contacts));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].distance, -0.05f, 1e-4f);
    EXPECT_NEAR(contacts[0].normalOnB.x, 1.0f, 1e-4f);
    EXPECT_NEAR(contacts[0].normalOnB.z, 0.0f, 1e-4f);
    EXPECT_NEAR(contacts[0].positionOnB.x, BOX_CENTRE.x + 2.3f, 1e-4f);
}

TEST_F(CapsuleAlgorithmsTest, ACastTowardsEachFaceOfAnUnevenBoxStopsAtThatFace)
{
    struct Case
    {
        const char* name;
        Vector3 from; // from the box centre
        Vector3 to;
        float fraction;
        Vector3 normal;
        Vector3 point; // where it touches, from the box centre; 0 where it touches along a line
    };
    // The centre stops 0.5 above or below the box, 0.25 beside it. As for
    // the contacts, each start leaves out a face with its normal's axes mixed.
    const Case cases[] = {
        {"down onto the top", Vector3(-0.2f, 3.0f, -0.3f), Vector3(-0.2f, -1.0f, -0.3f), (3.0f - 1.2f) / 4.0f,
         Vector3(0, 1, 0), Vector3(-0.2f, 0.7f, -0.3f)},
        {"up into the bottom", Vector3(0.3f, -4.0f, 0.4f), Vector3(0.3f, 1.0f, 0.4f), (4.0f - 1.2f) / 5.0f,
         Vector3(0, -1, 0), Vector3(0.3f, -0.7f, 0.4f)},
        {"in from +x", Vector3(4.0f, -0.2f, 0.3f), Vector3(0, -0.2f, 0.3f), (4.0f - 1.75f) / 4.0f, Vector3(1, 0, 0),
         Vector3(1.5f, 0, 0.3f)},
        {"in from -x", Vector3(-3.0f, 0.2f, 0.1f), Vector3(1.0f, 0.2f, 0.1f), (3.0f - 1.75f) / 4.0f,
         Vector3(-1, 0, 0), Vector3(-1.5f, 0, 0.1f)},
        {"in from +z", Vector3(0.1f, -0.1f, 5.0f), Vector3(0.1f, -0.1f, 0), (5.0f - 2.55f) / 5.0f, Vector3(0, 0, 1),
         Vector3(0.1f, 0, 2.3f)},
        {"in from -z", Vector3(0.1f, -0.2f, -5.0f), Vector3(0.1f, -0.2f, -1.0f), (5.0f - 2.55f) / 4.0f,
         Vector3(0, 0, -1), Vector3(0.1f, 0, -2.3f)},
        // Sliding along Z as it closes in: it touches where it is then, not where it set out.
        {"slanting in from +x", Vector3(3.5f, -0.1f, 1.0f), Vector3(0.5f, -0.1f, -0.5f), 1.75f / 3.0f,
         Vector3(1, 0, 0), Vector3(1.5f, 0, 1.0f - 1.5f * 1.75f / 3.0f)},
    };
    AddBox(BOX_CENTRE, BOX_HALF);
    CollisionObject* capsule = AddCapsule(BOX_CENTRE, 0.25f, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        capsule->SetPosition(BOX_CENTRE + c.from);
        std::vector<ContactPoint> hits;
        Physics::Instance().ConvexCast(capsule, BOX_CENTRE + c.from, BOX_CENTRE + c.to, hits);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_NEAR(hits[0].fraction, c.fraction, 0.002f);
        EXPECT_NEAR(hits[0].normalOnB.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hits[0].normalOnB.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(hits[0].normalOnB.z, c.normal.z, 1e-3f);
        const Vector3 point = BOX_CENTRE + c.point;
        if (c.point.x != 0.0f)
        {
            EXPECT_NEAR(hits[0].positionOnB.x, point.x, 0.01f);
        }
        if (c.point.y != 0.0f)
        {
            EXPECT_NEAR(hits[0].positionOnB.y, point.y, 0.01f);
        }
        if (c.point.z != 0.0f)
        {
            EXPECT_NEAR(hits[0].positionOnB.z, point.z, 0.01f);
        }
    }
}
