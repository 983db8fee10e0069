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

class SensingCameraTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        InputController& input = InputController::Instance();
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        player = Player::CreatePlayer();
        CameraManager::Instance().AddCamera(&camera, String("Sensing"));
        sensing.SetTarget(Vector3::ZERO, Vector3::Z_AXIS);
    }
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
            const float step = 0.1f * (static_cast<float>(i) - 2.0f);
            sensing.positionSpline.SetNode(i, Vector3(0, 1.8f, eyeZ + step));
            sensing.targetSpline.SetNode(i, Vector3(0, 1.8f, 1.2f + step));
        }
        sensing.OnSplineDataChanged();
    }

    float EyeDistance() const { return (sensing.currentPosition - Vector3(0, 1.8f, 0)).Length(); }

    // The player's figure and classifiers are not on the test's disc.
    ScopedReportCapture reports;
    PlayerTestMapper mapper;
    Player* player = nullptr;
    Camera camera;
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
    sensing.ySpeedFactor = 0.5f;
    // Stick up (negative) raises the factor.
    Stick(0.0f, -1.0f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.55f);
    Stick(0.0f, -0.75f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.575f);
    Stick(0.0f, -0.5f);
    sensing.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.575f);
    Stick(0.0f, -1.0f);
    sensing.Update(2.0f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 1.0f);

    GameSettings::Instance().invertY = true;
    sensing.Update(0.4f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.8f);
    sensing.Update(5.0f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.0f);
}

TEST_F(SensingCameraTest, TheHorizontalStickTurnsThePlayerWithinAFullTurn)
{
    player->ForceAngleY(6.2f);
    Stick(1.0f, 0.0f);
    sensing.Update(0.1f, nullptr);
    // Speed 1 times the aspect value 1.5.
    EXPECT_NEAR(player->GetCurrentAngleY(), 6.2f + 0.15f - Math::DOUBLE_PI, 1e-5f);

    player->ForceAngleY(0.05f);
    Stick(-0.75f, 0.0f);
    sensing.Update(0.2f, nullptr);
    EXPECT_NEAR(player->GetCurrentAngleY(), 0.05f - 0.15f + Math::DOUBLE_PI, 1e-5f);
    EXPECT_GE(player->GetCurrentAngleY(), 0.0f);
    EXPECT_LE(player->GetCurrentAngleY(), Math::DOUBLE_PI);
    EXPECT_NEAR(player->GetDirection().x, std::sin(player->GetCurrentAngleY()), 1e-5f);
}

TEST_F(SensingCameraTest, HoldingARippableTheSticksNeitherLookNorTurn)
{
    PlayerBaseState::grabbedRippable = true;
    player->ForceAngleY(1.0f);
    Stick(1.0f, 1.0f);
    sensing.Update(0.5f, nullptr);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.5f);
    EXPECT_FLOAT_EQ(player->GetCurrentAngleY(), 1.0f);
}

TEST_F(SensingCameraTest, ActivationOnAPlayerCameraStartsFromTheLevelView)
{
    player->SetCameraForMode(&camera, Player::CAMERA_SENSING);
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
    sensing.OnActivated(&other);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.5f);

    // Look-at points far below every eye: the search runs into the end of the path.
    for (unsigned i = 0; i < SensingCameraController::NODE_COUNT; ++i)
        sensing.targetSpline.SetNode(i, sensing.targetSpline.GetNodePosition(i) - Vector3(0, 10.0f, 0));
    sensing.OnSplineDataChanged();
    sensing.OnActivated(&camera);
    EXPECT_FLOAT_EQ(sensing.currentSplineFactor, 0.0f);
}

TEST_F(SensingCameraTest, AWallPullsTheEyeInAtOnceNeverNearerThanFourTenthsAndAFreeViewLetsItOut)
{
    StraightPaths(-3.0f);
    sensing.intersectionRayOffset = 0.0f;
    sensing.Update(0.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 3.0f, 1e-3f);

    StaticTriangleMesh* wall = AddMesh(PhysicsTest::WallAcrossZ(-1.0f));
    sensing.Update(1.0f / 30.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 1.0f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(wall);

    StaticTriangleMesh* near = AddMesh(PhysicsTest::WallAcrossZ(-0.2f));
    sensing.Update(1.0f / 30.0f, &camera);
    EXPECT_NEAR(EyeDistance(), 0.4f, 1e-3f);
    Physics::Instance().RemoveStaticTriangleMesh(near);

    // Free again: out at one unit per second.
    sensing.Update(0.5f, &camera);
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
    sensing.currentSplineFactor = 0.8f;
    sensing.Update(0.0f, &camera);
    EXPECT_NEAR(player->animationController->targetLookUpDown, -0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(player->animationController->lookUpDownInterpolationSpeed, 10.0f);
    // Smooth: the current look has not jumped.
    EXPECT_FLOAT_EQ(player->animationController->currentLookUpDown, 0.0f);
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
        AsciiSerializer reader(&file, false);
        sensing.Serialize(&reader, "SensingCamera");
    }
    EXPECT_FLOAT_EQ(sensing.ySpeedFactor, 2.0f);
    EXPECT_FLOAT_EQ(sensing.deadZoneX, 0.25f);
    EXPECT_FLOAT_EQ(sensing.deadZoneY, 0.5f);
    EXPECT_FLOAT_EQ(sensing.resetSpeedAfterCollision, 3.0f);
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(0), Vector3(1, 2, 3));
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(1), Vector3::ZERO);
    EXPECT_EQ(sensing.positionSpline.GetNodePosition(2), Vector3(4, 5, 6));
    EXPECT_EQ(sensing.targetSpline.GetNodePosition(4), Vector3::ZERO);
}

TEST_F(SensingCameraTest, TheEditorMovesPathNodesInWorldSpace)
{
    sensing.SetTarget(Vector3(10, 0, 0), Vector3::X_AXIS);
    // The eye's middle node (0.2, 1.8, -0.5) in a frame facing +X: right is -Z.
    EXPECT_TRUE(sensing.GetPosition().Equals(Vector3(9.5f, 1.8f, -0.2f), 1e-5f));
    sensing.SetSubPosition(Vector3(11, 3, 0), 7);
    EXPECT_TRUE(sensing.targetSpline.GetNodePosition(2).Equals(Vector3(0, 3, 1), 1e-5f));
    EXPECT_TRUE(sensing.GetSubPosition(7).Equals(Vector3(11, 3, 0), 1e-5f));
    EXPECT_EQ(sensing.GetNumPositionableSubObjects(), 10u);
}

} // namespace
