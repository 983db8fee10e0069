/*
 * Checks the cameras, their view and projection controllers and the camera effects directly,
 * without the camera manager. Camera::Update asks the attached controllers for the view and the
 * projection, the effects change the result on its way, and position and axes are then derived
 * from the view matrix. The interpolation controller is also stepped alone to follow its clock,
 * speed and factor. Window size and letterbox settings are shared, so the perspective tests
 * restore them. The last tests save attached effects by name and load them back.
 */
#include "Library/CommonSettings.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Graphics/Camera/ClimbCameraController.h"
#include "Library/Graphics/Camera/InterpolationController.h"
#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Graphics/Camera/LookDirController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using CameraTest::ExpectNear;
using CameraTest::FixedViewController;
using CameraTest::StandInPlayer;
using SerializationTest::StringFile;

namespace
{

// Moves the eye up by `lift` and scales the field of view; records what it saw.
class LiftEffect : public CameraEffect
{
public:
    // The name is optional because just the save tests need it, where a loaded camera finds its
    // effects by name.
    explicit LiftEffect(float lift_, const char* name = nullptr) : lift(lift_)
    {
        if (name != nullptr)
            SetName(name);
    }
    bool Apply(Camera*, Vector3& position, Vector3&, Vector3&) override
    {
        // Recorded before the lift is added, so an effect further down the list shows what the
        // earlier ones have done.
        seenY.push_back(position.y);
        position.y += lift;
        return true;
    }
    // Doubling makes a repeated application easy to see: twice would give four times the field of
    // view.
    bool Apply(Camera*, float& fov) override
    {
        fov *= 2.0f;
        return true;
    }
    float lift;
    std::vector<float> seenY;
};

// A view matrix maps the world into the camera, so its translation is the opposite of the eye's
// position: (-3, -4, -5) stands for an eye at (3, 4, 5).
TEST(BaseCamera, PositionAndAxesComeFromTheViewMatrix)
{
    BaseCamera camera;
    camera.SetViewMatrix(Matrix4::CreateTranslation(-3.0f, -4.0f, -5.0f));
    ExpectNear(camera.position, Vector3(3, 4, 5));
    ExpectNear(camera.right, Vector3(1, 0, 0));
    ExpectNear(camera.up, Vector3(0, 1, 0));
    ExpectNear(camera.direction, Vector3(0, 0, 1));

    // A turned view: the transformation is the camera placed in the world.
    Matrix4 view;
    view.BuildLookAt(Vector3(1, 2, 3), Vector3(6, 2, 3), Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    ExpectNear(camera.position, Vector3(1, 2, 3));
    ExpectNear(camera.direction, Vector3(1, 0, 0));
    // A point one unit ahead of the camera lands at (1, 2, 3) + (1, 0, 0), which shows that the
    // transformation is the inverse of the view.
    ExpectNear(camera.GetTransformation() * Vector3(0, 0, 1), Vector3(2, 2, 3));
}

TEST(BaseCamera, ApplyLoadsBothMatrices)
{
    BaseCamera camera;
    // The two matrices differ in kind, so loading them onto the wrong stacks would show.
    camera.viewMatrix = Matrix4::CreateTranslation(1, 2, 3);
    camera.projectionMatrix = Matrix4::CreateScale(2, 2, 2);
    camera.Apply();
    GraphicsManager& graphics = GraphicsManager::Instance();
    ExpectNear(graphics.GetMatrix(MATRIXSTACK_VIEW), camera.viewMatrix);
    ExpectNear(graphics.GetMatrix(MATRIXSTACK_PROJECTION), camera.projectionMatrix);
}

// Uses a 4:3 window, narrower than the letterbox aspect, so that letterboxing has an effect.
// Window and settings are shared and are restored after each test.
class PerspectiveTest : public ::testing::Test
{
protected:
    void SetUp() override { GraphicsManager::Instance().SetWindowSize(640, 480); }
    void TearDown() override
    {
        GraphicsManager::Instance().SetWindowSize(1024, 576);
        CommonSettings& settings = CommonSettings::Instance();
        settings.letterBox = true;
        settings.letterBoxAspect = 16.0f / 9.0f;
    }
};

// With letterboxing the field of view is scaled by letterbox aspect over window aspect: 1.78 /
// (640 / 480) = 1.335, so 0.8 becomes 1.068. Without it the scale is 1.
TEST_F(PerspectiveTest, LetterboxingWidensTheViewAndTheFarPlaneIsFixed)
{
    CommonSettings& settings = CommonSettings::Instance();
    settings.letterBoxAspect = 1.78f;
    const struct
    {
        bool letterBox;
        float scale;
    } cases[] = {{true, 1.335f}, {false, 1.0f}};
    for (const auto& c : cases)
    {
        settings.letterBox = c.letterBox;
        PerspectiveController perspective(0.8f, 1.0f, 0.5f, 300.0f);
        Camera camera;
        camera.SetProjectionController(&perspective);
        camera.Update(0.1f);
        // The controller was built with an aspect of 1. The update replaces it with that of the
        // window.
        EXPECT_FLOAT_EQ(perspective.aspect, 640.0f / 480.0f);
        Matrix4 expected;
        // The matrix is built with a far plane of 20000 although the controller was given 300.
        expected.BuildPerspective(0.8f * c.scale, 640.0f / 480.0f, 0.5f, 20000.0f, true);
        ExpectNear(camera.projectionMatrix, expected, 1e-3f);
        float nearDistance = 0.0f;
        float farDistance = 0.0f;
        camera.GetNearFarDistance(nearDistance, farDistance);
        EXPECT_EQ(farDistance, 300.0f); // reported, not used
        EXPECT_EQ(nearDistance, 0.5f);
    }
}

TEST_F(PerspectiveTest, TheFieldOfViewOfTheFrameIsTheOneAfterTheEffects)
{
    // Letterboxing would scale the angle as well. With it off, 0.5 doubled by the effect is
    // exactly 1.
    CommonSettings::Instance().letterBox = false;
    PerspectiveController perspective(0.5f, 1.0f, 0.1f, 100.0f);
    Camera camera;
    LiftEffect doubling(0.0f);
    camera.SetProjectionController(&perspective);
    camera.AddCameraEffect(&doubling);
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 1.0f);
    // The controller keeps its own value. If the effect wrote back into it, the angle would double
    // again with the next frame.
    EXPECT_FLOAT_EQ(perspective.fov, 0.5f);
}

// After activation the first three targets are taken over directly, and smoothing begins with the
// fourth.
TEST(LookAtController, SmoothingTakesThreeTargetsAtOnceThenFollowsAtItsSpeed)
{
    LookAtController controller;
    controller.SetSmoothMovement(true, 2.0f);
    controller.OnActivated(nullptr);
    const Vector3 first(1, 0, 0);
    const Vector3 second(5, 0, 0);
    const Vector3 third(-3, 0, 0);
    for (const Vector3& point : {first, second, third})
    {
        controller.SetTarget(point);
        EXPECT_EQ(controller.target, point);
    }
    // This target is 10 units away. At speed 2 a step of 0.1 s covers 0.2, so 49 steps leave 0.2
    // and the fiftieth arrives.
    const Vector3 fourth(-3, 0, 10);
    controller.SetTarget(fourth);
    EXPECT_EQ(controller.target, third);
    for (int i = 0; i < 49; ++i)
        controller.Update(0.1f, nullptr);
    EXPECT_NEAR((fourth - controller.target).Length(), 0.2f, 1e-3f);
    controller.Update(0.1f, nullptr);
    ExpectNear(controller.target, fourth, 1e-3f);
}

// The lift goes into the camera's eye for the frame, while the controller's position stays put, so
// a shake cannot add up over time.
TEST(LookAtController, EffectsShakeTheViewButNotTheController)
{
    LookAtController controller;
    controller.position = Vector3(0, 0, -10);
    controller.SetTarget(Vector3::ZERO);
    Camera camera;
    LiftEffect lift(1.0f);
    camera.SetViewController(&controller);
    camera.AddCameraEffect(&lift);
    camera.Update(0.0f);
    ExpectNear(camera.position, Vector3(0, 1, -10));
    ExpectNear(camera.direction, Vector3(0, 0, 1));
    EXPECT_EQ(controller.position, Vector3(0, 0, -10));
}

// The look point is the target plus its offset, (10, 2, 0). Adding the unturned camera offset (0,
// 0, 5) puts the eye at (10, 2, 5), looking back along -Z.
TEST(LookDirController, TheEyeStandsAtTheTurnedOffsetFromTheLookPoint)
{
    LookDirController controller;
    controller.SetTargetPosition(Vector3(10, 0, 0));
    controller.targetOffset = Vector3(0, 2, 0);
    controller.cameraOffset = Vector3(0, 0, 5);
    // As the camera element drives it: no turn.
    controller.targetAngleY = -Math::HALF_PI;
    controller.angleInterpolationSpeed = 1.0f;
    Camera camera;
    camera.SetViewController(&controller);
    camera.Update(0.0f);
    ExpectNear(camera.position, Vector3(10, 2, 5));
    ExpectNear(camera.direction, Vector3(0, 0, -1));
}

// The factor is (1 - cos(pi x t / T)) / 2, so 1 s of 2 gives one half. A null camera is accepted:
// clock and factor advance without a pose being written.
TEST(InterpolationController, ACosineBlendIsHalfWayAtHalfTime)
{
    InterpolationController blend;
    blend.SetInterpolationTime(2.0f);
    blend.Update(1.0f, nullptr);
    EXPECT_NEAR(blend.GetFactor(), 0.5f, 1e-6f);
    EXPECT_FALSE(blend.IsInterpolationFinished());
    blend.Update(1.0f, nullptr);
    EXPECT_FLOAT_EQ(blend.GetFactor(), 1.0f);
    EXPECT_TRUE(blend.IsInterpolationFinished());
}

TEST(InterpolationController, AnEasedBlendCoversTheWholeWayInItsTime)
{
    InterpolationController blend;
    blend.SetInterpolationTime(2.0f, 0.5f, 0.5f);
    // The speed rises and falls in straight lines, so each ramp covers half of what full speed
    // would in that time. The way of 1 is spread over 2 - 0.25 - 0.25 = 1.5 s.
    EXPECT_FLOAT_EQ(blend.fullSpeed, 1.0f / 1.5f);
    float previous = 0.0f;
    for (int i = 0; i < 201; ++i) // a little over the time: the sum of the steps rounds
    {
        blend.Update(0.01f, nullptr);
        EXPECT_GE(blend.GetFactor(), previous);
        previous = blend.GetFactor();
        // The 25th step ends at 0.25 s, halfway through the ease-in.
        if (i == 24)
        {
            EXPECT_LT(blend.currentSpeed, blend.fullSpeed) << "within the ease-in the speed still rises";
        }
    }
    EXPECT_NEAR(blend.GetFactor(), 1.0f, 0.02f);
    EXPECT_TRUE(blend.IsInterpolationFinished());
}

// Zero time must not lead to a division by zero: the first update, however short, gives factor 1
// and the end pose.
TEST(InterpolationController, AZeroTimeGivesTheEndPoseAtTheFirstUpdate)
{
    Matrix4 from;
    from.BuildLookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3::Y_AXIS);
    Matrix4 to;
    to.BuildLookAt(Vector3(4, 0, 0), Vector3(4, 0, -1), Vector3::Y_AXIS);
    BaseCamera source;
    source.SetViewMatrix(from);
    BaseCamera target;
    target.SetViewMatrix(to);

    InterpolationController blend;
    blend.Reset();
    // Start and end are placements in the world, not view matrices, hence GetTransformation and
    // not the matrices built above.
    blend.SetInterpolationStart(source.GetTransformation());
    blend.SetInterpolationEnd(target.GetTransformation());
    blend.SetInterpolationTime(0.0f);
    Camera camera;
    blend.Update(0.016f, &camera);
    EXPECT_FLOAT_EQ(blend.GetFactor(), 1.0f);
    ExpectNear(camera.position, Vector3(4, 0, 0));
    ExpectNear(camera.direction, Vector3(0, 0, -1));
    // An eased blend with no ease-out time stops at once instead of dividing by zero.
    blend.SetInterpolationTime(1.0f, 0.5f, 0.0f);
    // Runs for 1.5 s, well past the blend's 1 s, so that the ease-out of no length is really
    // entered.
    for (int i = 0; i < 150; ++i)
        blend.Update(0.01f, nullptr);
    EXPECT_TRUE(std::isfinite(blend.currentSpeed));
    EXPECT_EQ(blend.state, InterpolationController::STATE_EASEOUT);
}

// Off the half-way point, every axis of the eye and the turn between the two
// looks take the same share of the way.
TEST(InterpolationController, TheBlendedPoseTakesTheFactorsShareOnEveryAxis)
{
    Matrix4 from;
    from.BuildLookAt(Vector3(1, 2, 3), Vector3(1, 2, 4), Vector3::Y_AXIS);
    Matrix4 to;
    // The eye moves by +4, -4 and +4, so a mixed-up axis or sign would show.
    to.BuildLookAt(Vector3(5, -2, 7), Vector3(4, -2, 7), Vector3::Y_AXIS);
    BaseCamera source;
    source.SetViewMatrix(from);
    BaseCamera target;
    target.SetViewMatrix(to);

    InterpolationController blend;
    blend.Reset();
    blend.SetInterpolationStart(source.GetTransformation());
    blend.SetInterpolationEnd(target.GetTransformation());
    blend.SetInterpolationTime(2.0f);
    Camera camera;
    blend.Update(0.5f, &camera);
    const float f = (1.0f - std::cos(Math::PI * 0.25f)) * 0.5f; // a quarter of the time
    EXPECT_NEAR(blend.GetFactor(), f, 1e-6f);
    // The factor is about 0.146, which puts the eye near (1.586, 1.414, 3.586).
    ExpectNear(camera.position, Vector3(1 + 4 * f, 2 - 4 * f, 3 + 4 * f), 1e-4f);
    // From looking along +Z to along -X: the share of a quarter turn.
    const float angle = f * Math::PI * 0.5f;
    ExpectNear(camera.direction, Vector3(-std::sin(angle), 0, std::cos(angle)), 1e-4f);
}

TEST(InterpolationController, AnEasedBlendRisesHoldsAndFallsOverItsOwnTimes)
{
    // Ease-in and ease-out unlike each other; steps that add up exactly.
    InterpolationController blend;
    blend.SetInterpolationTime(2.0f, 0.5f, 0.25f);
    // Each ramp costs half its length: 2 - 0.25 - 0.125 = 1.625 s at full speed cover the way.
    const float full = 1.0f / (2.0f - 0.375f);
    EXPECT_FLOAT_EQ(blend.fullSpeed, full);
    // An eighth is exact in binary, so the clock hits the borders between the phases precisely.
    const float step = 0.125f;
    for (int i = 0; i < 4; ++i)
        blend.Update(step, nullptr);
    // Speeds of a quarter, a half, three quarters and all of full speed.
    EXPECT_NEAR(blend.GetFactor(), step * full * 2.5f, 1e-5f);
    // The fourth step ends exactly at 0.5 s and still counts as ease-in.
    EXPECT_EQ(blend.state, InterpolationController::STATE_EASEIN);
    EXPECT_NEAR(blend.currentSpeed, full, 1e-5f);
    for (int i = 0; i < 4; ++i)
        blend.Update(step, nullptr);
    EXPECT_EQ(blend.state, InterpolationController::STATE_FULL_SPEED);
    // The ramp gave 2.5 steps' worth of full speed and the four steps since then add 4.
    EXPECT_NEAR(blend.GetFactor(), step * full * 6.5f, 1e-5f);
    // Full speed while the clock is at most the time less the ease-out.
    for (int i = 0; i < 7; ++i)
        blend.Update(step, nullptr);
    // The clock now stands at 1.875 s, past the border at 1.75 s, but the last step began exactly
    // on it and so still ran at full speed.
    EXPECT_EQ(blend.state, InterpolationController::STATE_FULL_SPEED);
    blend.Update(step, nullptr);
    EXPECT_EQ(blend.state, InterpolationController::STATE_EASEOUT);
    EXPECT_NEAR(blend.currentSpeed, full * 0.5f, 1e-5f); // down by step / ease-out of it
    // Added up, the steps are worth 14 at full speed, 0.125 x 14 / 1.625 = 1.077. The factor is
    // held at 1.
    EXPECT_FLOAT_EQ(blend.GetFactor(), 1.0f);

    // Set up again over the blend that ran: it starts from rest. Steps that
    // overshoot the ease-in are held to full speed once it is over.
    blend.Reset();
    blend.SetInterpolationTime(2.0f, 0.5f, 0.25f);
    const float odd = 0.1875f;
    for (int i = 0; i < 3; ++i)
        blend.Update(odd, nullptr);
    // Each step raises the speed by 0.1875 / 0.5 = 0.375 of full speed. The third begins within
    // the ease-in, at 0.375 s, and so goes beyond full speed to 1.125.
    EXPECT_NEAR(blend.currentSpeed, full * 1.125f, 1e-5f);
    EXPECT_NEAR(blend.GetFactor(), odd * full * 2.25f, 1e-5f);
    blend.Update(odd, nullptr);
    EXPECT_EQ(blend.state, InterpolationController::STATE_FULL_SPEED);
    EXPECT_NEAR(blend.currentSpeed, full, 1e-5f);
    // The first three steps gave 0.375 + 0.75 + 1.125 = 2.25. The fourth adds exactly 1 because
    // the speed has been brought back.
    EXPECT_NEAR(blend.GetFactor(), odd * full * 3.25f, 1e-5f);
}

// The eye lies on the line from the start position to P, the climb position placed relative to the
// target and its look. Interpolation 0 would be the start and 1 would be P; -1 lands on the far
// side of the start.
TEST(ClimbCameraController, WithoutABlendTheEyeIsMirroredThroughTheStart)
{
    ClimbCameraController climb;
    climb.position = Vector3(0, 2, -3);
    climb.target = Vector3(0, 1, 0);
    climb.startPosition = Vector3(1, 1, 1);
    climb.startTarget = Vector3(1, 1, 2);
    // The look becomes (0, 0, 1), so the climb position (0, 2, -3) is added to the target
    // unturned: (10, 0, 5) + (0, 2, -3) = (10, 2, 2).
    climb.SetTarget(Vector3(10, 0, 5), Vector3(0, 0.5f, 2)); // look flattened and normalised
    Camera camera;
    camera.SetViewController(&climb);
    camera.Update(0.1f);
    // P = (10, 2, 2); interpolation -1: 2 x start - P.
    ExpectNear(camera.position, Vector3(-8, 0, 0));

    climb.SetSmoothInterpolation(10.0f, 5.0f, 1.0f);
    camera.Update(1.0f);
    EXPECT_FLOAT_EQ(climb.interpolation, 0.5f);
    EXPECT_EQ(climb.timer, -1.0f);
    // At 0.5 the eye is midway between the start (1, 1, 1) and P (10, 2, 2).
    ExpectNear(camera.position, Vector3(5.5f, 1.5f, 1.5f));
}

TEST(Camera, EffectsApplyInOrderAndAreNeverAddedTwice)
{
    Camera camera;
    LiftEffect a(1.0f);
    LiftEffect b(2.0f);
    Vector3 eye = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    Vector3 direction = Vector3::Z_AXIS;
    // Without effects the return value is false and the arguments stay as they were. It turns true
    // once an effect has changed something.
    EXPECT_FALSE(camera.ApplyCameraEffects(eye, up, direction));
    float fov = 1.0f;
    EXPECT_FALSE(camera.ApplyCameraEffects(fov));
    EXPECT_EQ(fov, 1.0f);

    ScopedReportCapture reports;
    camera.AddCameraEffect(&a);
    camera.AddCameraEffect(&b);
    // Adding an effect again is reported and leaves the list alone; a second entry would apply its
    // lift twice.
    camera.AddCameraEffect(&a);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Tried to add CameraEffect which was already added!"));
    ASSERT_EQ(camera.GetCameraEffects().size(), 2u);
    EXPECT_TRUE(camera.ApplyCameraEffects(eye, up, direction));
    EXPECT_EQ(eye.y, 3.0f);
    ASSERT_EQ(b.seenY.size(), 1u);
    EXPECT_EQ(b.seenY[0], 1.0f); // after a's change

    camera.RemoveCameraEffect(&a);
    // The second removal finds nothing, reports it and leaves the other effect attached.
    camera.RemoveCameraEffect(&a);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Tried to remove CameraEffect which wasn't added!"));
    ASSERT_EQ(camera.GetCameraEffects().size(), 1u);
    camera.Reset();
    EXPECT_TRUE(camera.GetCameraEffects().empty());
}

TEST(Camera, WithoutAPerspectiveTheNearDistanceIsATenth)
{
    Camera camera;
    camera.SetViewMatrix(Matrix4::CreateTranslation(0, 0, -2)); // at (0, 0, 2) looking down z
    EXPECT_FLOAT_EQ(camera.GetNearDistance(), 0.1f);
    const Plane plane = camera.GetNearPlane();
    // The camera is at z = 2 and the near distance is 0.1, so the plane passes through z = 2.1.
    // The plane holds this distance with a negative sign.
    EXPECT_FLOAT_EQ(plane.GetDistance(), -2.1f);
    PerspectiveController perspective(1.0f, 1.0f, 0.5f, 10.0f);
    camera.SetProjectionController(&perspective);
    EXPECT_FLOAT_EQ(camera.GetNearDistance(), 0.5f);
}

// The save data refers to effects by name and does not contain them, so both must still exist when
// the camera is loaded.
TEST(Camera, SaveDataNamesTheAttachedEffects)
{
    LiftEffect first(1.0f, "CameraSaveShakeA");
    LiftEffect second(1.0f, "CameraSaveShakeB");
    Camera camera;
    camera.AddCameraEffect(&first);
    camera.AddCameraEffect(&second);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        camera.SerializeSaveData(&writer, "Player");
    }
    // The count is written as a floating point number, and the entries are numbered from 0, so the
    // second one is Effect 1.
    EXPECT_NE(file.text.find("\"NumEffects\" 2.0"), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"Effect 1\""), std::string::npos) << file.text;

    Camera loaded;
    file.pos = 0;
    {
        AsciiSerializer reader(&file, false);
        loaded.SerializeSaveData(&reader, "Player");
    }
    ASSERT_EQ(loaded.GetCameraEffects().size(), 2u);
    // The loaded list holds the very same objects in the same order, not copies.
    EXPECT_EQ(loaded.GetCameraEffects()[0], &first);
    EXPECT_EQ(loaded.GetCameraEffects()[1], &second);
}

// The saved text is edited by hand to name three effects, two of which cannot be used. Loading
// must go on past a bad entry and keep the good one.
TEST(Camera, ALoadedEntryThatNamesNoEffectIsReportedAndSkipped)
{
    LiftEffect effect(1.0f, "CameraSaveShake");
    // An element that does exist under its name but is not a camera effect, so the lookup succeeds
    // and the type check has to refuse it.
    StandInPlayer notAnEffect;
    notAnEffect.SetName("CameraSaveNotAnEffect");
    Camera camera;
    camera.AddCameraEffect(&effect);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        camera.SerializeSaveData(&writer, "Player");
    }
    // Three entries: the effect, another element, and one with no element.
    std::string text = file.text;
    const size_t count = text.find("\"NumEffects\" 1.0");
    ASSERT_NE(count, std::string::npos);
    text.replace(count, 16, "\"NumEffects\" 3.0");
    // Copies the text of the one saved entry, from its class type up to the last closing brace, as
    // a pattern for the two false ones.
    std::string other = text.substr(text.find("class type"), text.rfind('}') - text.find("class type"));
    std::string missing = other;
    other.replace(other.find("Effect 0"), 8, "Effect 1");
    other.replace(other.find("CameraSaveShake"), 15, "CameraSaveNotAnEffect");
    missing.replace(missing.find("Effect 0"), 8, "Effect 2");
    missing.replace(missing.find("CameraSaveShake"), 15, "CameraSaveNobody");
    // Goes in front of the last brace, so that the new entries sit in the same block as the first.
    text.insert(text.rfind('}'), other + missing);

    Camera loaded;
    StringFile edited(text);
    ScopedReportCapture reports;
    {
        AsciiSerializer reader(&edited, false);
        loaded.SerializeSaveData(&reader, "Player");
    }
    ASSERT_EQ(loaded.GetCameraEffects().size(), 1u) << text;
    EXPECT_EQ(loaded.GetCameraEffects()[0], &effect);
    int skipped = 0;
    // Counts exact matches, one for each entry that was refused.
    for (const std::string& error : reports.Texts(ReportLevel::Error))
        skipped += error == "Camera: Loaded Camera Effect was NULL or not a Camera Effect!";
    EXPECT_EQ(skipped, 2);
}

// The base class is a neutral effect: both Apply calls return false and leave their arguments
// alone. The frustum test is off in the current status and in the start status.
TEST(CameraEffect, IsNeverCulledAndChangesNothing)
{
    CameraEffect effect;
    EXPECT_FALSE(effect.HasStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST));
    EXPECT_FALSE(effect.HasStartStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST));
    Camera camera;
    Vector3 eye(1, 2, 3);
    Vector3 up = Vector3::Y_AXIS;
    Vector3 direction = Vector3::Z_AXIS;
    float fov = 1.0f;
    EXPECT_FALSE(effect.Apply(&camera, eye, up, direction));
    EXPECT_FALSE(effect.Apply(&camera, fov));
    EXPECT_EQ(eye, Vector3(1, 2, 3));
}

} // namespace
