/*
 * Feeds stick values to PlayerControls and checks the resulting movement data: walking direction,
 * backing off, turns on the spot, and the reference direction taken from the camera. The fixture
 * hooks a player, a player camera and a level camera into process-wide singletons, and TearDown
 * unhooks them before these members are destroyed. A camera has to be current before the stick
 * means a direction, so the movement tests call Steer first. Controls carries state from one stick
 * call to the next, so the order of the calls within a test matters.
 */
#include "Game/Player/PlayerControls.h"
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Player/Player.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

// Answers the stick actions with the values the test sets.
class StickMapper : public InputMapper
{
public:
    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    float ReadInput(int action, int) override
    {
        const auto found = values.find(action);
        // An action the test has not set gives NOT_FOUND rather than 0, so a centred axis has to
        // be entered as 0 explicitly.
        return found != values.end() ? found->second : NOT_FOUND;
    }
    void Update(float) override {}

    std::map<int, float> values;
};

Vector3 Direction(float degrees)
{
    return Math::GetDirectionFromAngleY(Math::ToRadians(degrees));
}

class PlayerControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The singleton points at a fixture member, so TearDown must null it before the player is
        // destroyed.
        Player::singletonPointer = &player;
        PlayerBaseState::ForceAngleY(0.0f); // the facing is shared by every player: +z here
        chase.realDirection = Vector3::Z_AXIS;
        playerCamera.SetViewController(&chase);
        // Registering the camera for a player mode is what sets it apart from levelCamera: backing
        // off and turning on the spot are expected under this one and not under the other.
        player.SetCameraForMode(&playerCamera, Player::CAMERA_DEFAULT);
        levelCamera.position = Vector3(0.0f, 5.0f, -10.0f);
        levelCamera.direction = Vector3::Z_AXIS;
        CameraManager& cameras = CameraManager::Instance();
        cameras.AddCamera(&playerCamera, "PlayerCamera");
        cameras.AddCamera(&levelCamera, "LevelCamera");
        InputController& input = InputController::Instance();
        // Leaves the StickMapper as the one source of input for the test.
        input.inputMapper.clear();
        input.RegisterInputMapper(&mapper);
        input.enabled = true;
    }
    void TearDown() override
    {
        CameraManager::Instance().Reset();
        InputController& input = InputController::Instance();
        input.inputMapper.clear();
        input.enabled = false;
        Player::singletonPointer = nullptr;
    }

    void Steer(Camera& camera)
    {
        // The manager and the controls are told separately; false and 0 ask the controls for an
        // immediate switch with no transition.
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 10, 360.0f);
        controls.SwitchCamera(&camera, false, 0.0f);
    }

    // The stick at that angle (degrees, clockwise from straight ahead) and strength.
    void Stick(float degrees, float strength = 1.0f)
    {
        const float radians = Math::ToRadians(degrees);
        // Sine goes to x and cosine to y, so 0 degrees gives (0, strength), 90 gives (strength, 0)
        // and 180 gives (0, -strength).
        controls.UpdateMovements(std::sin(radians) * strength, std::cos(radians) * strength);
    }

    Player player;
    // Declared before the cameras, so it is destroyed after playerCamera, which was given its
    // address.
    ChaseCameraController chase{nullptr};
    Camera playerCamera;
    Camera levelCamera;
    StickMapper mapper;
    PlayerControls controls;
};

TEST_F(PlayerControlsTest, StraightBackUnderAPlayerCameraWalksBackwardsFacingForward)
{
    Steer(playerCamera);
    controls.UpdateMovements(0.0f, -1.0f);
    const PlayerControls::MovementData& data = controls.GetMovementData();
    EXPECT_TRUE(data.isWalkingBack);
    EXPECT_FALSE(data.isTurningMotion);
    EXPECT_FLOAT_EQ(data.directionalComponent, -1.0f);
    // The direction stays at +z although the stick points back; the -1 in directionalComponent
    // carries the reversal.
    EXPECT_TRUE(data.direction.Equals(Vector3::Z_AXIS, 1e-5f));

    // Sideways while backing off is limited to 0.4 of the stick; backing off needs the stick
    // within about 25.8 degrees of straight back (a directional component below -0.9).
    const float back155x = std::sin(Math::ToRadians(155.0f)), back155y = std::cos(Math::ToRadians(155.0f));
    const struct
    {
        float x, y;
        bool walkingBack;
        // While backing off this is the stick negated on both axes, with x limited; otherwise it
        // is the stick itself. So (-0.45, -1) gives (0.4, 0, 1), and 150 degrees, with a cosine of
        // -0.866, passes through unchanged.
        Vector3 direction; // before normalising
    } rows[] = {{-0.3f, -1.0f, true, Vector3(0.3f, 0.0f, 1.0f)},
                {-0.45f, -1.0f, true, Vector3(0.4f, 0.0f, 1.0f)},
                {0.45f, -1.0f, true, Vector3(-0.4f, 0.0f, 1.0f)},
                {back155x, back155y, true, Vector3(-0.4f, 0.0f, -back155y)},
                {-back155x, back155y, true, Vector3(0.4f, 0.0f, -back155y)},
                {0.5f, -0.866f, false, Vector3(0.5f, 0.0f, -0.866f)},
                {-0.5f, -0.866f, false, Vector3(-0.5f, 0.0f, -0.866f)}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        controls.UpdateMovements(row.x, row.y);
        // The reference taken before the loop is read again after each update, so it must refer to
        // the live data and not to a snapshot.
        EXPECT_EQ(data.isWalkingBack, row.walkingBack);
        Vector3 expected = row.direction;
        expected.Normalize();
        EXPECT_TRUE(data.direction.Equals(expected, 1e-5f));
    }
}

TEST_F(PlayerControlsTest, ALevelCameraNeverWalksBackNorTurnsOnTheSpot)
{
    Steer(levelCamera);
    // Under a player camera 180 would back off, and the others lie beyond the 75 degrees that
    // start a turn.
    for (float degrees : {180.0f, 150.0f, 90.0f, -100.0f})
    {
        SCOPED_TRACE(degrees);
        Stick(degrees);
        const PlayerControls::MovementData& data = controls.GetMovementData();
        EXPECT_FALSE(data.isWalkingBack);
        EXPECT_FALSE(data.isTurningMotion);
        // The camera looks along +z from behind the player: the stick maps as under a player camera.
        EXPECT_TRUE(data.direction.Equals(Direction(degrees), 1e-4f));
    }
}

TEST_F(PlayerControlsTest, ATurnOnTheSpotStartsBeyond75DegreesAndStopsWithin30)
{
    Steer(playerCamera);
    // The steps share one run of the controls, so their order is part of the test: 50 degrees is
    // no turn before 76 has started one, but still a turn afterwards. Negative angles repeat this
    // to the left.
    const struct
    {
        float degrees;
        bool turning;
    } steps[] = {{50, false}, {74, false},  {76, true},  {50, true},  {31, true},
                 {29, false}, {-60, false}, {-80, true}, {-35, true}, {-20, false}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.degrees);
        Stick(step.degrees);
        EXPECT_EQ(controls.GetMovementData().isTurningMotion, step.turning);
    }
}

TEST_F(PlayerControlsTest, TheTurnIsSignedLimitedAndScaledByTheStick)
{
    Steer(playerCamera);
    player.SetTargetAngleY(Math::ToRadians(90.0f)); // facing +x
    Stick(120.0f, 0.5f);
    const PlayerControls::MovementData& data = controls.GetMovementData();
    // The stick at 120 less the facing at 90 leaves 30 degrees, or 0.5236 radians; the
    // half-pressed stick halves deltaAngle but not deltaAngleNormalized.
    EXPECT_NEAR(data.deltaAngleNormalized, 0.523599f, 1e-4f);
    EXPECT_NEAR(data.deltaAngle, 0.5f * 0.523599f, 1e-4f);
    Stick(0.0f, 1.0f);
    // From a facing of 90 back to 0 is -1.571 radians, which is cut to -0.8 with its sign kept.
    EXPECT_FLOAT_EQ(data.deltaAngleNormalized, -0.8f);
    EXPECT_FLOAT_EQ(data.deltaAngle, -0.8f);
    EXPECT_FLOAT_EQ(data.movementX, 0.0f);
    EXPECT_FLOAT_EQ(data.movementY, 1.0f);
}

TEST_F(PlayerControlsTest, ACutWithTransitionTurnsTheSteeringOverTheDuration)
{
    Steer(playerCamera);
    Stick(0.0f);
    EXPECT_TRUE(controls.lastMovingDirection.Equals(Vector3::Z_AXIS, 1e-5f));

    // The new camera looks along +x.
    Camera side;
    ChaseCameraController sideChase(nullptr);
    side.SetViewController(&sideChase);
    player.SetCameraForMode(&side, Player::CAMERA_COMBAT);
    CameraManager::Instance().AddCamera(&side, "SideCamera");
    CameraManager::Instance().PushCameraAndSetActive(&side, false, 0.0f, 20, 360.0f);
    // Activation placed it behind the player; it looks along +x from here on.
    sideChase.realDirection = Vector3::X_AXIS;
    controls.SwitchCamera(&side, true, 1.0f);
    EXPECT_EQ(controls.referenceController, &sideChase);

    // Half of the one-second transition puts the reference midway between +z and +x. The stick is
    // applied afterwards because the movement data is worked out in UpdateMovements.
    controls.Update(0.5f);
    Stick(0.0f);
    EXPECT_TRUE(controls.GetMovementData().direction.Equals(Direction(45.0f), 1e-4f));
    controls.Update(0.5f);
    EXPECT_FALSE(controls.transitionState.isInTransition);
    Stick(0.0f);
    EXPECT_TRUE(controls.GetMovementData().direction.Equals(Vector3::X_AXIS, 1e-5f));
}

TEST_F(PlayerControlsTest, StandingBelowALevelCameraKeepsASteadyDirection)
{
    levelCamera.position = Vector3(0.0f, 5.0f, 0.0f);
    levelCamera.direction = Vector3(0.0f, -0.8f, 0.6f);
    Steer(levelCamera);
    // The player is 0.22 from the point below the camera. Measured from there, x flipping between
    // -0.1 and 0.1 at z 0.2 would swing the direction by 53 degrees, a dot product of 0.6. Moving
    // the pivot back behind the camera keeps it above 0.95.
    player.position = Vector3(0.1f, 0.0f, 0.2f);
    Vector3 first = controls.CalcReferenceDirection();
    for (int i = 0; i < 5; ++i)
    {
        player.position.x = 0.1f * static_cast<float>(i % 2 ? 1 : -1);
        const Vector3 reference = controls.CalcReferenceDirection();
        EXPECT_GT(reference.DotProduct(Vector3::Z_AXIS), 0.95f) << i;
        EXPECT_GT(reference.DotProduct(first), 0.95f) << i;
    }
    EXPECT_LT(controls.cameraPositionOffset.z, -0.5f);

    // One unit away or more the pivot stays where it is.
    controls.SwitchCamera(&levelCamera, false, 0.0f);
    player.position = Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 aside = controls.CalcReferenceDirection();
    EXPECT_FLOAT_EQ(controls.cameraPositionOffset.Length(), 0.0f);
    // Here the reference runs from the camera's ground point to the player, +x, and not along the
    // camera's own view towards +z.
    EXPECT_TRUE(aside.Equals(Vector3::X_AXIS, 1e-5f));
}

TEST_F(PlayerControlsTest, TheSteeringReBasesOnlyOnceTheStickHasTurnedEnough)
{
    mapper.values[PlayerControls::ACTION_STICK_X] = 0.0f;
    mapper.values[PlayerControls::ACTION_STICK_Y] = 0.5f;
    const Vector2 raw = PlayerControls::GetStickPosition(false);
    EXPECT_FLOAT_EQ(raw.y, 0.5f);
    controls.OnVisualCameraSwitched();
    // The remembered steering direction is normalised, so the half-pressed stick is stored with
    // length 1.
    EXPECT_FLOAT_EQ(controls.cameraSwitchSteeringDir.y, 1.0f);
    EXPECT_FALSE(controls.IsSteeringThresholdTriggered(0.1f, 1.0f));
    // (0.1, 1) is about 6 degrees off the remembered direction and (1, 1) is 45 degrees off. With
    // the parameter at 0.5 those 45 degrees, whose cosine is 0.707, no longer suffice.
    EXPECT_TRUE(controls.IsSteeringThresholdTriggered(1.0f, 1.0f));
    player.parameters.SetValue(PlayerParameters::PARAM_STEERING_DIR_SWITCH_THRESHOLD, 0.5f);
    EXPECT_FALSE(controls.IsSteeringThresholdTriggered(1.0f, 1.0f));
}

} // namespace
