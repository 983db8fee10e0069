// The dead-zone follow camera: resting inside the look-at box, moving until
// settled once the character leaves it, turning by a fraction of the rest,
// and pulling in at walls.
#include "Game/Camera/ThirdPersonCameraController.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

#include <cmath>

namespace {

constexpr float CAMERA_FRAME = 1.0f / 30.0f;

class ThirdPersonCameraTest : public PhysicsTest::WorldFixture
{
protected:
    void Place(const Vector3& position, float degrees = 0.0f)
    {
        camera.SetTarget(position, Math::GetDirectionFromAngleY(Math::ToRadians(degrees)));
    }

    ThirdPersonCameraController camera{nullptr};
    const Vector3 raisedOffset{0.0f, 0.1f, 0.0f};
};

TEST_F(ThirdPersonCameraTest, MovesInsideTheBoxLeaveTheCameraAndLeavingItMovesUntilSettled)
{
    Place(Vector3::ZERO);
    camera.Update(CAMERA_FRAME, nullptr);
    ASSERT_TRUE(camera.currentValuesSet);
    EXPECT_TRUE(camera.currentPosition.Equals(Vector3(0, 3.25f, -4.0f), 1e-4f));
    const Vector3 resting = camera.currentPosition;

    // The box is 2 wide, 1.5 high and 1 deep around (0, 1.25, 1).
    for (const Vector3& inside : {Vector3(0.9f, 0, 0), Vector3(-0.9f, 0.7f, 0.45f), Vector3(0, -0.7f, -0.45f)})
    {
        Place(inside);
        camera.Update(CAMERA_FRAME, nullptr);
        EXPECT_FALSE(camera.isMoving);
        EXPECT_EQ(camera.currentPosition, resting);
    }

    Place(Vector3(1.2f, 0, 0));
    camera.Update(CAMERA_FRAME, nullptr);
    EXPECT_TRUE(camera.isMoving);
    // Back inside: the move goes on until settled.
    Place(Vector3(0.5f, 0, 0));
    camera.Update(CAMERA_FRAME, nullptr);
    EXPECT_TRUE(camera.isMoving);
    int frames = 0;
    while (camera.isMoving && frames < 300)
    {
        camera.Update(CAMERA_FRAME, nullptr);
        ++frames;
    }
    EXPECT_FALSE(camera.isMoving);
    EXPECT_LT((camera.currentTargetPosition - Vector3(0.5f, 0, 0)).SquaredLength(), 0.01f);
    EXPECT_GT(frames, 3);
}

TEST_F(ThirdPersonCameraTest, TheYawFollowsByFourTimesTheFrameTimeOfTheRest)
{
    Place(Vector3::ZERO);
    camera.Update(CAMERA_FRAME, nullptr);
    Place(Vector3::ZERO, 90.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float before = Math::GetAngleDifference(camera.currentAngleY, camera.targetAngleY);
        camera.Update(CAMERA_FRAME, nullptr);
        const float after = Math::GetAngleDifference(camera.currentAngleY, camera.targetAngleY);
        EXPECT_NEAR(after, before * (1.0f - 4.0f * CAMERA_FRAME), 1e-4f) << i;
    }
    for (int i = 0; i < 300 && camera.isMoving; ++i)
        camera.Update(CAMERA_FRAME, nullptr);
    // Looking along +X.
    EXPECT_NEAR(camera.currentDirection.x, std::sqrt(25.0f / 29.0f), 1e-2f);
    EXPECT_NEAR(camera.currentDirection.z, 0.0f, 1e-2f);
}

TEST_F(ThirdPersonCameraTest, ABlockedViewPullsInAtOnceNoNearerThanATenthAndAFreeOneLetsOutAtOnePerSecond)
{
    Place(Vector3::ZERO);
    camera.Update(CAMERA_FRAME, nullptr);
    const float free = camera.GetCurrentDistanceToTarget();

    StaticTriangleMesh* wall = AddMesh(PhysicsTest::WallAcrossZ(-2.0f));
    camera.UpdateCurrentPosition(CAMERA_FRAME);
    const float pulled = camera.GetCurrentDistanceToTarget();
    EXPECT_LT(pulled, free - 1.0f);
    EXPECT_GT(camera.currentOffsetToTarget, 1.0f);
    Physics::Instance().RemoveStaticTriangleMesh(wall);

    // Along the one middle ray the wall is a hundredth away.
    camera.intersectionRayOffset = 0.0f;
    StaticTriangleMesh* near = AddMesh(PhysicsTest::WallAcrossZ(-0.01f));
    camera.UpdateCurrentPosition(CAMERA_FRAME);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.1f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(near);

    camera.UpdateCurrentPosition(0.5f);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.6f, 1e-3f);

    // A wall a little behind the eye: the step out would end on it, blocked, and is undone.
    const float before = camera.currentOffsetToTarget;
    AddMesh(PhysicsTest::WallAcrossZ(camera.currentPosition.z - 0.05f));
    camera.UpdateCurrentPosition(0.5f);
    EXPECT_EQ(camera.currentOffsetToTarget, before);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.6f, 1e-4f);
}

TEST_F(ThirdPersonCameraTest, ZeroTiltShiftsLeaveTheBoxInPlaceAndShiftsMoveIt)
{
    Box flat;
    camera.CalcLookAtPointBox(Vector3::Z_AXIS, Vector3::ZERO, flat);
    camera.currentTilt = 0.3f;
    Box tilted;
    camera.CalcLookAtPointBox(Vector3::Z_AXIS, Vector3::ZERO, tilted);
    EXPECT_EQ(tilted.matrix.GetTranslation(), flat.matrix.GetTranslation());
    EXPECT_EQ(flat.matrix.GetTranslation(), Vector3(0, 1.25f, 1.0f));
    EXPECT_EQ(flat.extent, Vector3(1.0f, 0.75f, 0.5f));

    camera.tiltDownShift = Vector3(0, -1, 0);
    camera.CalcLookAtPointBox(Vector3::X_AXIS, Vector3(2, 0, 0), tilted);
    EXPECT_TRUE(tilted.matrix.GetTranslation().Equals(Vector3(3.0f, 1.25f - 0.3f / Math::PI, 0.0f), 1e-5f));
}

} // namespace
