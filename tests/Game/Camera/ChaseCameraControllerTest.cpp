// The chase camera: placing behind the player, swinging after turns, the
// eye's height, pulling in at walls and letting go, profiles, its settings
// and save data, and the negative place's roll.
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Player/Player.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace {

// Thirty updates make one second of game time. The frame counts below rest on that, for instance
// 15 updates for half of a one second blend.
constexpr float FRAME = 1.0f / 30.0f;

// Drops the height, so that yaw and distance checks on the ground plane do not depend on how high
// the eye stands.
Vector3 Flat(const Vector3& v)
{
    return Vector3(v.x, 0.0f, v.z);
}

// Each test gets its own player and camera controller, since the framework builds a new fixture
// object per test. The controller finds the player through the singleton pointer, and the tests
// read and set its fields directly to check single steps.
class ChaseCameraTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The pointer refers to a member of this fixture, so it has to be cleared in TearDown
        // before the fixture object goes away.
        Player::singletonPointer = &player;
    }
    void TearDown() override
    {
        Player::singletonPointer = nullptr;
        // This instance outlives a single test. Left active with an intensity, it would go on
        // rolling the view in the tests that follow.
        NegativePlace& negative = NegativePlace::Instance();
        negative.isActive = false;
        negative.intensity.SetFade(0.0f);
        WorldFixture::TearDown();
    }

    // Turns the player alone: 0 degrees faces +Z and 90 faces +X. The camera learns of it at the
    // next SetTarget or activation.
    void Face(float degrees)
    {
        player.direction = Math::GetDirectionFromAngleY(Math::ToRadians(degrees));
    }

    // One frame as the game runs it: the target, then the camera.
    void Frame(float dt = FRAME, Camera* camera = nullptr)
    {
        // The target goes in first, so that the update works with this frame's position and facing
        // and not with those of the frame before.
        chase.SetTarget(player.position, player.direction);
        chase.Update(dt, camera);
    }

    // The yaw of the eye's place behind the target.
    float EyeYaw() const { return Math::GetAngleY(Flat(chase.targetPosition - chase.currentPosition)); }

    Player player;
    ChaseCameraController chase{nullptr};
};

// One controller runs through all the rows, so every activation after the first also has to shed
// what the previous row left behind. The angles go past 180 degrees and up to just short of a full
// turn to cover the wrap of the yaw.
TEST_F(ChaseCameraTest, ActivationPlacesTheEyeBehindThePlayerInTheSameFrameWhicheverWayItFaces)
{
    // The first row stands at the origin with a fresh camera: the eye starts on the target.
    struct Row
    {
        Vector3 position;
        float facing;
    };
    for (const Row& row : {Row{Vector3::ZERO, 0.0f}, Row{Vector3(3, 1, -2), 90.0f}, Row{Vector3(-4, 0, 7), 180.0f},
                           Row{Vector3(1, 0, 1), 225.0f}, Row{Vector3(1, 0, 1), 359.0f}})
    {
        // Position and facing must be set before the activation. No SetTarget comes between, so
        // the controller takes both from the player itself.
        player.position = row.position;
        Face(row.facing);
        chase.OnActivated(nullptr);
        EXPECT_TRUE(chase.currentValuesSet);
        EXPECT_TRUE(chase.gotActivatedThisFrame);
        EXPECT_FALSE(chase.isResetting);
        // The eye belongs 2.5 behind along the facing. At 90 degrees the direction is +X, so the
        // offset is about (-2.5, 0, 0) wherever the player stands.
        const Vector3 behind = Flat(chase.realPosition - row.position);
        EXPECT_TRUE(behind.Equals(player.direction * -2.5f, 0.02f))
            << row.facing << ": " << behind.x << " " << behind.z;
        // Flattened and normalised again because the view may be pitched, and just its heading is
        // compared with the facing.
        Vector3 steering = Flat(chase.GetStearingDirection());
        steering.Normalize();
        EXPECT_TRUE(steering.Equals(player.direction, 0.02f)) << row.facing;
        // No swing follows in the next frame.
        Frame();
        EXPECT_FALSE(chase.isResetting) << row.facing;
        // The target is a mean of recent positions. It equals the row's position exactly only if
        // no position of an earlier row is still part of that mean.
        EXPECT_EQ(chase.targetPosition, row.position);
    }
}

// With a speed of zero the eye cannot cover the way to its place, so the settling loop has to stop
// at its bound. The camera then counts as placed, but its move stays marked as under way, and a
// warning tells of it.
TEST_F(ChaseCameraTest, AnActivationThatCannotSettleEndsAfterItsStepBound)
{
    chase.positionAnimationSpeed = Vector3::ZERO;
    player.position = Vector3(0, 0, 10);
    // Set up before the activation, because the warning is reported during that call.
    ScopedReportCapture reports;
    chase.OnActivated(nullptr);
    EXPECT_TRUE(chase.currentValuesSet);
    EXPECT_TRUE(chase.isMovingToAvgPoint);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "did not settle"));
}

// Follows one swing from its threshold to its end. A turn below the threshold and a turn in remote
// control must both leave the camera unswung before the real turn to 90 degrees.
TEST_F(ChaseCameraTest, ATurnOfMoreThanADegreeStartsASwingThatRampsAndEndsWithinAFifthOfADegree)
{
    chase.OnActivated(nullptr);
    Face(0.7f);
    Frame();
    EXPECT_FALSE(chase.isResetting);
    // From 0.7 to -0.7 the facing changes by 1.4 degrees in one frame, yet no swing may start.
    // Both facings lie within a degree of the activation's 0, so the change from frame to frame is
    // not what counts.
    Face(-0.7f);
    Frame();
    EXPECT_FALSE(chase.isResetting);

    // Not in remote control.
    player.stateMachine->currentState = PlayerStateMachine::STATE_REMOTECONTROL;
    // Thirty degrees is far above the threshold, so the player's state alone holds the swing back
    // here.
    Face(30.0f);
    Frame();
    EXPECT_FALSE(chase.isResetting);
    player.stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;

    // With the ramp at zero the first step shows the smallest share a step can have: a hundredth
    // of 90 degrees is 0.9 degrees.
    chase.resettingSpeedFactor = 0.0f;
    Face(90.0f);
    const float before = EyeYaw();
    Frame();
    EXPECT_TRUE(chase.isResetting);
    // The first step is a hundredth of the way, the ramp then grows by 1.5 a second.
    EXPECT_NEAR(Math::ToDegrees(Math::GetAngleDifference(before, EyeYaw())), 0.9f, 0.05f);
    // One frame of the ramp from zero: 1/30 x 1.5 = 0.05.
    EXPECT_FLOAT_EQ(chase.resettingSpeedFactor, FRAME * 1.5f);
    int frames = 1;
    // The bound of 300 frames, ten seconds, lets a swing that does not end fail the check below
    // instead of hanging the test.
    while (chase.isResetting && frames < 300)
    {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(chase.isResetting);
    EXPECT_GT(frames, 5);
    // The yaw aimed at is a quarter turn, as the player faces 90 degrees. The extra 1e-4 radians
    // leave room for rounding.
    EXPECT_LT(std::fabs(Math::GetAngleDifference(EyeYaw(), Math::HALF_PI)), 0.2f * Math::DEG_TO_RAD + 1e-4f);
    // The finished swing leaves the ramp at 0.1 and not at zero, so the next one starts from
    // there.
    EXPECT_FLOAT_EQ(chase.resettingSpeedFactor, 0.1f);
}

TEST_F(ChaseCameraTest, TheEyeHeightMovesOnlyWhenMoreThanTwoHundredthsAway)
{
    chase.OnActivated(nullptr);
    Frame();
    const float settled = chase.currentPosition.y;
    // The change of 0.015 stays below the threshold of 0.02. The height is then compared exactly,
    // as even a small creep would be wrong.
    chase.lapToEyeYOffsetFader.SetFade(1.015f);
    Frame();
    EXPECT_EQ(chase.currentPosition.y, settled);
    chase.lapToEyeYOffsetFader.SetFade(1.5f);
    Frame();
    // The gap is now 0.5 and closes by a share of one per second, so a single frame covers 0.5 /
    // 30, about 0.017.
    EXPECT_NEAR(chase.currentPosition.y, settled + 0.5f * FRAME, 1e-4f);
}

// Runs a near and a nearer wall against the same camera, then takes both away and measures the
// speed of the release frame by frame. The pull-in has to be complete after one update, while the
// release takes many.
TEST_F(ChaseCameraTest, AWallPullsTheEyeInAtOnceNeverNearerThanFourTenthsAndReleasesSlowFastSlow)
{
    // Facing +Z from the origin the eye stands at z = -2.5.
    chase.OnActivated(nullptr);
    Frame();
    // Distances are measured from 1.8 above the target, the point from which the least distance of
    // 0.4 counts.
    const Vector3 raised = chase.targetPosition + Vector3(0, 1.8f, 0);
    const float free = (chase.realPosition - raised).Length();
    // An offset of zero means the eye stands at its full distance, so what follows is the wall's
    // doing alone.
    ASSERT_EQ(chase.currentOffsetToTarget, 0.0f);

    // The wall stands half a unit in front of the eye, which is at z = -2.5. The eye therefore has
    // to come in by more than 0.3 in the next frame.
    StaticTriangleMesh* far = AddMesh(PhysicsTest::WallAcrossZ(-2.0f, -5.0f, 5.0f));
    Frame();
    const float pulled = (chase.realPosition - raised).Length();
    EXPECT_LT(pulled, free - 0.3f);
    EXPECT_GT(chase.currentOffsetToTarget, 0.3f);
    // Taken away before the second wall goes up, so that each measurement has a single wall behind
    // it.
    Physics::Instance().RemoveStaticTriangleMesh(far);

    // A wall right behind the character: no nearer than 0.4 from the raised target.
    StaticTriangleMesh* near = AddMesh(PhysicsTest::WallAcrossZ(-0.05f, -5.0f, 5.0f));
    Frame();
    EXPECT_NEAR((chase.realPosition - raised).Length(), 0.4f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(near);

    // Released from 0.4: 0.4 units a second at first, faster to 1.0 half way out, slower again at the end.
    std::vector<float> speeds;
    // Holds the offset of the previous frame. The offset shrinks during the release, so previous
    // minus current, over the frame time, gives a positive speed.
    float offset = chase.currentOffsetToTarget;
    // Ends when the eye is fully released, or after 200 frames if the offset does not reach zero.
    for (int i = 0; i < 200 && chase.currentOffsetToTarget > 0.0f; ++i)
    {
        Frame();
        speeds.push_back((offset - chase.currentOffsetToTarget) / FRAME);
        offset = chase.currentOffsetToTarget;
    }
    // Besides asking for a gradual release, this keeps the indexing from the end of the list below
    // within its bounds.
    ASSERT_GT(speeds.size(), 10u);
    EXPECT_EQ(chase.currentOffsetToTarget, 0.0f);
    EXPECT_NEAR(speeds.front(), 0.4f, 1e-3f);
    float fastest = 0.0f;
    // Leaves out the last step, which is cut short at zero. With 0.01 left to go it would measure
    // 0.01 x 30 = 0.3, below the slowest speed of 0.4, though nothing is wrong.
    for (size_t i = 0; i + 1 < speeds.size(); ++i)
    {
        EXPECT_GE(speeds[i], 0.4f - 1e-3f);
        EXPECT_LE(speeds[i], 1.0f + 1e-3f);
        fastest = std::max(fastest, speeds[i]);
    }
    EXPECT_GT(fastest, 0.9f);
    // The last but one entry is the last whole step. It must have slowed down clearly from the
    // fastest one.
    EXPECT_LT(speeds[speeds.size() - 2], fastest - 0.1f);
}

// Here the eye is pulled in once, from its free place, and the wall stands for a single frame. The
// release has to find its slow start from that one pull-in.
TEST_F(ChaseCameraTest, TheReleaseAfterAFirstPullInStartsAtTheSlowestSpeed)
{
    chase.OnActivated(nullptr);
    Frame();
    StaticTriangleMesh* wall = AddMesh(PhysicsTest::WallAcrossZ(-1.5f, -5.0f, 5.0f));
    Frame();
    const float pulled = chase.currentOffsetToTarget;
    ASSERT_GT(pulled, 0.5f);
    Physics::Instance().RemoveStaticTriangleMesh(wall);
    Frame();
    // At 0.4 units a second, one frame gives back about 0.013 of the offset.
    EXPECT_NEAR((pulled - chase.currentOffsetToTarget) / FRAME, 0.4f, 1e-3f);
    EXPECT_NEAR(chase.currentResetSpeed, 0.4f, 1e-3f);
}

// A profile's offset is spread over two members: x and y go to the look-at offset, z becomes the
// distance to the target. The checks below put the three together again.
TEST_F(ChaseCameraTest, ProfilesApplyAtOnceOrBlendAndPoppingTheLastReturnsToTheDefault)
{
    chase.defaultProfile.offset = Vector3(0, 1, 2.5f);
    // Brings the changed default into effect, so that the values in use start from it.
    chase.ResetProfile();
    ChaseCameraController::Profile near;
    near.offset = Vector3(0.5f, 1.2f, 4.0f);
    // With a blend time of zero the new values must stand right after the call, without an update.
    chase.PushProfile(near, 0.0f);
    EXPECT_EQ(chase.numProfiles, 1);
    EXPECT_EQ(chase.lapOffset.x, 0.5f);
    EXPECT_EQ(chase.lapOffset.y, 1.2f);
    EXPECT_EQ(chase.minDistToTarget, 4.0f);
    chase.PopProfile(0.0f);
    EXPECT_EQ(chase.numProfiles, 0);
    EXPECT_EQ(Vector3(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget), Vector3(0, 1, 2.5f));

    // Blended over a second: half way at half time, there at the end.
    chase.PushProfile(near, 1.0f);
    // Fifteen frames are half of the one second blend, so the distance is half way from 2.5 to
    // 4.0, at 3.25.
    for (int i = 0; i < 15; ++i)
        chase.Update(FRAME, nullptr);
    EXPECT_NEAR(chase.minDistToTarget, 3.25f, 0.1f);
    // Together with the first fifteen this makes one and a half seconds. The exact value
    // afterwards shows that a blend stops at its goal and does not run past it.
    for (int i = 0; i < 30; ++i)
        chase.Update(FRAME, nullptr);
    EXPECT_EQ(chase.minDistToTarget, 4.0f);

    // Eight at most; a ninth is refused, and a pop with none pushed gives the default.
    ScopedReportCapture reports;
    // The blended profile is still on the stack, so seven of these eight pushes fit and the last
    // one is refused with the single warning.
    for (int i = 1; i < 9; ++i)
        chase.PushProfile(near, 0.0f);
    EXPECT_EQ(chase.numProfiles, 8);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);
    // Empties the stack as well as restoring the default, which makes the pop after it one without
    // a pushed profile.
    chase.ResetProfile();
    chase.PopProfile(0.0f);
    EXPECT_EQ(chase.numProfiles, 0);
    EXPECT_EQ(chase.minDistToTarget, 2.5f);
}

// Two settings share one key name, so the order in the file alone tells them apart: the first goes
// to the downward slope, the second to the upward one.
TEST_F(ChaseCameraTest, TheTwoSlopeWeightKeysOfOneNameReadInOrderInTextAndBinary)
{
    const std::string text = "[ChaseCameraController] \"PlayerCamera\"\n{\n"
                             "[Positions] \"Unknown\"\n{\n\"LAP Offset\" 0.25 1.5 1\n\"Distance to Character\" 3\n}\n"
                             "[Intersection_Tilt] \"Unknown\"\n{\n\"Slope Down Tilt Weight\" 0.5\n"
                             "\"Slope Down Tilt Weight\" 0.7\n}\n}\n\n";
    StringFile file(text);
    ChaseCameraController read(nullptr);
    // Zeroed so that a default value cannot pass for one that was read.
    read.slopeDownTiltWeight = 0.0f;
    read.slopeUpTiltWeight = 0.0f;
    {
        AsciiSerializer reader(&file, false);
        read.Serialize(&reader, "PlayerCamera");
    }
    EXPECT_FLOAT_EQ(read.slopeDownTiltWeight, 0.5f);
    EXPECT_FLOAT_EQ(read.slopeUpTiltWeight, 0.7f);
    // The default profile applies after reading.
    EXPECT_FLOAT_EQ(read.lapOffset.x, 0.25f);
    EXPECT_FLOAT_EQ(read.lapOffset.y, 1.5f);
    EXPECT_FLOAT_EQ(read.minDistToTarget, 3.0f);

    BinarySerializer writer(nullptr, true);
    read.Serialize(&writer, "PlayerCamera");
    // A copy of the written bytes, so that the reader works on a buffer of its own.
    const std::vector<unsigned char> bytes(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());
    ChaseCameraController binary(nullptr);
    binary.slopeDownTiltWeight = 0.0f;
    binary.slopeUpTiltWeight = 0.0f;
    BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
    binary.Serialize(&reader, "PlayerCamera");
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_FLOAT_EQ(binary.slopeDownTiltWeight, 0.5f);
    EXPECT_FLOAT_EQ(binary.slopeUpTiltWeight, 0.7f);
    EXPECT_FLOAT_EQ(binary.minDistToTarget, 3.0f);
}

// Every number in the text occurs just once, so a key read into the wrong member shows up as a
// wrong value.
TEST_F(ChaseCameraTest, EverySettingsKeyReadsIntoItsOwnValueAndWritesBackInItsSection)
{
    const std::string text =
        "[ChaseCameraController] \"PlayerCamera\"\n{\n"
        "[Positions] \"Unknown\"\n{\n\"LAP Offset\" 0.3 1.4 0.6\n\"LAP To Eye Y Offset\" 1.15\n"
        "\"Distance to Character\" 3.2\n}\n"
        "[Speeds] \"Unknown\"\n{\n\"Positions Animation Speed\" 2 3 4\n\"Rotation Reset Speed\" 5.5\n"
        "\"Rotation Reset Acceleration\" 1.25\n\"Intersection Reset Speed\" 0.9\n"
        "\"Min Intersection Reset Speed\" 0.35\n\"Tilt Speed\" 2.75\n}\n"
        "[Intersection_Tilt] \"Unknown\"\n{\n\"Y-Offset character ray\" 1.65\n\"Y-Offset eye ray\" 0.45\n"
        "\"Ray distances\" 0.15\n\"Tilt min distance\" 2.2\n\"Slope Down Tilt Weight\" 0.55\n"
        "\"Slope Down Tilt Weight\" 0.65\n\"LAP shift down\" 0.1 -1.1 -2.1\n\"LAP shift up\" 0.2 3.1 -1.9\n}\n"
        "[AutoCenter] \"Unknown\"\n{\n\"Forward center sector angle\" 1.2\n\"Backward center sector angle\" 2.8\n"
        "\"Auto Recenter Time\" 1.5\n\"Stick Angle Diff for Recenter\" 0.7\n"
        "\"Stick Min Amplitude for Autocenter\" 0.12\n}\n}\n";
    StringFile file(text);
    ChaseCameraController read(nullptr);
    {
        AsciiSerializer reader(&file, false);
        read.Serialize(&reader, "PlayerCamera");
    }
    // The default profile is put together from two keys: x and y of the look-at offset, and the
    // distance as z. The third number of the look-at offset, 0.6, is not part of it and goes
    // straight to the offset in use.
    EXPECT_EQ(read.defaultProfile.offset, Vector3(0.3f, 1.4f, 3.2f));
    EXPECT_FLOAT_EQ(read.lapOffset.z, 0.6f);
    EXPECT_FLOAT_EQ(read.lapToEyeYOffset, 1.15f);
    EXPECT_EQ(read.positionAnimationSpeed, Vector3(2, 3, 4));
    EXPECT_FLOAT_EQ(read.resetSpeed, 5.5f);
    EXPECT_FLOAT_EQ(read.resettingAccel, 1.25f);
    EXPECT_FLOAT_EQ(read.resetSpeedAfterCollision, 0.9f);
    EXPECT_FLOAT_EQ(read.minResetSpeedAfterCollision, 0.35f);
    EXPECT_FLOAT_EQ(read.tiltAnimationSpeed, 2.75f);
    EXPECT_FLOAT_EQ(read.intersectionOffsetTarget, 1.65f);
    EXPECT_FLOAT_EQ(read.intersectionOffsetEye, 0.45f);
    EXPECT_FLOAT_EQ(read.intersectionRayOffset, 0.15f);
    EXPECT_FLOAT_EQ(read.minDistForTilt, 2.2f);
    EXPECT_FLOAT_EQ(read.slopeDownTiltWeight, 0.55f);
    EXPECT_FLOAT_EQ(read.slopeUpTiltWeight, 0.65f);
    EXPECT_EQ(read.tiltDownShift, Vector3(0.1f, -1.1f, -2.1f));
    EXPECT_EQ(read.tiltUpShift, Vector3(0.2f, 3.1f, -1.9f));
    EXPECT_FLOAT_EQ(read.sectorBorderAngle0, 1.2f);
    EXPECT_FLOAT_EQ(read.sectorBorderAngle1, 2.8f);
    EXPECT_FLOAT_EQ(read.autoCenterTime, 1.5f);
    EXPECT_FLOAT_EQ(read.resetCenterAngleDiff, 0.7f);
    EXPECT_FLOAT_EQ(read.minStickMoveForCenter, 0.12f);
    // Read, the eye height is there at once and the default profile applies.
    EXPECT_FLOAT_EQ(read.lapToEyeYOffsetFader.GetValue(), 1.15f);
    EXPECT_FLOAT_EQ(read.lapOffset.x, 0.3f);
    EXPECT_FLOAT_EQ(read.lapOffset.y, 1.4f);
    EXPECT_FLOAT_EQ(read.minDistToTarget, 3.2f);

    // Written, each key stands in its own section in that order.
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        read.Serialize(&writer, "PlayerCamera");
    }
    size_t from = 0;
    for (const char* key : {"[ChaseCameraController]", "[Positions]", "\"LAP Offset\"", "\"LAP To Eye Y Offset\"",
                            "\"Distance to Character\"", "[Speeds]", "\"Positions Animation Speed\"",
                            "\"Rotation Reset Speed\"", "\"Rotation Reset Acceleration\"",
                            "\"Intersection Reset Speed\"", "\"Min Intersection Reset Speed\"", "\"Tilt Speed\"",
                            "[Intersection_Tilt]", "\"Y-Offset character ray\"", "\"Y-Offset eye ray\"",
                            "\"Ray distances\"", "\"Tilt min distance\"", "\"Slope Down Tilt Weight\"",
                            "\"Slope Down Tilt Weight\"", "\"LAP shift down\"", "\"LAP shift up\"", "[AutoCenter]",
                            "\"Forward center sector angle\"", "\"Backward center sector angle\"",
                            "\"Auto Recenter Time\"", "\"Stick Angle Diff for Recenter\"",
                            "\"Stick Min Amplitude for Autocenter\""})
    {
        const size_t at = written.text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << " in\n" << written.text;
        // Searching on from one past the last match enforces the order. It also makes the repeated
        // slope key match two separate places and not the same one twice.
        from = at + 1;
    }
    ChaseCameraController again(nullptr);
    // The same file object was just written to, so it has to go back to its start before it is
    // read.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        again.Serialize(&reader, "PlayerCamera");
    }
    EXPECT_EQ(again.defaultProfile.offset, read.defaultProfile.offset);
    EXPECT_FLOAT_EQ(again.lapOffset.z, 0.6f);
    EXPECT_FLOAT_EQ(again.minStickMoveForCenter, 0.12f);
    EXPECT_EQ(again.tiltUpShift, read.tiltUpShift);
}

// Checks the blend's course first, in both directions, then the effect of a sideways offset on
// where the eye is placed.
TEST_F(ChaseCameraTest, ABlendMovesAllThreeProfileValuesByOneShareAndTheSideOffsetShiftsTheEye)
{
    chase.defaultProfile.offset = Vector3(0.0f, 1.0f, 2.0f);
    chase.ResetProfile();
    ChaseCameraController::Profile wide;
    wide.offset = Vector3(0.8f, 1.6f, 5.0f);
    chase.PushProfile(wide, 2.0f);
    // Half the time: half the way on each of the three values.
    for (int i = 0; i < 30; ++i)
        chase.Update(FRAME, nullptr);
    // The share is worked out from the distance and then expected of the other two values. At one
    // half that means an x of 0.4 and a y of 1.3.
    const float share = (chase.minDistToTarget - 2.0f) / 3.0f;
    EXPECT_NEAR(share, 0.5f, 0.05f);
    EXPECT_NEAR(chase.lapOffset.x, 0.8f * share, 1e-4f);
    EXPECT_NEAR(chase.lapOffset.y, 1.0f + 0.6f * share, 1e-4f);
    // A quarter of the time covers an eighth of the way back: it accelerates first.
    const float start = chase.minDistToTarget;
    // The first blend was only half done, so this one sets out from about 3.5 and not from 5. That
    // is why the way covered is measured against the start value.
    chase.PopProfile(2.0f);
    for (int i = 0; i < 15; ++i)
        chase.Update(FRAME, nullptr);
    // The eighth fits a curve that grows with the square of the time in its first half: 2 x 0.25 x
    // 0.25 = 0.125. At an even speed it would be 0.25.
    EXPECT_NEAR((start - chase.minDistToTarget) / (start - 2.0f), 0.125f, 0.03f);

    // Placed with a side offset the eye stands that far to the right of the player's line and
    // looks parallel to it.
    ChaseCameraController::Profile side;
    side.offset = Vector3(0.6f, 1.0f, 2.5f);
    chase.ResetProfile();
    chase.PushProfile(side, 0.0f);
    player.position = Vector3(1, 0, 2);
    Face(0.0f);
    chase.OnActivated(nullptr);
    // Facing +z the right (Y x z) is +x.
    EXPECT_NEAR(chase.realPosition.x, 1.6f, 0.02f);
    EXPECT_NEAR(chase.realPosition.z, 2.0f - 2.5f, 0.02f);
    EXPECT_NEAR(chase.realDirection.x, 0.0f, 0.02f);
}

// Each thing to be forgotten is first given a value other than its reset one, since the checks
// would otherwise hold without the exit doing anything. No update follows the exit, so all of it
// must take effect at once.
TEST_F(ChaseCameraTest, ALevelExitReturnsToTheDefaultProfileAndForgetsTheGroundAndTheEnemysPitch)
{
    chase.defaultProfile.offset = Vector3(0.0f, 1.2f, 2.75f);
    ChaseCameraController::Profile pushed;
    pushed.offset = Vector3(0.4f, 0.8f, 4.0f);
    chase.PushProfile(pushed, 0.0f);
    chase.OnActivated(nullptr);
    // Activation fills the ground history. Without this the zero count after the exit would prove
    // nothing.
    ASSERT_GT(chase.tilt.groundNormalBuffer.count, 0u);
    chase.enemyTilt = 0.3f;
    chase.OnLevelExit();
    EXPECT_EQ(chase.numProfiles, 0);
    EXPECT_EQ(Vector3(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget), Vector3(0.0f, 1.2f, 2.75f));
    EXPECT_EQ(chase.tilt.groundNormalBuffer.count, 0u);
    EXPECT_EQ(chase.enemyTilt, 0.0f);
}

// The same small error of 0.01 is tried twice, first with the camera settled and then with a move
// marked as under way. The mark alone decides whether it is corrected.
TEST_F(ChaseCameraTest, AMoveUnderWayGoesOnWithinTheToleranceASettledCameraDoesNot)
{
    {
        ScopedReportCapture reports;
        chase.OnActivated(nullptr);
        EXPECT_EQ(reports.Count(ReportLevel::Warning), 0) << "a camera that settles says nothing";
    }
    Frame();
    const auto flatDistance = [this] { return Flat(chase.currentPosition - chase.targetPosition).Length(); };
    ASSERT_NEAR(flatDistance(), 2.5f, 1e-3f);
    Vector3 away = Flat(chase.currentPosition - chase.targetPosition);
    away.Normalize();
    // Moves the eye straight back from the target, so its distance becomes 2.51 while its yaw
    // stays the same.
    chase.currentPosition += away * 0.01f;
    const float start = flatDistance();
    // A long step of half a second, so that any correction would be far larger than the tolerance
    // of the check.
    Frame(0.5f);
    EXPECT_NEAR(flatDistance(), start, 1e-5f) << "within 0.02 a settled camera stays";
    // Set by hand to stand for a move not yet finished. The next step should then bring the
    // distance from 2.51 to 2.5075.
    chase.isMovingToAvgPoint = true;
    Frame(0.5f);
    // A quarter of the way: speed 1 x 0.5 s x the least factor 0.5.
    EXPECT_NEAR(flatDistance(), start - 0.25f * (start - 2.5f), 1e-4f);
    EXPECT_FALSE(chase.isMovingToAvgPoint) << "its error was below a fifth";
}

// Checks that loading replaces the profiles in place, applies the top one at once and puts the
// camera behind the player as he stands at that moment.
TEST_F(ChaseCameraTest, SaveDataWithTwoProfilesComesBackPushedAndTheCameraPlaced)
{
    ChaseCameraController::Profile first;
    first.offset = Vector3(0.1f, 1.1f, 3.0f);
    ChaseCameraController::Profile second;
    second.offset = Vector3(-0.2f, 0.9f, 4.5f);
    chase.PushProfile(first, 0.0f);
    chase.PushProfile(second, 0.0f);
    chase.lapToEyeYOffsetFader.SetFade(1.25f);
    BinarySerializer writer(nullptr, true);
    chase.SerializeSaveData(&writer, "PlayerCamera");
    const std::vector<unsigned char> bytes(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());

    // The player moves after the save was written, so the eye's place has to come from him and not
    // from the saved data.
    player.position = Vector3(2, 0, 3);
    Face(90.0f);
    ChaseCameraController read(nullptr);
    // A profile already on the stack must make way for the saved ones; if it stayed, the count
    // would be three.
    read.PushProfile(second, 0.0f);
    BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
    read.SerializeSaveData(&reader, "PlayerCamera");
    EXPECT_FALSE(reader.HasFailed());
    ASSERT_EQ(read.numProfiles, 2);
    EXPECT_EQ(read.profileStack[0].offset, first.offset);
    EXPECT_EQ(read.profileStack[1].offset, second.offset);
    EXPECT_FLOAT_EQ(read.minDistToTarget, 4.5f);
    EXPECT_FLOAT_EQ(read.lapToEyeYOffsetFader.GetValue(), 1.25f);
    EXPECT_TRUE(read.currentValuesSet);
    EXPECT_EQ(read.tilt.groundNormalBuffer.count, 100u); // refilled by the placing updates
    const Vector3 behind = Flat(read.currentPosition - player.position);
    // Facing +X the right side is -Z, so the second profile's side offset of -0.2 moves the eye by
    // +0.2 in z, and its distance of 4.5 puts it at -4.5 in x.
    EXPECT_TRUE(behind.Equals(Vector3(-4.5f, 0, 0) + Vector3(0, 0, 0.2f), 0.05f)) << behind.x << " " << behind.z;
}

// The profiles' layout in a save: a group [Profile0] "Unknown", ... holding
// the profile's own [Profile] section. Saves of an earlier build held the
// profile's section alone, named after the group; they still load whole, and
// a save holding both is read in today's layout.
TEST_F(ChaseCameraTest, SavedProfilesLoadInTheGroupedAndTheEarlierLayout)
{
    // Wraps the profile's section in a numbered group. The inner name is a parameter because
    // loading must not depend on it.
    auto grouped = [](int i, const char* innerName, const char* offset)
    {
        return "[Profile" + std::to_string(i) + "] \"Unknown\"\n{\n[Profile] \"" + innerName +
               "\"\n{\n\"Offset\" " + offset + "\n}\n}\n";
    };
    // Without a group around it, the number in the section's own name is what tells the profiles
    // apart.
    auto alone = [](int i, const char* offset)
    {
        return "[Profile] \"Profile" + std::to_string(i) + "\"\n{\n\"Offset\" " + offset + "\n}\n";
    };
    const char* const FIRST = "0.15 1.35 2.75";
    const char* const SECOND = "-0.45 0.85 4.25";
    // Differs from both expected offsets in every number, so reading the wrong layout cannot go
    // unnoticed.
    const char* const STALE = "0.6 2.2 5.5";
    const struct
    {
        const char* what;
        std::string profiles;
    } cases[] = {
        {"grouped", grouped(0, "Unknown", FIRST) + grouped(1, "Unknown", SECOND)},
        {"grouped, the profile named after its group", grouped(0, "Profile0", FIRST) + grouped(1, "Profile1", SECOND)},
        {"earlier", alone(0, FIRST) + alone(1, SECOND)},
        {"both, the earlier first", alone(0, STALE) + alone(1, STALE) + grouped(0, "Unknown", FIRST) +
                                        grouped(1, "Unknown", SECOND)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fader's current and requested values differ, so that each can be checked for itself.
        // With a deltaFade of 0 the current value stays at 1.45 through the load.
        SerializationTest::StringFile save(
            "[ChaseCameraController] \"PlayerCamera\"\n{\n[Fader] \"LapToEyeYOffset\"\n{\n\"currentValue\" 1.45\n"
            "\"requestedValue\" 1.65\n\"deltaFade\" 0\n}\n\"NumProfiles\" 2\n" +
            c.profiles + "}\n");
        ChaseCameraController read(nullptr);
        ChaseCameraController::Profile pushed;
        pushed.offset = Vector3(0.5f, 3.5f, 7.0f);
        // Left over on the stack before the load, with numbers none of the cases uses. It must be
        // gone afterwards.
        read.PushProfile(pushed, 0.0f);
        AsciiSerializer reader(&save, false);
        read.SerializeSaveData(&reader, "PlayerCamera");
        ASSERT_EQ(read.numProfiles, 2);
        EXPECT_EQ(read.profileStack[0].offset, Vector3(0.15f, 1.35f, 2.75f));
        EXPECT_EQ(read.profileStack[1].offset, Vector3(-0.45f, 0.85f, 4.25f));
        EXPECT_FLOAT_EQ(read.minDistToTarget, 4.25f);
        EXPECT_FLOAT_EQ(read.lapToEyeYOffsetFader.GetValue(), 1.45f);
        EXPECT_FLOAT_EQ(read.lapToEyeYOffsetFader.GetRequestedValue(), 1.65f);
        if (std::string(c.what).rfind("both", 0) == 0)
            continue; // the earlier sections are left unread on purpose
        // Checks section starts alone. A section left unread would mean that part of the save was
        // skipped, even if the values above came out right.
        for (const AsciiSerializer::Line& line : reader.GetLines())
            EXPECT_TRUE(line.kind != AsciiSerializer::LINE_SECTION_START || line.read)
                << "section " << reader.GetName(line) << " left unread";
    }

    // Written: the grouped layout, read back whole.
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        ChaseCameraController saved(nullptr);
        ChaseCameraController::Profile first;
        first.offset = Vector3(0.15f, 1.35f, 2.75f);
        saved.PushProfile(first, 0.0f);
        saved.SerializeSaveData(&writer, "PlayerCamera");
    }
    // One search string covers the count, the group and the profile's section, and so their order
    // too. It stops before the numbers, which keeps the check free of how floats are written.
    EXPECT_NE(written.text.find("\"NumProfiles\" 1\n[Profile0] \"Unknown\"\n{\n[Profile] \"Unknown\"\n{\n\"Offset\" "),
              std::string::npos)
        << written.text;
}

// Compares three views of the same settled camera: without the negative place, with it active at
// no intensity, and with it active at full intensity.
TEST_F(ChaseCameraTest, TheNegativePlaceRollsTheViewByItsTiltAtFullBaseIntensity)
{
    chase.OnActivated(nullptr);
    Camera plain;
    Frame(FRAME, &plain);
    NegativePlace& negative = NegativePlace::Instance();
    negative.isActive = true;
    Camera rolled;
    // Passing a camera makes the update fill in its view matrix, which the checks below read.
    Frame(FRAME, &rolled);
    // Active with no base intensity (the enemies' additions do not count): no roll.
    EXPECT_EQ(rolled.viewMatrix.entry[5], plain.viewMatrix.entry[5]);
    negative.intensity.SetFade(1.0f);
    Frame(FRAME, &rolled);
    // The second column of the view matrix is the camera's up axis in world space, so the angle
    // between the two ups is the roll.
    const Vector3 upPlain(plain.viewMatrix[0][1], plain.viewMatrix[1][1], plain.viewMatrix[2][1]);
    const Vector3 upRolled(rolled.viewMatrix[0][1], rolled.viewMatrix[1][1], rolled.viewMatrix[2][1]);
    // Rounding can take the product of two unit vectors slightly past one, where acos gives NaN;
    // hence the clamp. The angle has no sign, so a roll to either side passes.
    EXPECT_NEAR(std::acos(Math::Clamp(upPlain.DotProduct(upRolled), -1.0f, 1.0f)), 3.0f * Math::DEG_TO_RAD, 1e-3f);
}

TEST_F(ChaseCameraTest, TheTargetIsTheMeanOfTheLastTenPositions)
{
    // Two positions more than the history holds, so 1 and 2 must drop out. The mean of 3 to 12 is
    // 75 / 10 = 7.5, while all twelve would give 6.5.
    for (int i = 1; i <= 12; ++i)
        chase.SetTarget(Vector3(static_cast<float>(i), 0, 0), Vector3::Z_AXIS);
    EXPECT_FLOAT_EQ(chase.targetPosition.x, 7.5f);
    ChaseCameraController fresh(nullptr);
    fresh.SetTarget(Vector3(4, 0, 0), Vector3::Z_AXIS);
    fresh.SetTarget(Vector3(2, 0, 0), Vector3::Z_AXIS);
    // With fewer than ten positions the mean runs over those given: (4 + 2) / 2 = 3. Empty slots
    // do not count, nor does the first position fill them.
    EXPECT_FLOAT_EQ(fresh.targetPosition.x, 3.0f);
    EXPECT_TRUE(fresh.targetSet);
}

} // namespace
