// The dead-zone follow camera: resting inside the look-at box, moving until
// settled once the character leaves it, turning by a fraction of the rest,
// and pulling in at walls.
#include "Game/Camera/ThirdPersonCameraController.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <cmath>
#include <string>

namespace {

// One frame at thirty per second, so a speed of 4 covers 4/30, about 13 percent, of the remaining
// way per step.
constexpr float CAMERA_FRAME = 1.0f / 30.0f;

// Each test drives one controller by hand and reads its members directly. The walls it needs are
// added as meshes to the physics world of the base fixture.
class ThirdPersonCameraTest : public PhysicsTest::WorldFixture
{
protected:
    // Only hands over where the character stands and faces; the camera reacts in the next Update.
    // Zero degrees faces +Z and 90 degrees faces +X.
    void Place(const Vector3& position, float degrees = 0.0f)
    {
        camera.SetTarget(position, Math::GetDirectionFromAngleY(Math::ToRadians(degrees)));
    }

    // Built without a perspective controller, which following, turning and colliding do not need.
    ThirdPersonCameraController camera{nullptr};
    const Vector3 raisedOffset{0.0f, 0.1f, 0.0f};
};

TEST_F(ThirdPersonCameraTest, MovesInsideTheBoxLeaveTheCameraAndLeavingItMovesUntilSettled)
{
    Place(Vector3::ZERO);
    // The first update has no earlier values to ease from, so it puts the camera straight at its
    // place: 2 above and 5 behind the box middle (0, 1.25, 1), which gives (0, 3.25, -4).
    camera.Update(CAMERA_FRAME, nullptr);
    ASSERT_TRUE(camera.currentValuesSet);
    EXPECT_TRUE(camera.currentPosition.Equals(Vector3(0, 3.25f, -4.0f), 1e-4f));
    const Vector3 resting = camera.currentPosition;

    // The box is 2 wide, 1.5 high and 1 deep around (0, 1.25, 1).
    for (const Vector3& inside : {Vector3(0.9f, 0, 0), Vector3(-0.9f, 0.7f, 0.45f), Vector3(0, -0.7f, -0.45f)})
    {
        // The half sizes are 1, 0.75 and 0.5, so steps of 0.9, 0.7 and 0.45 stay just inside on
        // their axes.
        Place(inside);
        camera.Update(CAMERA_FRAME, nullptr);
        EXPECT_FALSE(camera.isMoving);
        // Compared exactly, since inside the box not even a small drift is allowed.
        EXPECT_EQ(camera.currentPosition, resting);
    }

    // 1.2 exceeds the half width of 1, which starts a move.
    Place(Vector3(1.2f, 0, 0));
    camera.Update(CAMERA_FRAME, nullptr);
    EXPECT_TRUE(camera.isMoving);
    // Back inside: the move goes on until settled.
    Place(Vector3(0.5f, 0, 0));
    // 0.5 alone would not have started a move, so isMoving can only still be set because the
    // earlier move has not settled.
    camera.Update(CAMERA_FRAME, nullptr);
    EXPECT_TRUE(camera.isMoving);
    int frames = 0;
    // The limit of 300 frames, ten seconds, ends the test with a failure instead of hanging when
    // the camera never settles.
    while (camera.isMoving && frames < 300)
    {
        camera.Update(CAMERA_FRAME, nullptr);
        ++frames;
    }
    EXPECT_FALSE(camera.isMoving);
    // The squared distance must be under 0.01, so the camera settles within 0.1 of the new target,
    // not of the one that started the move.
    EXPECT_LT((camera.currentTargetPosition - Vector3(0.5f, 0, 0)).SquaredLength(), 0.01f);
    // Settling has to take several frames; a jump to the target would pass the other checks.
    EXPECT_GT(frames, 3);
}

TEST_F(ThirdPersonCameraTest, TheYawFollowsByFourTimesTheFrameTimeOfTheRest)
{
    Place(Vector3::ZERO);
    camera.Update(CAMERA_FRAME, nullptr);
    // The character turns on the spot, so the yaw has a rest of 90 degrees to make up.
    Place(Vector3::ZERO, 90.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float before = Math::GetAngleDifference(camera.currentAngleY, camera.targetAngleY);
        camera.Update(CAMERA_FRAME, nullptr);
        const float after = Math::GetAngleDifference(camera.currentAngleY, camera.targetAngleY);
        // Each frame leaves 1 - 4/30 of the rest: 90 degrees become 78, then 67.6, then about
        // 58.6. A constant turning speed would fail from the second round on.
        EXPECT_NEAR(after, before * (1.0f - 4.0f * CAMERA_FRAME), 1e-4f) << i;
    }
    // Runs until the turn has settled, ten seconds at most. The view drops 2 over 5 from the eye
    // to the box middle, so its normalized forward part is 5/sqrt(29), about 0.93, and not 1.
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
    // Called directly instead of through Update, so that just the distance step runs and the
    // target stays put. One short frame is enough to pull in by more than 1, so pulling in is not
    // eased.
    camera.UpdateCurrentPosition(CAMERA_FRAME);
    const float pulled = camera.GetCurrentDistanceToTarget();
    EXPECT_LT(pulled, free - 1.0f);
    EXPECT_GT(camera.currentOffsetToTarget, 1.0f);
    // Each wall is removed before the next step, or it would go on blocking the view there.
    Physics::Instance().RemoveStaticTriangleMesh(wall);

    // Along the one middle ray the wall is a hundredth away.
    camera.intersectionRayOffset = 0.0f;
    // The wall is nearer than the smallest distance allowed, so the 0.1 limit decides and not the
    // hit.
    StaticTriangleMesh* near = AddMesh(PhysicsTest::WallAcrossZ(-0.01f));
    camera.UpdateCurrentPosition(CAMERA_FRAME);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.1f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(near);

    // With the view free again half a second lets out 0.5 at one per second: 0.1 + 0.5 = 0.6.
    camera.UpdateCurrentPosition(0.5f);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.6f, 1e-3f);

    // A wall a little behind the eye: the step out would end on it, blocked, and is undone.
    const float before = camera.currentOffsetToTarget;
    // Another half second would go from 0.6 to 1.1, past this wall 0.05 behind the eye. The offset
    // must come back exactly as it was, not stop part of the way.
    AddMesh(PhysicsTest::WallAcrossZ(camera.currentPosition.z - 0.05f));
    camera.UpdateCurrentPosition(0.5f);
    EXPECT_EQ(camera.currentOffsetToTarget, before);
    EXPECT_NEAR(camera.GetCurrentDistanceToTarget(), 0.6f, 1e-4f);
}

TEST_F(ThirdPersonCameraTest, ZeroTiltShiftsLeaveTheBoxInPlaceAndShiftsMoveIt)
{
    Box flat;
    // Taken before any tilt is set, as the reference for the tilted box.
    camera.CalcLookAtPointBox(Vector3::Z_AXIS, Vector3::ZERO, flat);
    camera.currentTilt = 0.3f;
    Box tilted;
    camera.CalcLookAtPointBox(Vector3::Z_AXIS, Vector3::ZERO, tilted);
    EXPECT_EQ(tilted.matrix.GetTranslation(), flat.matrix.GetTranslation());
    EXPECT_EQ(flat.matrix.GetTranslation(), Vector3(0, 1.25f, 1.0f));
    // The extent holds half sizes, so the box 2 wide, 1.5 high and 1 deep gives 1, 0.75 and 0.5.
    EXPECT_EQ(flat.extent, Vector3(1.0f, 0.75f, 0.5f));

    camera.tiltDownShift = Vector3(0, -1, 0);
    // The shift is weighted by tilt over pi: 0.3 / pi is about 0.095, which lowers the centre from
    // 1.25 to about 1.155. The x of 3 is the position's 2 plus 1 forward.
    camera.CalcLookAtPointBox(Vector3::X_AXIS, Vector3(2, 0, 0), tilted);
    EXPECT_TRUE(tilted.matrix.GetTranslation().Equals(Vector3(3.0f, 1.25f - 0.3f / Math::PI, 0.0f), 1e-5f));

    // A tilt the other way takes the up shift, by the size of the tilt; the extent stays.
    camera.tiltUpShift = Vector3(0.5f, 2.0f, -1.0f);
    camera.currentTilt = -0.4f;
    camera.CalcLookAtPointBox(Vector3::X_AXIS, Vector3(2, 0, 0), tilted);
    // About 0.127, so the centre lands near (2.873, 1.505, -0.064): the shift's -1 forward takes
    // from x and its 0.5 to the right goes to -Z.
    const float share = 0.4f / Math::PI;
    // Facing +X the frame's right is -Z and its forward +X.
    EXPECT_TRUE(tilted.matrix.GetTranslation().Equals(
        Vector3(3.0f - 1.0f * share, 1.25f + 2.0f * share, -0.5f * share), 1e-5f));
    EXPECT_TRUE(tilted.extent.Equals(Vector3(1.0f, 0.75f, 0.5f), 1e-6f));

    // Corners off the middle put the centre to the side, along the frame's right.
    camera.currentTilt = 0.0f;
    // The middle of the corners is (0.5, 0.75, 1.5) and half their distance is (1, 0.5, 1). Facing
    // +X from x = 2, forward 1.5 gives x = 3.5 and right 0.5 gives z = -0.5.
    camera.lookAtPointMin = Vector3(-0.5f, 0.25f, 0.5f);
    camera.lookAtPointMax = Vector3(1.5f, 1.25f, 2.5f);
    camera.CalcLookAtPointBox(Vector3::X_AXIS, Vector3(2, 0, 0), tilted);
    EXPECT_TRUE(tilted.matrix.GetTranslation().Equals(Vector3(3.5f, 0.75f, -0.5f), 1e-5f));
    EXPECT_TRUE(tilted.extent.Equals(Vector3(1.0f, 0.5f, 1.0f), 1e-6f));
}

TEST_F(ThirdPersonCameraTest, EachAxisFollowsAtItsOwnSpeedAndTheCameraLooksFromTheEye)
{
    Place(Vector3::ZERO);
    camera.Update(CAMERA_FRAME, nullptr);
    camera.positionAnimationSpeed = Vector3(3.0f, 6.0f, 9.0f);
    // Far outside the box on all three axes, so that each has a way to go.
    Place(Vector3(4.0f, 2.0f, -6.0f));
    Camera view;
    camera.Update(CAMERA_FRAME, &view);
    ASSERT_TRUE(camera.isMoving);
    // One frame from zero covers 4 * 3/30 = 0.4, 2 * 6/30 = 0.4 and -6 * 9/30 = -1.8. Three
    // different speeds show up any mixed axes.
    EXPECT_TRUE(camera.currentTargetPosition.Equals(
        Vector3(4.0f * 3.0f * CAMERA_FRAME, 2.0f * 6.0f * CAMERA_FRAME, -6.0f * 9.0f * CAMERA_FRAME), 1e-5f));
    Matrix4 expected;
    // Built from the values after the step, so a view matrix filled in before the move would be a
    // frame behind and fail.
    expected.BuildLookDir(camera.currentPosition, camera.currentDirection, Vector3::Y_AXIS);
    for (int entry = 0; entry < 16; ++entry)
        EXPECT_NEAR(view.viewMatrix.entry[entry], expected.entry[entry], 1e-5f) << entry;
    // The stick steers along the view without its sideways part.
    Vector3 steering = camera.currentDirection;
    // Copying y takes the height out of the comparison, which leaves x and z to agree with the
    // view direction.
    steering.y = camera.currentStearingDirection.y;
    EXPECT_TRUE(camera.currentStearingDirection.Equals(steering, 1e-5f));
}

TEST_F(ThirdPersonCameraTest, TheSettingsCarryEveryKeyInOrderAndThePerspectiveAfterTheAnimations)
{
    // None of these arguments equals the 0.9 and 0.05 of the text, so those values can only come
    // from reading.
    PerspectiveController perspective(1.0f, 1.5f, 0.2f, 900.0f);
    ThirdPersonCameraController read(&perspective);
    // Keys next to each other hold different values, so reading two of them in the wrong order
    // shows.
    const std::string text =
        "[ThirdPersonCameraController] \"CombatCamera\"\n{\n"
        "\"Camera Position\" 0.5 3 -6\n\"Min Distance to Target\" 0.35\n\"Reset Speed after Collision\" 1.75\n"
        "\"Min Distance for AutoTilt\" 2.5\n\"Walking Down Tilt Factor\" 0.45\n\"Walking Up Tilt Factor\" 0.85\n"
        "\"Tilt Up shift\" 0.1 0.2 0.3\n\"Tilt Down shift\" -0.4 -0.5 -0.6\n"
        "\"LookAtPoint Min Offset\" -1.5 0.25 0.75\n\"LookAtPoint Max Offset\" 1.25 2.5 1.75\n"
        "\"Intersection Ray Offset\" 0.3\n"
        "[Collision AutoTilt] \"Unknown\"\n{\n\"RayOrigin Eye Offset\" 0.65\n\"RayOrigin LAP Offset\" 0.15\n"
        "\"Enable AutoTilt\" false\n}\n"
        "[Camera Animations] \"Unknown\"\n{\n\"Position\" 4 6 7\n\"Rotation\" 3.5\n\"Tilt\" 2.25\n}\n"
        "[PerspectiveController] \"Unknown\"\n{\n\"FOV\" 0.9\n\"Near Clip\" 0.05\n}\n}\n";
    SerializationTest::StringFile file(text);
    {
        AsciiSerializer reader(&file, false);
        read.Serialize(&reader, "CombatCamera");
    }
    // The key "Camera Position" fills lookAtPointOffset.
    EXPECT_EQ(read.lookAtPointOffset, Vector3(0.5f, 3.0f, -6.0f));
    EXPECT_FLOAT_EQ(read.minDistToTarget, 0.35f);
    EXPECT_FLOAT_EQ(read.resetSpeedAfterCollision, 1.75f);
    EXPECT_FLOAT_EQ(read.minDistForTilt, 2.5f);
    EXPECT_FLOAT_EQ(read.slopeDownTiltWeight, 0.45f);
    EXPECT_FLOAT_EQ(read.slopeUpTiltWeight, 0.85f);
    EXPECT_EQ(read.tiltUpShift, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(read.tiltDownShift, Vector3(-0.4f, -0.5f, -0.6f));
    EXPECT_EQ(read.lookAtPointMin, Vector3(-1.5f, 0.25f, 0.75f));
    EXPECT_EQ(read.lookAtPointMax, Vector3(1.25f, 2.5f, 1.75f));
    EXPECT_FLOAT_EQ(read.intersectionRayOffset, 0.3f);
    EXPECT_FLOAT_EQ(read.intersectionOffsetEye, 0.65f);
    EXPECT_FLOAT_EQ(read.intersectionOffsetTarget, 0.15f);
    EXPECT_FALSE(read.tilt.autoTiltEnabled);
    EXPECT_EQ(read.positionAnimationSpeed, Vector3(4.0f, 6.0f, 7.0f));
    EXPECT_FLOAT_EQ(read.rotationAnimationSpeed, 3.5f);
    EXPECT_FLOAT_EQ(read.tiltAnimationSpeed, 2.25f);
    EXPECT_FLOAT_EQ(perspective.fov, 0.9f);
    EXPECT_FLOAT_EQ(perspective.setFov, 0.9f);
    EXPECT_FLOAT_EQ(perspective.nearClip, 0.05f);
    // Not a key of its own but derived from the offset, sqrt(45.25) or about 6.73, so reading has
    // to work it out anew.
    EXPECT_FLOAT_EQ(read.distToLAP, std::sqrt(0.25f + 9.0f + 36.0f)) << "the eye distance follows the read offset";

    // Written back, the keys come in the same order and the perspective inside the section.
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        read.Serialize(&writer, "CombatCamera");
    }
    size_t from = 0;
    for (const char* key :
         {"[ThirdPersonCameraController]", "\"Camera Position\"", "\"Min Distance to Target\"",
          "\"Reset Speed after Collision\"", "\"Min Distance for AutoTilt\"", "\"Walking Down Tilt Factor\"",
          "\"Walking Up Tilt Factor\"", "\"Tilt Up shift\"", "\"Tilt Down shift\"", "\"LookAtPoint Min Offset\"",
          "\"LookAtPoint Max Offset\"", "\"Intersection Ray Offset\"", "[Collision AutoTilt]",
          "\"RayOrigin Eye Offset\"", "\"RayOrigin LAP Offset\"", "\"Enable AutoTilt\"", "[Camera Animations]",
          "\"Position\"", "\"Rotation\"", "\"Tilt\"", "[PerspectiveController]", "\"FOV\"", "\"Near Clip\""})
    {
        // Searching on from the last hit makes the order count: a key written too early is not
        // found. The quotes belong to the key, so "Tilt" does not match "Tilt Up shift".
        const size_t at = written.text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << " after " << from << " in\n" << written.text;
        from = at + 1;
    }
    ThirdPersonCameraController again(nullptr);
    // Back to the start, so that the second controller reads the text just written.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        again.Serialize(&reader, "CombatCamera");
    }
    EXPECT_EQ(again.lookAtPointMax, read.lookAtPointMax);
    EXPECT_EQ(again.positionAnimationSpeed, read.positionAnimationSpeed);
    EXPECT_FLOAT_EQ(again.intersectionOffsetTarget, 0.15f);
}

} // namespace
