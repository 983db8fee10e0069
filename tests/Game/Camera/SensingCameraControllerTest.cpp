// The sensing camera: the sticks through the dead zone, the paths' factor and
// the player's yaw, the search for the level view, pulling in at walls, the
// head's look and the settings' path nodes.
#include "Game/Camera/SensingCameraController.h"
#include "Game/GameSettings.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Input/InputController.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <string>

namespace {

// Gives each test a physics world, a player, a scripted stick and a sensing controller. Many tests
// pass a null camera to Update, which still moves the factor and the yaw, so only those that look
// at walls, the head or the view matrix pass the camera member.
class SensingCameraTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        InputController& input = InputController::Instance();
        // The mapper goes to the front of the list, ahead of any already registered. The list
        // holds a pointer to a fixture member, so TearDown has to unregister it before the fixture
        // is destroyed.
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        player = Player::CreatePlayer();
        CameraManager::Instance().AddCamera(&camera, String("Sensing"));
        // At the origin facing +Z, the player's frame coincides with the world axes, so path nodes
        // can be compared directly with world positions until a test sets another target.
        sensing.SetTarget(Vector3::ZERO, Vector3::Z_AXIS);
    }
    // The camera and the mapper leave their singletons while they still exist, and the physics
    // world goes last, after the player. The rippable flag and the inverted axis are shared by all
    // tests, so a value left set would change the stick results of the next one.
    void TearDown() override
    {
        delete player;
        CameraManager& manager = CameraManager::Instance();
        manager.RemoveCamera(&camera);
        manager.Reset();
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&mapper);
        input.enabled = false;
        PlayerBaseState::grabbedRippable = false;
        GameSettings::Instance().invertY = false;
        WorldFixture::TearDown();
    }

    // The deflection stays in the mapper until the next call, so several Updates in a row see the
    // same stick.
    void Stick(float x, float y)
    {
        mapper.values[PlayerBaseState::ACTION_STICK_X] = x;
        mapper.values[PlayerBaseState::ACTION_STICK_Y] = y;
    }

    // Eye and look-at paths straight along Z at one height: at factor 0.5 the
    // eye is at (0, 1.8, eyeZ) and the look-at point at (0, 1.8, 1.2).
    void StraightPaths(float eyeZ)
    {
        for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
        {
            // The steps run from -0.2 to 0.2 over the five nodes. The middle node has step 0,
            // which is why factor 0.5 falls exactly on eyeZ and 1.2.
            const float step = 0.1f * (static_cast<float>(i) - 2.0f);
            sensing.positionSpline.SetNode(i, Vector3(0, 1.8f, eyeZ + step));
            sensing.targetSpline.SetNode(i, Vector3(0, 1.8f, 1.2f + step));
        }
        // Setting nodes alone is not enough: tests that change nodes by hand call this before they
        // use the paths, so that the curves follow the new nodes.
        sensing.OnSplineDataChanged();
    }

    // Measured from the point 1.8 above the origin, the height of the straight paths. It is
    // meaningful only while the target stands at the origin.
    float EyeDistance() const { return (sensing.currentPosition - Vector3(0, 1.8f, 0)).Length(); }

    // The player's figure and classifiers are not on the test's disc.
    ScopedReportCapture reports;
    PlayerTestMapper mapper;
    Player* player = nullptr;
    Camera camera;
    // Declared before the controller because the controller is constructed with its address. Its
    // second argument, 1.5, enters the turning speed in the horizontal stick test.
    PerspectiveController perspective{Math::PI / 4.0f, 1.5f, 0.1f, 100.0f};
    SensingCameraController sensing{&perspective};
};

TEST_F(SensingCameraTest, TheDeadZoneSilencesSmallDeflectionsAndRescalesTheRest)
{
    struct Case
    {
        float deadZone;
        bool smooth;
        float value;
        float expected;
    };
    // Smooth mode maps what lies beyond the dead zone onto the full range and keeps the sign: 0.75
    // with a zone of 0.5 gives (0.75 - 0.5) / (1 - 0.5) = 0.5. Without it, 0.75 passes unchanged
    // and 0.4 still gives 0. A deflection exactly on the edge counts as inside.
    const Case cases[] = {
        {0.5f, true, 0.5f, 0.0f},   {0.5f, true, 0.4f, 0.0f},   {0.5f, true, 0.75f, 0.5f},
        {0.5f, true, -0.75f, -0.5f}, {0.5f, true, 1.0f, 1.0f},   {0.5f, true, -1.0f, -1.0f},
        {0.5f, false, 0.75f, 0.75f}, {0.5f, false, 0.4f, 0.0f},
        // A dead zone of the whole range or more: nothing to rescale, the stick gives 0.
        {1.0f, true, 1.0f, 0.0f},    {1.5f, true, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        sensing.useSmoothDeadZone = c.smooth;
        EXPECT_FLOAT_EQ(sensing.HandleSmoothDeadZone(c.deadZone, c.value), c.expected)
            << c.deadZone << " " << c.smooth << " " << c.value;
    }
}

TEST_F(SensingCameraTest, TheVerticalStickMovesTheFactorBySpeedPerSecondBetweenZeroAndOneAndInvertedFlipsIt)
{
    // The factor starts at 0.5 and changes by speed times rescaled deflection times seconds, so
    // full stick for 0.1 s adds 0.5 * 1 * 0.1 = 0.05.
    sensing.ySpeedFactor = 0.5f;
    // Stick up (negative) raises the factor.
    Stick(0.0f, -1.0f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.55f);
    // With the default dead zone of 0.5, a deflection of 0.75 is rescaled to 0.5 and adds 0.5 *
    // 0.5 * 0.1 = 0.025.
    Stick(0.0f, -0.75f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.575f);
    Stick(0.0f, -0.5f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.575f);
    Stick(0.0f, -1.0f);
    // Two seconds would add 1.0 and reach 1.575, so this step shows the upper limit.
    sensing.Update(2.0f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 1.0f);

    // The stick is still fully up, so only the setting reverses the direction: 0.4 s takes off
    // 0.2, and the 5 s after that would take off 2.5 and stop at 0.
    GameSettings::Instance().invertY = true;
    sensing.Update(0.4f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.8f);
    sensing.Update(5.0f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.0f);
}

TEST_F(SensingCameraTest, TheHorizontalStickTurnsThePlayerWithinAFullTurn)
{
    // Just below a full turn of about 6.283, so adding 0.15 has to wrap round to about 0.067.
    player->ForceAngleY(6.2f);
    Stick(1.0f, 0.0f);
    sensing.Update(0.1f, nullptr);
    // Speed 1 times the aspect value 1.5.
    EXPECT_NEAR(player->GetCurrentAngleY(), 6.2f + 0.15f - Math::DOUBLE_PI, 1e-5f);

    player->ForceAngleY(0.05f);
    // Rescaled to -0.5, the stick turns by -0.5 * 1.5 * 0.2 = -0.15. That takes 0.05 to -0.1,
    // which must come back as about 6.183 instead of a negative angle.
    Stick(-0.75f, 0.0f);
    sensing.Update(0.2f, nullptr);
    EXPECT_NEAR(player->GetCurrentAngleY(), 0.05f - 0.15f + Math::DOUBLE_PI, 1e-5f);
    EXPECT_GE(player->GetCurrentAngleY(), 0.0f);
    EXPECT_LE(player->GetCurrentAngleY(), Math::DOUBLE_PI);
    // The direction vector has to follow the yaw, with x as its sine; an angle changed on its own
    // would leave the player facing the old way.
    EXPECT_NEAR(player->GetDirection().x, std::sin(player->GetCurrentAngleY()), 1e-5f);
}

TEST_F(SensingCameraTest, HoldingARippableTheSticksNeitherLookNorTurn)
{
    // Both axes are fully deflected for half a second, so without this flag the factor and the yaw
    // would both leave their starting values.
    PlayerBaseState::grabbedRippable = true;
    player->ForceAngleY(1.0f);
    Stick(1.0f, 1.0f);
    sensing.Update(0.5f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.5f);
    EXPECT_FLOAT_EQ(player->GetCurrentAngleY(), 1.0f);
}

TEST_F(SensingCameraTest, ActivationOnAPlayerCameraStartsFromTheLevelView)
{
    // Registering the camera for a player mode is what makes OnActivated search for the level
    // view; the unregistered camera further down gets the fixed half-way factor.
    player->SetCameraForMode(&camera, Player::CAMERA_SENSING);
    // Height component of the unit vector from eye to look-at point at the current factor: 0 is
    // level, positive looks up. The search is held to within 0.05 of level, not to exact zero.
    const auto viewY = [this] {
        Vector3 view = sensing.targetSpline.GetPosition(sensing.currentSplineFactor) -
                       sensing.positionSpline.GetPosition(sensing.currentSplineFactor);
        view.Normalize();
        return view.y;
    };

    // The default paths are level half way.
    sensing.currentSplineFactor = 0.9f;
    sensing.OnActivated(&camera);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.5f);

    // Look-at points half a unit higher: level further up the eye's path.
    for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
        sensing.targetSpline.SetNode(i, sensing.targetSpline.GetNodePosition(i) + Vector3(0, 0.5f, 0));
    sensing.OnSplineDataChanged();
    sensing.OnActivated(&camera);
    EXPECT_GT(sensing.currentSplineFactor, 0.6f);
    EXPECT_LE(std::fabs(viewY()), 0.05f);

    // Not one of the player's cameras: half way, no search.
    Camera other;
    // The search before this left the factor above 0.6, so 0.5 here can only come from this
    // activation.
    sensing.OnActivated(&other);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.5f);

    // Look-at points far below every eye: the search runs into the end of the path.
    for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
        sensing.targetSpline.SetNode(i, sensing.targetSpline.GetNodePosition(i) - Vector3(0, 10.0f, 0));
    sensing.OnSplineDataChanged();
    // The view now points down at every factor, so no level point exists, and the search must end
    // at 0 instead of running on.
    sensing.OnActivated(&camera);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.0f);
}

TEST_F(SensingCameraTest, AWallPullsTheEyeInAtOnceNeverNearerThanFourTenthsAndAFreeViewLetsItOut)
{
    StraightPaths(-3.0f);
    sensing.intersectionRayOffset = 0.0f;
    // A zero time step places the eye on its path without any movement over time, giving the free
    // distance of 3 as the baseline.
    sensing.Update(0.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 3.0f, 1e-3f);

    StaticTriangleMesh* wall = AddMesh(PhysicsTest::WallAcrossZ(-1.0f));
    // One frame of 1/30 s is enough to go from 3 to 1, so pulling in is not limited by the speed
    // that governs moving out.
    sensing.Update(1.0f / 30.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 1.0f, 1e-3f);
    EXPECT_NEAR(sensing.currentPosition.z, -1.0f, 1e-3f) << "still behind the player";
    Physics::Instance().RemoveStaticTriangleMesh(wall);

    // This wall is only 0.2 away, nearer than the smallest allowed distance, so the eye stops at
    // 0.4 and does not follow the wall any closer.
    StaticTriangleMesh* near = AddMesh(PhysicsTest::WallAcrossZ(-0.2f));
    sensing.Update(1.0f / 30.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 0.4f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(near);

    // Free again: out at one unit per second.
    sensing.Update(0.5f, &camera);
    // Moving out starts from the clamped 0.4 and gains 1 * 0.5 s, giving 0.9, still far short of
    // the free distance of 3.
    EXPECT_NEAR(EyeDistance(), 0.9f, 1e-3f);
    EXPECT_NEAR(sensing.currentPosition.z, -0.9f, 1e-3f);
}

TEST_F(SensingCameraTest, TheActiveCameraTurnsTheHeadUpOrDownByTheFactor)
{
    ASSERT_NE(player->animationController, nullptr);
    sensing.currentSplineFactor = 0.8f;
    sensing.Update(0.0f, &camera);
    // Not active: the head is left alone.
    EXPECT_FLOAT_EQ(player->animationController->targetLookUpDown, 0.0f);

    camera.SetViewController(&sensing);
    ASSERT_TRUE(CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 10, 360.0f));
    // Set again after the push because activation rewrites the factor. The expected look is 1 - 2
    // * 0.8 = -0.6, so factors above one half give a negative look.
    sensing.currentSplineFactor = 0.8f;
    sensing.Update(0.0f, &camera);
    EXPECT_NEAR(player->animationController->targetLookUpDown, -0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(player->animationController->lookUpDownInterpolationSpeed, 10.0f);
    // Smooth: the current look has not jumped.
    EXPECT_FLOAT_EQ(player->animationController->currentLookUpDown, 0.0f);
    // The camera is popped before its controller is detached. The detaching matters because the
    // controller member is destroyed before the camera, which would otherwise keep a pointer to
    // it.
    CameraManager::Instance().PopCamera(&camera, false, 0.0f, 360.0f);
    camera.SetViewController(nullptr);
}

TEST_F(SensingCameraTest, SettingsReadTheKeysAndAMissingNodeKeyPutsTheNodeAtTheOrigin)
{
    const std::string text = "[SensingCameraController] \"SensingCamera\"\n{\n"
                             "\"Y-Speed Factor\" 2\n\"DeadZone X\" 0.25\n\"Coll Reset Speed\" 3\n"
                             "[Positions] \"Unknown\"\n{\n\"Pos 0\" 1 2 3\n\"Pos 2\" 4 5 6\n}\n"
                             "[Targets] \"Unknown\"\n{\n}\n}\n";
    SerializationTest::StringFile file(text);
    {
        // The second argument selects the direction: false reads and true writes. The inner block
        // ends the serializer before the results are examined.
        AsciiSerializer reader(&file, false);
        sensing.Serialize(&reader, "SensingCamera");
    }
    EXPECT_FLOAT_EQ(sensing.ySpeedFactor, 2.0f);
    EXPECT_FLOAT_EQ(sensing.deadZoneX, 0.25f);
    // A missing scalar key leaves the value as it was, here the default 0.5, unlike a missing node
    // key, which overwrites the node with the origin.
    EXPECT_FLOAT_EQ(sensing.deadZoneY, 0.5f);
    EXPECT_FLOAT_EQ(sensing.resetSpeedAfterCollision, 3.0f);
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(0), Vector3(1, 2, 3));
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(1), Vector3::ZERO);
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(2), Vector3(4, 5, 6));
    // The empty targets block resets its nodes too; the last one stands for them here.
    EXPECT_EQ(sensing.targetSpline.GetNodePosition(4), Vector3::ZERO);
}

TEST_F(SensingCameraTest, EveryKeyReadsIntoItsOwnValueAndTheWrittenFileKeepsTheirOrder)
{
    // The seven scalars differ from each other, as do the node components, so a key read into the
    // wrong member or node would show up in the checks.
    const std::string text = "[SensingCameraController] \"FreeCamera\"\n{\n"
                             "\"X-Speed Factor\" 1.25\n\"Y-Speed Factor\" 0.75\n\"DeadZone X\" 0.3\n"
                             "\"DeadZone Y\" 0.35\n\"Player Y Intersection Offset\" 1.6\n\"Coll Ray Offsets\" 0.12\n"
                             "\"Coll Reset Speed\" 2.5\n"
                             "[Positions] \"Unknown\"\n{\n\"Pos 0\" 0.1 0.2 -0.3\n\"Pos 1\" 0.4 0.5 -0.6\n"
                             "\"Pos 2\" 0.7 0.8 -0.9\n\"Pos 3\" 1.1 1.2 -1.3\n\"Pos 4\" 1.4 1.5 -1.6\n}\n"
                             "[Targets] \"Unknown\"\n{\n\"Pos 0\" 2.1 2.2 2.3\n\"Pos 1\" 2.4 2.5 2.6\n"
                             "\"Pos 2\" 2.7 2.8 2.9\n\"Pos 3\" 3.1 3.2 3.3\n\"Pos 4\" 3.4 3.5 3.6\n}\n}\n";
    SerializationTest::StringFile file(text);
    {
        AsciiSerializer reader(&file, false);
        sensing.Serialize(&reader, "FreeCamera");
    }
    EXPECT_FLOAT_EQ(sensing.xSpeedFactor, 1.25f);
    EXPECT_FLOAT_EQ(sensing.ySpeedFactor, 0.75f);
    EXPECT_FLOAT_EQ(sensing.deadZoneX, 0.3f);
    EXPECT_FLOAT_EQ(sensing.deadZoneY, 0.35f);
    EXPECT_FLOAT_EQ(sensing.intersectionOffsetTarget, 1.6f);
    EXPECT_FLOAT_EQ(sensing.intersectionRayOffset, 0.12f);
    EXPECT_FLOAT_EQ(sensing.resetSpeedAfterCollision, 2.5f);
    const Vector3 eyes[] = {{0.1f, 0.2f, -0.3f}, {0.4f, 0.5f, -0.6f}, {0.7f, 0.8f, -0.9f}, {1.1f, 1.2f, -1.3f},
                            {1.4f, 1.5f, -1.6f}};
    const Vector3 targets[] = {{2.1f, 2.2f, 2.3f}, {2.4f, 2.5f, 2.6f}, {2.7f, 2.8f, 2.9f}, {3.1f, 3.2f, 3.3f},
                               {3.4f, 3.5f, 3.6f}};
    for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
    {
        EXPECT_EQ(sensing.positionSpline.GetNodePosition(i), eyes[i]) << i;
        EXPECT_EQ(sensing.targetSpline.GetNodePosition(i), targets[i]) << i;
    }
    // The paths were rebuilt on the read nodes: their ends are the first and the last.
    EXPECT_TRUE(sensing.positionSpline.GetPosition(0.0f).Equals(eyes[0], 1e-4f));
    EXPECT_TRUE(sensing.targetSpline.GetPosition(1.0f).Equals(targets[4], 1e-4f));

    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        sensing.Serialize(&writer, "FreeCamera");
    }
    // Each search starts one character past the previous match, which proves the order. It also
    // makes the second "Pos 0" and "Pos 4" match inside the targets block; searching from the
    // start would find those of the positions again.
    size_t from = 0;
    for (const char* key : {"[SensingCameraController]", "\"X-Speed Factor\"", "\"Y-Speed Factor\"", "\"DeadZone X\"",
                            "\"DeadZone Y\"", "\"Player Y Intersection Offset\"", "\"Coll Ray Offsets\"",
                            "\"Coll Reset Speed\"", "[Positions]", "\"Pos 0\"", "\"Pos 4\"", "[Targets]", "\"Pos 0\"",
                            "\"Pos 4\""})
    {
        const size_t at = written.text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << " in\n" << written.text;
        from = at + 1;
    }
    // A fresh controller holds none of the values read earlier, so what it ends up with must come
    // from the written text.
    SensingCameraController again(&perspective);
    // Writing and reading share one position in the string file, so it has to go back to the start
    // first.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        again.Serialize(&reader, "FreeCamera");
    }
    EXPECT_FLOAT_EQ(again.deadZoneY, 0.35f);
    EXPECT_FLOAT_EQ(again.intersectionRayOffset, 0.12f);
    EXPECT_EQ(again.positionSpline.GetNodePosition(3), eyes[3]);
    EXPECT_EQ(again.targetSpline.GetNodePosition(1), targets[1]);
}

TEST_F(SensingCameraTest, TheCameraLooksFromTheEyesPathToTheLookAtPathInThePlayersFrame)
{
    // Evenly spaced nodes a little to the right, the look-at points rising: a quarter along is
    // the second node of each.
    for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
    {
        const float step = 0.1f * static_cast<float>(i);
        sensing.positionSpline.SetNode(i, Vector3(0.3f, 1.8f, -3.2f + step));
        sensing.targetSpline.SetNode(i, Vector3(0.3f, 1.0f + 2.0f * step, 1.0f));
    }
    sensing.OnSplineDataChanged();
    sensing.SetTarget(Vector3(4, 0, -2), Vector3(-3, 0.5f, 4)); // flattened: (-0.6, 0, 0.8)
    // Five nodes make four equal segments, so 0.25 is node 1: eye (0.3, 1.8, -3.1) and look-at
    // (0.3, 1.2, 1) in the player's frame.
    sensing.currentSplineFactor = 0.25f;
    sensing.Update(0.0f, &camera);
    // The frame's right (Y x forward) is (0.8, 0, 0.6).
    const Vector3 eye(4.0f + 0.24f + 1.86f, 1.8f, -2.0f + 0.18f - 2.48f);
    // A node becomes a world point as target + right * x + up * y + forward * z. For x here that
    // is 4 + 0.3 * 0.8 + 1 * -0.6 = 3.64.
    const Vector3 lap(4.0f + 0.24f - 0.6f, 1.2f, -2.0f + 0.18f + 0.8f);
    EXPECT_TRUE(sensing.currentPosition.Equals(eye, 1e-3f))
        << sensing.currentPosition.x << " " << sensing.currentPosition.y << " " << sensing.currentPosition.z;
    Matrix4 expected;
    expected.BuildLookAt(eye, lap, Vector3::Y_AXIS);
    for (int entry = 0; entry < 16; ++entry)
        EXPECT_NEAR(camera.viewMatrix.entry[entry], expected.entry[entry], 1e-3f) << entry;
}

TEST_F(SensingCameraTest, TheEditorMovesPathNodesInWorldSpace)
{
    sensing.SetTarget(Vector3(10, 0, 0), Vector3::X_AXIS);
    // The eye's middle node (0.2, 1.8, -0.5) in a frame facing +X: right is -Z.
    EXPECT_TRUE(sensing.GetPosition().Equals(Vector3(9.5f, 1.8f, -0.2f), 1e-5f));
    // Sub-objects 0 to 4 are the eye nodes and 5 to 9 the look-at nodes, so 7 is look-at node 2.
    // The world offset (1, 3, 0) from the target lies one unit along forward, hence the stored (0,
    // 3, 1).
    sensing.SetSubPosition(Vector3(11, 3, 0), 7);
    EXPECT_TRUE(sensing.targetSpline.GetNodePosition(2).Equals(Vector3(0, 3, 1), 1e-5f));
    EXPECT_TRUE(sensing.GetSubPosition(7).Equals(Vector3(11, 3, 0), 1e-5f));
    EXPECT_EQ(sensing.GetNumPositionableSubObjects(), 10u);
}

} // namespace
