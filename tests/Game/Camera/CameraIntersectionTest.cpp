// The camera's collision questions on small collision files: what is
// ignored, the corner rays' order, the nearest hit, and the eye's room.
#include "Game/Camera/CameraIntersection.h"
#include "Game/Player/Player.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

#include <cmath>
#include <optional>

namespace {

// A wall across the Z axis at z, facing the start of the rays, over [minX, maxX] x [minY, maxY].
ColbinMesh Wall(float z, float minX, float maxX, float minY, float maxY, std::optional<uint8_t> attribute = {},
                std::optional<uint8_t> oneCorner = {})
{
    ColbinMesh mesh;
    const uint32_t a = mesh.AddVertex(minX, minY, z);
    const uint32_t b = mesh.AddVertex(maxX, minY, z);
    const uint32_t c = mesh.AddVertex(maxX, maxY, z);
    const uint32_t d = mesh.AddVertex(minX, maxY, z);
    mesh.AddTriangle(a, c, b);
    mesh.AddTriangle(a, d, c);
    if (attribute)
    {
        mesh.attributes.assign(4, *attribute);
        if (oneCorner)
            mesh.attributes[0] = *oneCorner;
    }
    return mesh;
}

class CameraIntersectionTest : public PhysicsTest::WorldFixture
{
protected:
    void TearDown() override
    {
        delete player.characterController;
        player.characterController = nullptr;
        Player::singletonPointer = nullptr;
        WorldFixture::TearDown();
    }

    bool Segment(const Vector3& from, const Vector3& to, bool both, bool single, float radius = 0.0f)
    {
        return intersection.Intersects(from, to, both, single, result, distance, radius, from, 0.0f, to);
    }

    CameraIntersection intersection;
    RaycastResult result;
    float distance = -7.0f;
    Player player;
};

TEST_F(CameraIntersectionTest, DetectionOffAnswersFalseAndLeavesResultsButTheEyeTestStillGivesTheMaximum)
{
    AddMesh(Wall(5, -5, 5, -5, 5));
    intersection.collisionDetectionEnabled = false;
    result.triangleIndex = 42;
    EXPECT_FALSE(Segment(Vector3::ZERO, Vector3(0, 0, 10), true, true));
    EXPECT_FALSE(Segment(Vector3::ZERO, Vector3(0, 0, 10), false, false, 0.2f));
    EXPECT_FALSE(intersection.IsObstacleAbove(0.0f, Vector3::ZERO, Vector3(0, 0, 10), 0.0f, 0.0f));
    EXPECT_EQ(result.triangleIndex, 42);
    EXPECT_EQ(distance, -7.0f);

    // Eye behind the wall: still no hit, and the distance is how far the eye may stay.
    const Vector3 target(0, 0, 0);
    const Vector3 eye(0, 1.8f, 8);
    EXPECT_FALSE(intersection.Intersects(result, distance, target, 1.8f, eye, 0.2f, Vector3(0, 0, 1), 4.0f,
                                         Vector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(distance, intersection.GetMaxDistanceToTarget(target, 1.8f, Vector3(0, 0, 1), 4.0f,
                                                                  Vector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(distance, std::sqrt(25.0f + 1.8f * 1.8f));
    EXPECT_EQ(result.triangleIndex, 42);
}

TEST_F(CameraIntersectionTest, TheOwnCapsuleAndGroundWithAZeroCornerNeverStopTheCamera)
{
    Player::singletonPointer = &player;
    delete player.characterController; // the player's own, not yet initialised
    player.characterController = new CharacterController(&player, true);
    player.position = Vector3(0, -0.9f, 3);
    player.OnParametersChanged();
    const Vector3 from(0, 0, 0);
    const Vector3 to(0, 0, 10);
    // Only the capsule on the line.
    std::vector<RaycastResult> raw;
    ASSERT_TRUE(Physics::Instance().FindAllIntersections(from, to, raw, true, Physics::COLLISION_FILTER_UNSPECIFIED));
    EXPECT_FALSE(Segment(from, to, true, true));

    struct Row
    {
        std::optional<uint8_t> attribute;
        std::optional<uint8_t> oneCorner;
        bool hit;
    };
    for (const Row& row : {Row{{}, {}, true}, Row{7, {}, true}, Row{7, 0, false}, Row{0, {}, false}})
    {
        StaticTriangleMesh* wall = AddMesh(Wall(6, -5, 5, -5, 5, row.attribute, row.oneCorner));
        EXPECT_EQ(Segment(from, to, false, true), row.hit);
        if (row.hit)
        {
            EXPECT_EQ(result.mesh, wall);
            EXPECT_NEAR(distance, 6.0f, 1e-4f);
        }
        Physics::Instance().RemoveStaticTriangleMesh(wall);
    }
    // Without a capsule the player's body is no exception.
    delete player.characterController;
    player.characterController = nullptr;
}

TEST_F(CameraIntersectionTest, CornerRaysRunInTheirOrderAndTheEarlierWinsATie)
{
    // Along +Z right is -X and up is +Y, so the corners are (-r, r), (-r, -r), (r, -r), (r, r).
    const float r = 0.5f;
    StaticTriangleMesh* quadrants[4] = {
        AddMesh(Wall(5, -1.0f, -0.1f, 0.1f, 1.0f)),
        AddMesh(Wall(5, -1.0f, -0.1f, -1.0f, -0.1f)),
        AddMesh(Wall(5, 0.1f, 1.0f, -1.0f, -0.1f)),
        AddMesh(Wall(5, 0.1f, 1.0f, 0.1f, 1.0f)),
    };
    for (int first = 0; first < 4; ++first)
    {
        ASSERT_TRUE(Segment(Vector3::ZERO, Vector3(0, 0, 10), false, false, r)) << first;
        EXPECT_EQ(result.mesh, quadrants[first]) << first;
        EXPECT_FLOAT_EQ(distance, 5.0f);
        EXPECT_NEAR(result.collisionPoint.x, first < 2 ? -r : r, 1e-5f);
        EXPECT_NEAR(result.collisionPoint.y, first == 0 || first == 3 ? r : -r, 1e-5f);
        Physics::Instance().RemoveStaticTriangleMesh(quadrants[first]);
    }
    // A single ray along the axis passes between them.
    EXPECT_FALSE(Segment(Vector3::ZERO, Vector3(0, 0, 10), false, true));
}

TEST_F(CameraIntersectionTest, TheNearestByProjectedDistanceWins)
{
    AddMesh(Wall(6, -1, 1, -1, 1));
    StaticTriangleMesh* nearer = AddMesh(Wall(4, 0.1f, 1, 0.1f, 1));
    ASSERT_TRUE(Segment(Vector3::ZERO, Vector3(0, 0, 10), false, false, 0.5f));
    EXPECT_EQ(result.mesh, nearer);
    EXPECT_FLOAT_EQ(distance, 4.0f);
    // Measured from the reference point raised, along the line to the direction point.
    ASSERT_TRUE(intersection.Intersects(Vector3::ZERO, Vector3(0, 0, 10), false, true, result, distance, 0.0f,
                                        Vector3(0, -1, 1), 1.0f, Vector3(0, 0, 10)));
    EXPECT_FLOAT_EQ(distance, 5.0f);
}

TEST_F(CameraIntersectionTest, TheEyeTestPullsInBeforeTheWallAndShortensByWhatStandsBehindTheEye)
{
    const Vector3 target(0, 0, 0);
    const Vector3 position(0, 0, 0);
    const Vector3 back(0, 0, -1);
    // Eye 4 behind at head height; the maximum is 6 (the back distance).
    const Vector3 eye(0, 1.8f, -4);
    StaticTriangleMesh* between = AddMesh(Wall(-2, -5, 5, -5, 5));
    EXPECT_TRUE(intersection.Intersects(result, distance, target, 1.8f, eye, 0.2f, position, 6.0f, -back));
    EXPECT_EQ(result.mesh, between);
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    Physics::Instance().RemoveStaticTriangleMesh(between);

    EXPECT_FALSE(intersection.Intersects(result, distance, target, 1.8f, eye, 0.2f, position, 6.0f, -back));
    const float maximum = std::sqrt(36.0f + 1.8f * 1.8f);
    EXPECT_NEAR(distance, maximum, 1e-5f);
    AddMesh(Wall(-5.5f, -5, 5, -5, 5));
    EXPECT_FALSE(intersection.Intersects(result, distance, target, 1.8f, eye, 0.2f, position, 6.0f, -back));
    EXPECT_NEAR(distance, 5.5f, 1e-5f);
}

TEST_F(CameraIntersectionTest, AnObstacleAboveIsFoundFromEitherSide)
{
    // A ceiling plate between an eye below it and a head above it, facing down only.
    ColbinMesh plate;
    plate.AddFloor(-2, -2, 2, 2, 1.0f);
    AddMesh(plate);
    EXPECT_TRUE(intersection.IsObstacleAbove(0.3f, Vector3(0, 0, -1), Vector3(0, 0, 1), 0.0f, 2.0f));
    EXPECT_TRUE(intersection.IsObstacleAbove(0.0f, Vector3(0, 2, -1), Vector3(0, 0, 1), 0.0f, 0.0f));
    EXPECT_FALSE(intersection.IsObstacleAbove(0.0f, Vector3(0, 0, -1), Vector3(0, 0, 1), 0.0f, 0.5f));
}

} // namespace
