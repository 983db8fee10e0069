// The camera commands: level cameras pushed, popped and toggled with cuts or
// blends, their field of view faded, camera effects on level and player
// cameras, the chase camera's height and profiles, and their storage.

#include "Game/Camera/ChaseCameraController.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/Player/PlayerControls.h"
#include "Game/Script/ScriptCommands/CameraCommands.h"
#include "Game/ZavMain.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"
#include "tools/Builders/CameraCommandSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Gives each test a neutral steering vector and puts back the chase camera controller afterwards.
// Both are static or reached through a singleton, so a value left by one test would otherwise be
// seen by the next.
class CameraCommandTest : public PlayerTest
{
protected:
    // Some tests take a non-zero steering vector as proof that the player was told of a camera
    // change, so none may start with an old value.
    CameraCommandTest() { Steering() = Vector2(0.0f, 0.0f); }
    ~CameraCommandTest() override
    {
        // This runs after the test body's locals are gone. A test that points
        // thirdPersonController at a local ChaseCameraController would leave a dangling pointer in
        // ZavMain without the restore below.
        Steering() = Vector2(0.0f, 0.0f);
        ZavMain::Instance().thirdPersonController = previousChase;
    }

    // Returned by reference, so tests can assign through it to clear the vector and later read
    // what a command wrote there.
    static Vector2& Steering() { return PlayerBaseState::playerControls.cameraSwitchSteeringDir; }

    // A fixed camera at the origin looking the given degrees about y away from +z.
    static std::unique_ptr<CameraElement> MakeCamera(const char* name, float degrees)
    {
        // The target lies 10 units away, with the sine on x and the cosine on z: 0 degrees gives
        // (0, 0, 10) and 90 degrees gives (10, 0, 0). The angle between two such cameras is
        // therefore the difference of their degrees, as long as that is at most 180.
        auto element = std::make_unique<CameraElement>();
        element->SetName(name);
        element->cameraMode = CameraElement::CAMMODE_FIXED;
        const float radians = Math::ToRadians(degrees);
        element->targetPosition = Vector3(10.0f * std::sin(radians), 0.0f, 10.0f * std::cos(radians));
        element->Create();
        return element;
    }

    // Builds a new command for each call, so no parameter carries over from an earlier change.
    // pushOrPop is a plain int so that a test can also pass a value without a label, such as 3.
    // The default threshold of 360 degrees is wider than any angle between two view directions, so
    // it never turns a blend into a cut.
    static ScriptCommand::CommandResult ChangeCamera(GameElement* target, int pushOrPop, float time,
                                                     float threshold = 360.0f)
    {
        CommandChangeCamera command;
        command.pushOrPop.SetInt(pushOrPop, ScriptParameter::TYPE_ENUMERATION);
        command.cameraName.SetGameElement(target);
        command.interpolateTime.SetFloat(time);
        command.interpolateWithinAngle.SetFloat(threshold);
        return command.Execute();
    }

    // Runs the command with owner as the active script's element, which is what a
    // TYPE_THISGAMEELEMENT parameter resolves to. The result is kept in a local so that the push
    // is undone before returning; a missing pop would leave owner active for later commands.
    static ScriptCommand::CommandResult RunAs(ScriptCommand& command, GameElement* owner)
    {
        Script::PushActive(nullptr, owner);
        const ScriptCommand::CommandResult result = command.Execute();
        Script::PopActive();
        return result;
    }

    // The manager is a singleton, so this reference shows the same camera stack that the commands
    // change.
    CameraManager& manager = CameraManager::Instance();
    // Member initialisers run before the test body, so this holds the controller from before a
    // test swaps in its own.
    ChaseCameraController* previousChase = ZavMain::Instance().thirdPersonController;
};

// ---- Camera change ----

TEST_F(CameraCommandTest, APushCutsWithoutTimeOrBeyondTheThresholdAndBlendsWithinIt)
{
    struct Case
    {
        // apart is the angle between the two cameras in degrees, threshold the widest angle that
        // may still blend, and time the blend's length in seconds.
        float time, apart, threshold;
        bool blends;
    };
    // The first case cuts because its time is 0, although 20 degrees lies within 30. The second
    // has 2 s but is 45 degrees apart, beyond 30, so it cuts too. Only the third meets both
    // conditions.
    for (const Case& c :
         {Case{0.0f, 20.0f, 30.0f, false}, Case{2.0f, 45.0f, 30.0f, false}, Case{2.0f, 20.0f, 30.0f, true}})
    {
        auto first = MakeCamera("First", 0.0f);
        auto second = MakeCamera("Second", c.apart);
        // The first camera is cut to with no time, so a blend seen later can only come from the
        // second push.
        ASSERT_EQ(ChangeCamera(first.get(), CommandChangeCamera::PUSH, 0.0f),
                  ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(ChangeCamera(second.get(), CommandChangeCamera::PUSH, c.time, c.threshold),
                  ScriptCommand::COMMAND_FINISHED);
        // Checks the test's own setup: the manager must measure the angle that MakeCamera was
        // asked for, or the threshold cases would prove nothing.
        EXPECT_NEAR(CameraManager::CalculateViewingAngle(first->GetCamera(), second->GetCamera()), c.apart,
                    1e-2f);
        EXPECT_TRUE(second->active);
        EXPECT_EQ(manager.GetActiveCamera(true), second->GetCamera());
        EXPECT_EQ(manager.IsAnimating(), c.blends) << c.time << " s, " << c.apart << " degrees";
        if (c.blends)
        {
            // 1.9 s leaves 0.1 s of the 2 s blend, and the next 0.2 s step runs past its end at
            // 2.1 s.
            manager.Update(1.9f);
            EXPECT_TRUE(manager.IsAnimating()) << "the blend takes the 2 s";
            manager.Update(0.2f);
            manager.Update(0.0f); // the frame after the blend's end lets go of it
            EXPECT_FALSE(manager.IsAnimating());
        }
        // The stack is emptied while both cameras are still alive, since they are destroyed at the
        // end of this pass and the next case needs an empty stack.
        manager.ResetStack();
    }
}

// A toggle looks at whether the camera is on the stack: if not it pushes, if so it pops. The push
// ignores the command's own threshold, so the 45 degrees that cut against a threshold of 30 in the
// test above blend here.
TEST_F(CameraCommandTest, AToggleOffTheStackPushesWithAFullTurnAndTheNextTogglePops)
{
    auto first = MakeCamera("First", 0.0f);
    auto second = MakeCamera("Second", 45.0f);
    ChangeCamera(first.get(), CommandChangeCamera::PUSH, 0.0f);
    EXPECT_EQ(ChangeCamera(second.get(), CommandChangeCamera::TOGGLE, 2.0f, 30.0f),
              ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(manager.IsCameraOnStack(second->GetCamera()));
    EXPECT_TRUE(second->active);
    EXPECT_TRUE(manager.IsAnimating()) << "45 degrees apart blends: the threshold is not used";
    // 3 s outlasts the 2 s blend, so the next toggle starts from a finished change.
    manager.Update(3.0f);

    // The same choice now pops, because the camera is on the stack. The first camera, pushed below
    // it, becomes the active one again.
    EXPECT_EQ(ChangeCamera(second.get(), CommandChangeCamera::TOGGLE, 0.0f), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(manager.IsCameraOnStack(second->GetCamera()));
    EXPECT_FALSE(second->active);
    EXPECT_EQ(manager.GetActiveCamera(false), first->GetCamera());
}

// A change that gets past the camera check copies the stick direction into the steering vector,
// even when it leaves the stack as it was. Only a target that is no camera stops it before that
// point.
TEST_F(CameraCommandTest, APopOfAnAbsentCameraAndAnUnlabelledChoiceStillTellThePlayer)
{
    auto first = MakeCamera("First", 0.0f);
    auto absent = MakeCamera("Absent", 90.0f);
    ChangeCamera(first.get(), CommandChangeCamera::PUSH, 0.0f);
    // Set active by hand although it was never pushed, so that the pop has a flag to clear and its
    // effect can be seen.
    absent->SetActive(true);
    // The stick's x of 1 is the marker: a steering x of 1 afterwards means that the command told
    // the player, and 0 means that it did not.
    mapper.values[PlayerControls::ACTION_STICK_X] = 1.0f;
    Steering() = Vector2(0.0f, 0.0f);

    EXPECT_EQ(ChangeCamera(absent.get(), CommandChangeCamera::POP, 1.0f), ScriptCommand::COMMAND_FINISHED);
    // The one entry is the first camera; popping an absent camera must not take another one off in
    // its place.
    EXPECT_EQ(manager.GetCameraStack().size(), 1u);
    EXPECT_FALSE(absent->active) << "made inactive all the same";
    EXPECT_EQ(Steering().x, 1.0f) << "the player was told";

    // Cleared and set again, so that the checks below cannot pass on what the pop left behind.
    Steering() = Vector2(0.0f, 0.0f);
    absent->SetActive(true);
    // 3 is none of push, pop or toggle. The command still finishes and tells the player, but
    // touches neither the stack nor the camera's active flag, unlike the pop above.
    EXPECT_EQ(ChangeCamera(absent.get(), 3, 1.0f), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(manager.GetCameraStack().size(), 1u);
    EXPECT_TRUE(absent->active);
    EXPECT_EQ(Steering().x, 1.0f);

    // Back to 0, so that the marker would show up if one of the failing changes wrote to the
    // vector.
    Steering() = Vector2(0.0f, 0.0f);
    ScriptTest::ScriptedElement notACamera("NotACamera");
    EXPECT_EQ(ChangeCamera(&notACamera, CommandChangeCamera::PUSH, 0.0f), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(ChangeCamera(nullptr, CommandChangeCamera::PUSH, 0.0f), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(Steering().x, 0.0f) << "a failed change tells nobody";
    EXPECT_EQ(manager.GetActiveCamera(false), first->GetCamera());
}

// ---- Camera control ----

TEST_F(CameraCommandTest, TheFieldOfViewEasesSymmetricallyAndTheUpAngleFades)
{
    auto element = std::make_unique<CameraElement>();
    element->SetName("Zoom");
    element->fov = 1.0f;
    element->Create();
    // Pushed through the manager directly, so this test does not depend on the change command.
    manager.PushCameraAndSetActive(element->GetCamera(), false, 0.0f, 0, 360.0f);

    // The type is left at its default, which is the field of view.
    CommandControlCamera zoom;
    zoom.camera.SetGameElement(element.get());
    zoom.value.SetFloat(0.5f);
    zoom.fadeTime.SetFloat(2.0f);
    ASSERT_EQ(zoom.Execute(), ScriptCommand::COMMAND_FINISHED);
    // Half of the 2 s fade. A symmetric ease is exactly halfway at half time, as a linear one
    // would be: (1.0 + 0.5) / 2 = 0.75.
    element->Update(1.0f);
    EXPECT_NEAR(element->GetPerspectiveController()->fov, 0.75f, 1e-5f);
    element->Update(1.0f);
    EXPECT_NEAR(element->GetPerspectiveController()->fov, 0.5f, 1e-5f);

    // The copy keeps the camera of the first command; type, value and time are then replaced.
    CommandControlCamera roll(zoom);
    roll.type.SetInt(CommandControlCamera::TYPE_UP_ANGLE, ScriptParameter::TYPE_ENUMERATION);
    roll.value.SetFloat(30.0f);
    roll.fadeTime.SetFloat(1.0f);
    ASSERT_EQ(roll.Execute(), ScriptCommand::COMMAND_FINISHED);
    element->Update(0.5f);
    // The fade runs from 0 to 30 degrees in 1 s, so 0.5 s gives 15.
    EXPECT_NEAR(element->upAngleOffsetFader.GetValue(), 15.0f, 1e-3f) << "the sine fader's middle";
    element->Update(0.5f);
    EXPECT_NEAR(element->upAngleOffsetFader.GetValue(), 30.0f, 1e-4f);
    // The two types fade separate values, so turning the camera must not start the field of view
    // moving again.
    EXPECT_NEAR(element->GetPerspectiveController()->fov, 0.5f, 1e-5f) << "the field of view stays";

    CommandControlCamera other(zoom);
    // 2 is neither of the two types, and the command still finishes.
    other.type.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(other.Execute(), ScriptCommand::COMMAND_FINISHED);
    element->Update(1.0f);
    EXPECT_NEAR(element->GetPerspectiveController()->fov, 0.5f, 1e-5f);

    ScriptTest::ScriptedElement notACamera("NotACamera");
    // The type is still 2 here, so the camera is checked even for a type without a label. An
    // element of another class and no element at all both fail.
    other.camera.SetGameElement(&notACamera);
    EXPECT_EQ(other.Execute(), ScriptCommand::COMMAND_FAILED);
    other.camera.SetGameElement(nullptr);
    EXPECT_EQ(other.Execute(), ScriptCommand::COMMAND_FAILED);
}

// ---- Camera effects ----

TEST_F(CameraCommandTest, EffectsGoOnLevelCamerasAndThePlayersModeCamerasAndComeOffAsLabelled)
{
    CameraEffect effect;
    effect.SetName("Shake");
    auto element = MakeCamera("Scene", 0.0f);
    RegisterCamera(Player::CAMERA_COMBAT);
    const std::vector<CameraEffect*> none;
    const std::vector<CameraEffect*> one{&effect};
    // These are references to the cameras' live lists, so each later comparison sees the latest
    // add or remove without fetching them again.
    const auto& combat = CameraOf(Player::CAMERA_COMBAT)->GetCameraEffects();
    const auto& scene = element->GetCamera()->GetCameraEffects();

    CommandCameraEffect command;
    command.effect.SetGameElement(&effect);
    command.addOrRemove.SetInt(CommandCameraEffect::ADD_TO_SPECIAL_CAMERA, ScriptParameter::TYPE_ENUMERATION);
    // A mode that the command does not handle finishes without an error and leaves the combat
    // camera's list empty.
    command.specialCamera.SetInt(7, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(combat, none) << "mode 7 is no camera of the command's";
    command.specialCamera.SetInt(Player::CAMERA_COMBAT, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(combat, one);
    // Adding and removing on a player camera have their own choices, apart from those for level
    // cameras. These use specialCamera and need no camera element.
    command.addOrRemove.SetInt(CommandCameraEffect::REMOVE_FROM_SPECIAL_CAMERA,
                               ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(combat, none) << "value 3 removes";

    // The owner as the camera element.
    command.cameraForEffect.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    command.addOrRemove.SetInt(CommandCameraEffect::ADD, ScriptParameter::TYPE_ENUMERATION);
    // The camera parameter now names the script's owner, so the command has to run with the
    // element active; a plain Execute would have no owner to resolve.
    EXPECT_EQ(RunAs(command, element.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(scene, one);
    command.addOrRemove.SetInt(CommandCameraEffect::REMOVE, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(RunAs(command, element.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(scene, none);

    // A wrong target is only reported: the command finishes all the same, so a script goes on to
    // its next command. This differs from the change and control commands, which fail.
    struct Case
    {
        int addOrRemove;
        GameElement* camera;
        GameElement* effect;
        const char* report;
    };
    ScriptTest::ScriptedElement plain("Plain");
    // In the first row the camera is wrong and the effect good, in the second the effect has the
    // wrong class, and in the third the effect is null. A null effect and one of the wrong class
    // give the same report.
    for (const Case& c : {Case{0, &plain, &effect, "CommandCameraEffect: CameraElement invalid!\n"},
                          Case{1, element.get(), &plain, "CommandCameraEffect: CameraEffect invalid!\n"},
                          Case{2, element.get(), nullptr, "CommandCameraEffect: CameraEffect invalid!\n"}})
    {
        // A new capture for each case, so that a report from an earlier row cannot satisfy a later
        // one.
        ScopedReportCapture reports;
        CommandCameraEffect wrong;
        wrong.addOrRemove.SetInt(c.addOrRemove, ScriptParameter::TYPE_ENUMERATION);
        wrong.cameraForEffect.SetGameElement(c.camera);
        wrong.effect.SetGameElement(c.effect);
        EXPECT_EQ(wrong.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.report)) << c.addOrRemove;
    }
    // None of the wrong commands may have put anything on either list.
    EXPECT_EQ(scene, none);
    EXPECT_EQ(combat, none);
}

// ---- Player camera ----

TEST_F(CameraCommandTest, TheChaseCameraHeightIsShiftedAndRevertedAndOtherControllersAreLeftAlone)
{
    ChaseCameraController chase(nullptr);
    // This is the configured height that a revert goes back to. It differs from the fader's
    // starting value of 1, so the checks can tell the two apart.
    chase.lapToEyeYOffset = 1.25f;
    Camera* camera = CameraOf(Player::CAMERA_DEFAULT);
    camera->SetViewController(&chase);
    RegisterCamera(Player::CAMERA_DEFAULT);

    CommandManipulatePlayerCam command;
    // The action is left at its default, which shifts the height.
    command.value.SetFloat(2.5f);
    command.fadeTime.SetFloat(1.0f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(chase.lapToEyeYOffsetFader.GetRequestedValue(), 2.5f);
    // Half of the 1 s fade: 1 + (2.5 - 1) * 0.5 = 1.75. Starting from the configured 1.25 would
    // give 1.875 instead.
    chase.lapToEyeYOffsetFader.Update(0.5f);
    EXPECT_NEAR(chase.lapToEyeYOffsetFader.GetValue(), 1.75f, 1e-5f) << "from 1 to 2.5 in a second";
    command.action.SetInt(CommandManipulatePlayerCam::ACTION_REVERT_Y_OFFSET,
                          ScriptParameter::TYPE_ENUMERATION);
    // A fade time of 0 applies the value within Execute, so the fader needs no update before the
    // check.
    command.fadeTime.SetFloat(0.0f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(chase.lapToEyeYOffsetFader.GetValue(), 1.25f) << "the configured height, at once";
    // An action without a label leaves the height alone. The command still holds 2.5 with no fade
    // time, so a wrongly applied shift would show at once.
    command.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(chase.lapToEyeYOffsetFader.GetValue(), 1.25f);

    // The height belongs to the chase controller only, so the command has to find out what kind of
    // controller the camera has before using it. With any other kind it finishes and leaves the
    // view as it was.
    CameraTest::FixedViewController fixed(Vector3(1, 2, 3), Vector3::Z_AXIS);
    camera->SetViewController(&fixed);
    command.action.SetInt(CommandManipulatePlayerCam::ACTION_Y_OFFSET, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    CameraTest::ExpectNear(fixed.eye, Vector3(1, 2, 3));
    CameraTest::ExpectNear(fixed.look, Vector3::Z_AXIS);
    // Covers a camera without a controller, and also detaches the local one before it goes out of
    // scope at the end of the test.
    camera->SetViewController(nullptr);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
}

// Follows the chase camera's profile stack from an unknown name through a push, a pop too many and
// a full stack, ending with no chase camera at all.
TEST_F(CameraCommandTest, ProfilesArePushedByNameAndPoppedBackToTheDefault)
{
    ChaseCameraController chase(nullptr);
    // The command reaches the chase camera through ZavMain, so the local one is installed there;
    // the fixture's destructor puts the old pointer back.
    ZavMain::Instance().thirdPersonController = &chase;
    chase.ResetProfile();
    // A profile's offset is spread over two members: x and y go to lapOffset and z to
    // minDistToTarget. Packing them into one vector lets them be compared with profile.offset
    // directly.
    const Vector3 start(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget);
    // Creating and naming the profile is all the setup needed for the command to find it by that
    // name.
    PlayerCameraProfile close;
    close.SetName("Close");
    close.profile.offset = Vector3(0.5f, 1.5f, 4.0f);

    CommandSetCameraProfile push;
    push.profileName.SetString("Nowhere", ScriptParameter::TYPE_DYNAMICENUMERATION);
    push.animationTime.SetFloat(0.0f);
    {
        ScopedReportCapture reports;
        EXPECT_EQ(push.Execute(), ScriptCommand::COMMAND_FAILED);
        EXPECT_TRUE(
            reports.Contains(ReportLevel::Error, "Can't find player camera profile with name Nowhere\n"));
    }
    // A name that is not found must neither use up a place nor move the camera.
    EXPECT_EQ(chase.numProfiles, 0);
    CameraTest::ExpectNear(Vector3(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget), start);

    push.profileName.SetString("Close", ScriptParameter::TYPE_DYNAMICENUMERATION);
    // With an animation time of 0 the new offset is in force as soon as Execute returns.
    EXPECT_EQ(push.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(chase.numProfiles, 1);
    CameraTest::ExpectNear(Vector3(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget),
                           close.profile.offset);

    CommandSetCameraProfile pop;
    pop.action.SetInt(CommandSetCameraProfile::ACTION_POP, ScriptParameter::TYPE_ENUMERATION);
    pop.animationTime.SetFloat(0.0f);
    // The first pop goes from the pushed profile back to the default. The second must leave the
    // count at 0 and not take it to -1.
    for (int popped = 0; popped < 2; ++popped)
    {
        EXPECT_EQ(pop.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(chase.numProfiles, 0);
        // The second pop finds none pushed and stays on the default.
        CameraTest::ExpectNear(Vector3(chase.lapOffset.x, chase.lapOffset.y, chase.minDistToTarget), start);
    }

    push.animationTime.SetFloat(1.0f);
    {
        ScopedReportCapture reports;
        // The count is 0 here, so this makes one push more than there are places. Each Execute
        // finishes, the refused one included, so a script cannot tell from the result that its
        // profile was not taken.
        for (int pushed = 0; pushed < ChaseCameraController::MAX_PROFILES + 1; ++pushed)
            EXPECT_EQ(push.Execute(), ScriptCommand::COMMAND_FINISHED);
    }
    EXPECT_EQ(chase.numProfiles, ChaseCameraController::MAX_PROFILES) << "a ninth push is refused";

    // Without a chase camera a push fails but a pop finishes, so a script may pop without checking
    // first.
    ZavMain::Instance().thirdPersonController = nullptr;
    EXPECT_EQ(push.Execute(), ScriptCommand::COMMAND_FAILED) << "no chase camera";
    EXPECT_EQ(pop.Execute(), ScriptCommand::COMMAND_FINISHED);
}

// ---- Dolly look-at ----

TEST_F(CameraCommandTest, TheDollysLookAtTakesAnElementAFadeOrOneOffsetComponent)
{
    DollyProp dolly;
    dolly.lookAtOffset = Vector3(1.0f, 2.0f, 3.0f);
    ScriptTest::ScriptedElement target("Target");
    // Each run uses a new command on the same dolly. The value is passed as a whole parameter, so
    // its kind (float, integer or element) reaches the command along with it.
    const auto run = [&](int action, const ScriptParameter& value)
    {
        CommandControlLookat command;
        command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        command.dolly.SetGameElement(&dolly);
        command.value = value;
        return command.Execute();
    };
    ScriptParameter number;
    number.SetFloat(1.5f);
    ScriptParameter element;
    element.SetGameElement(&target);
    ScriptParameter integer;
    integer.SetInt(7);

    // Each offset action writes one component and keeps the other two; here (1, 2, 3) becomes (1,
    // 1.5, 3).
    EXPECT_EQ(run(CommandControlLookat::ACTION_OFFSET_Y, number), ScriptCommand::COMMAND_FINISHED);
    CameraTest::ExpectNear(dolly.lookAtOffset, Vector3(1.0f, 1.5f, 3.0f));
    number.SetFloat(-4.25f);
    EXPECT_EQ(run(CommandControlLookat::ACTION_OFFSET_X, number), ScriptCommand::COMMAND_FINISHED);
    CameraTest::ExpectNear(dolly.lookAtOffset, Vector3(-4.25f, 1.5f, 3.0f));
    number.SetFloat(6.5f);
    EXPECT_EQ(run(CommandControlLookat::ACTION_OFFSET_Z, number), ScriptCommand::COMMAND_FINISHED);
    CameraTest::ExpectNear(dolly.lookAtOffset, Vector3(-4.25f, 1.5f, 6.5f));
    number.SetFloat(1.5f);
    // Set to a known value that the checks at the end compare against, after other actions have
    // run.
    dolly.lookAtOffset = Vector3(1.0f, 1.5f, 3.0f);
    ScriptParameter thePlayer;
    thePlayer.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    EXPECT_EQ(run(CommandControlLookat::ACTION_LOOKAT_OBJECT, thePlayer), ScriptCommand::COMMAND_FINISHED);
    ASSERT_EQ(dolly.lookAtObject.GetCount(), 1);
    EXPECT_EQ(dolly.lookAtObject.GetGameElement(0), player) << "the player as the one to look at";
    // The new element replaces the player in the parameter and is not added to it, so the count
    // stays at 1.
    EXPECT_EQ(run(CommandControlLookat::ACTION_LOOKAT_OBJECT, element), ScriptCommand::COMMAND_FINISHED);
    ASSERT_EQ(dolly.lookAtObject.GetCount(), 1);
    EXPECT_EQ(dolly.lookAtObject.GetGameElement(0), &target);

    // For the two actions that switch the look-at on and off, the number is a fade time and not an
    // offset; 0 switches at once.
    number.SetFloat(0.0f);
    EXPECT_EQ(run(CommandControlLookat::ACTION_DONT_USE_LOOKAT, number), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(dolly.lookAtFader.GetValue(), 0.0f) << "at once";
    number.SetFloat(2.0f);
    EXPECT_EQ(run(CommandControlLookat::ACTION_USE_LOOKAT, number), ScriptCommand::COMMAND_FINISHED);
    // Half of the 2 s fade from 0 to 1.
    dolly.lookAtFader.Update(1.0f);
    EXPECT_NEAR(dolly.lookAtFader.GetValue(), 0.5f, 1e-5f);

    // Values of another kind change nothing.
    EXPECT_EQ(run(CommandControlLookat::ACTION_LOOKAT_OBJECT, number), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(dolly.lookAtObject.GetGameElement(0), &target);
    // The integer 7 is not taken as 7.0: an offset needs a float parameter.
    EXPECT_EQ(run(CommandControlLookat::ACTION_OFFSET_X, integer), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(run(CommandControlLookat::ACTION_DONT_USE_LOOKAT, element), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(run(9, number), ScriptCommand::COMMAND_FINISHED);
    CameraTest::ExpectNear(dolly.lookAtOffset, Vector3(1.0f, 1.5f, 3.0f));
    // Still heading for 1, so the switch-off that was given an element started no fade.
    EXPECT_FLOAT_EQ(dolly.lookAtFader.GetRequestedValue(), 1.0f);

    CommandControlLookat notADolly;
    notADolly.dolly.SetGameElement(&target);
    // A target of another class fails, whereas a value of the wrong kind, as above, still
    // finishes.
    EXPECT_EQ(notADolly.Execute(), ScriptCommand::COMMAND_FAILED);
    int unused = 0;
    EXPECT_STREQ(notADolly.Validate(nullptr, unused).c_str(), "CL1|Type has to be game Element");
    notADolly.value = element;
    // Validate compares the value's kind with the action and does not object to the dolly, which
    // is still the plain element here.
    EXPECT_STREQ(notADolly.Validate(nullptr, unused).c_str(), "");
    // The same element value is now wrong, because switching the look-at needs a fade time.
    notADolly.action.SetInt(CommandControlLookat::ACTION_USE_LOOKAT, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_STREQ(notADolly.Validate(nullptr, unused).c_str(), "CL2|TYPE has to be float");
}

// ---- Editor hooks and storage ----

TEST_F(CameraCommandTest, TheEditorHooksWriteTheItemsCountTheFieldsCheckTheTargetsAndCopiesDropTheChoices)
{
    auto element = MakeCamera("Checked", 0.0f);
    CameraEffect effect;
    effect.SetName("Shake");
    ScriptTest::ScriptedElement plain("Plain");

    CommandCameraEffect effectCommand;
    CommandChangeCamera change;
    CommandControlCamera control;
    CommandManipulatePlayerCam manipulate;
    CommandSetCameraProfile profile;
    CommandControlLookat lookat;
    struct FieldCase
    {
        // fields is the number of editable fields, or -1 for a command that leaves the index as it
        // was given.
        ScriptCommand* command;
        int fields;
    };
    for (const FieldCase& c : {FieldCase{&effectCommand, 3}, FieldCase{&change, 6}, FieldCase{&control, 5},
                               FieldCase{&manipulate, 3}, FieldCase{&profile, -1}, FieldCase{&lookat, 3}})
    {
        // The index is passed by reference and comes back as minus the number of fields: the
        // change command turns 1 into -6. The profile command leaves it at 1.
        int field = 1;
        EXPECT_FALSE(c.command->StartInPlaceEditing(field, false));
        EXPECT_EQ(field, c.fields < 0 ? 1 : -c.fields) << c.command->GetClassName();
    }

    // Ends in a space, so the items below that go on with another space have two in a row.
    const std::string box = "\x07\x0C<TickBoxTicked>\x07<This command is active|clickable> ";
    // One clickable field with nothing before the bar, which is how the fields of these newly made
    // commands are expected to appear.
    const std::string f =
        "\x0D<2080e0>\x07\x08<DefaultFontUnderlined>\x07<|clickable>\x08<DefaultFont>\x0D<default>";
    const auto text = [](const ScriptCommand& command)
    { return std::string(command.GetItemString().c_str()); };
    // The choice decides the layout: 1 names a camera element, 3 names a player camera, and 4,
    // which has no label, shows only the choice itself.
    const auto effectText = [&](int choice)
    {
        CommandCameraEffect command;
        command.addOrRemove.SetInt(choice, ScriptParameter::TYPE_ENUMERATION);
        return text(command);
    };
    // A pop takes no profile name, so its item has one field fewer than a push.
    const auto popText = [&]
    {
        CommandSetCameraProfile command;
        command.action.SetInt(CommandSetCameraProfile::ACTION_POP, ScriptParameter::TYPE_ENUMERATION);
        return text(command);
    };
    // Here the value is a time, so the item reads "in time" where the look-at object's item reads
    // "to".
    const auto fadeText = [&]
    {
        CommandControlLookat command;
        command.action.SetInt(CommandControlLookat::ACTION_DONT_USE_LOOKAT,
                              ScriptParameter::TYPE_ENUMERATION);
        return text(command);
    };
    const std::pair<std::string, std::string> items[] = {
        {effectText(1), box + " " + f + " Effect " + f + " to CameraGameElement " + f},
        {effectText(3), box + " " + f + " Effect " + f + " to Camera " + f},
        {effectText(4), box + " " + f},
        {text(change), box + f + " camera " + f + ", interpolate in " + f + " sec within angle difference " +
                           f + "\xB0" + ", easeIn time " + f + ", easeOut time " + f},
        {text(control), box + "For camera " + f + ", change " + f + " to value " + f + " in time " + f},
        {text(manipulate), box + " Change " + f + " to value " + f + ", fade time " + f},
        {text(profile), box + f + " PlayerCamera Profile " + f + ". Animationtime: " + f + " seconds."},
        {popText(), box + f + " PlayerCamera Profile. Animationtime: " + f + " seconds."},
        {text(lookat), box + "Control Lookat from " + f + " " + f + ", to " + f},
        {fadeText(), box + "Control Lookat from " + f + " " + f + ", in time " + f},
    };
    for (const auto& [actual, expected] : items)
        EXPECT_EQ(actual, expected);

    int unused = 0;
    const auto check = [&](const ScriptCommand& command)
    { return std::string(command.Validate(nullptr, unused).c_str()); };
    // A new command lacks both the effect and the camera, and the effect is complained about
    // first. The camera's message comes only once the effect is right.
    EXPECT_EQ(check(effectCommand), "CL2|Must be a CameraEffect");
    effectCommand.effect.SetGameElement(&effect);
    effectCommand.cameraForEffect.SetGameElement(&plain);
    EXPECT_EQ(check(effectCommand), "CL3|Must be a CameraElement");
    effectCommand.cameraForEffect.SetGameElement(element.get());
    EXPECT_EQ(check(effectCommand), "");
    // The wrong camera element is put back on purpose, to show that it no longer matters once a
    // player camera is chosen.
    effectCommand.cameraForEffect.SetGameElement(&plain);
    effectCommand.addOrRemove.SetInt(CommandCameraEffect::ADD_TO_SPECIAL_CAMERA,
                                     ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(check(effectCommand), "") << "a player camera needs no camera element";
    EXPECT_EQ(check(change), "CL2|gameElement is not a camera");
    change.cameraName.SetGameElement(element.get());
    EXPECT_EQ(check(change), "");

    PlayerCameraProfile close;
    close.SetName("Close");
    (void)profile.GetItemString();
    // The list is filled by the GetItemString call above, which is made for that side effect
    // alone. It has one entry because one profile exists at this point.
    ASSERT_EQ(profile.currentProfileNames.size(), 1u) << "a push lists the profiles";
    EXPECT_STREQ(profile.currentProfileNames[0].c_str(), "Close");
    // Switched off so that the copy can be seen to keep the active flag while it drops the list of
    // names.
    profile.SetActive(false);
    std::unique_ptr<ScriptCommand> copy(profile.Copy());
    // Copy returns the base class, so the cast also proves that the copy has the right class.
    auto* profileCopy = dynamic_cast<CommandSetCameraProfile*>(copy.get());
    ASSERT_NE(profileCopy, nullptr);
    EXPECT_TRUE(profileCopy->currentProfileNames.empty());
    EXPECT_FALSE(profileCopy->IsActive());
}

// Writes the scripts to text in memory. Both round trips below are judged by this text, so two
// sets of scripts count as equal when they write the same text.
std::string ScriptText(Scripts& scripts)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    scripts.Serialize(&writer, "Scripts");
    return file.text;
}

// Gives the six commands their own values, checks the order of the keys in the text, then reads
// them back from text and from binary. Both results must write the original text again.
TEST(CameraCommandStorage, TheKeysComeInTheirOrderAndRoundTripThroughTextAndBinary)
{
    auto* effect = new CommandCameraEffect();
    effect->addOrRemove.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    effect->specialCamera.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    effect->cameraForEffect.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    // The elements are given by name only and none of them exists in this test, so the names
    // themselves have to survive storage.
    effect->effect.SetUnresolvedNames({String("Shake")}, false);
    auto* change = new CommandChangeCamera();
    change->pushOrPop.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    change->cameraName.SetUnresolvedNames({String("Scene")}, false);
    change->interpolateTime.SetFloat(2.0f);
    change->interpolateWithinAngle.SetFloat(30.0f);
    change->easeInTime.SetFloat(0.25f);
    change->easeOutTime.SetFloat(0.5f);
    auto* control = new CommandControlCamera();
    control->camera.SetUnresolvedNames({String("Scene")}, false);
    control->type.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    control->value.SetFloat(0.5f);
    control->fadeTime.SetFloat(2.0f);
    control->easeIn.SetFloat(9.0f); // not stored
    auto* manipulate = new CommandManipulatePlayerCam();
    manipulate->action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    manipulate->value.SetFloat(1.5f);
    manipulate->fadeTime.SetFloat(0.75f);
    manipulate->SetActive(false);
    auto* profile = new CommandSetCameraProfile();
    profile->action.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    profile->profileName.SetString("Close", ScriptParameter::TYPE_DYNAMICENUMERATION);
    profile->animationTime.SetFloat(0.0f);
    auto* lookat = new CommandControlLookat();
    lookat->dolly.SetUnresolvedNames({String("Dolly")}, false);
    lookat->value.SetUnresolvedNames({String("Target")}, false);
    ScriptTest::ScriptedElement source("Source");
    // The order in this list is the order in the text, and the table of keys below has to follow
    // it.
    source.AddScript(GameEvent::TYPE_TRIGGERENTER, {effect, change, control, manipulate, profile, lookat});

    const std::string text = ScriptText(source.scripts);
    // Each parameter is a section named by its key.
    const std::vector<std::vector<std::string>> orders = {
        {"CommandCameraEffect", "AddOrRemove", "CameraForEffect", "Effect", "SpecialCamera"},
        {"CommandChangeCamera", "PushOrPop", "Camera", "InterpolateTime", "ThresholdAngle", "EaseIn",
         "EaseOut"},
        {"CommandControlCamera", "camera", "type", "value", "fadetime"},
        {"CommandManipulatePlayerCam", "action", "value", "fadeTime"},
        {"CommandSetCameraProfile", "action", "profileName", "animationTime"},
        {"CommandControlLookat", "Action", "Dolly", "Value"}};
    // The search only moves forward, so each key has to come after the one before it. This also
    // keeps a key that several commands share, such as "value", from matching in an earlier
    // command.
    size_t at = 0;
    for (const auto& keys : orders)
        for (size_t i = 0; i < keys.size(); ++i)
        {
            // The first entry of a row is the class, written as a section of its own, as in
            // [CommandChangeCamera]; the others are parameters with their key in quotes.
            const std::string mark = i == 0 ? "[" + keys[i] + "]" : "[ScriptParameter] \"" + keys[i] + "\"";
            const size_t found = text.find(mark, at);
            ASSERT_NE(found, std::string::npos) << mark << " after " << at << " in\n" << text;
            at = found + 1;
        }
    // The search is case sensitive: the change command's key is "EaseIn", so only the control
    // command's easeIn could match here.
    EXPECT_EQ(text.find("easeIn"), std::string::npos);

    ScriptTest::ScriptedElement fromText("FromText");
    {
        SerializationTest::StringFile file(text);
        AsciiSerializer reader(&file, false);
        fromText.scripts.Serialize(&reader, "Scripts");
    }
    // Writing the scripts again and comparing the whole text catches a value that was lost or
    // landed in the wrong parameter.
    EXPECT_EQ(ScriptText(fromText.scripts), text);

    BnsWriter writer;
    writer.AddRecord(&source.scripts, "Scripts", "Scripts", false);
    const std::vector<unsigned char> bytes = writer.Finish();
    ScriptTest::ScriptedElement fromBinary("FromBinary");
    Cast cast(String("CameraCommands"), String(""), Cast::GROUP_GAMESTATE);
    // Registered under the same name as the record written above, so that the parsed data lands in
    // these scripts.
    cast.AddMember(&fromBinary.scripts, "Scripts", false, false);
    ASSERT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "camera.bns",
                                              &cast, nullptr));
    // The scripts are a member of a local element and are read on the next line, so the cast has
    // to let go of them without deleting them.
    cast.Clear(false);
    EXPECT_EQ(ScriptText(fromBinary.scripts), text);
}

TEST(CameraCommandStorage, TheFuzzSeedsReadBackAsTheCommandsTheyChoose)
{
    // A seed's first byte is an index into this table, so the order must match the one that the
    // seeds were made with.
    const char* const classes[] = {"CommandCameraEffect",     "CommandChangeCamera",
                                   "CommandControlCamera",    "CommandManipulatePlayerCam",
                                   "CommandSetCameraProfile", "CommandControlLookat"};
    const std::vector<NamedBlob> seeds = MakeCameraCommandSeeds();
    ASSERT_EQ(seeds.size(), std::size(classes));
    for (const NamedBlob& seed : seeds)
    {
        ASSERT_FALSE(seed.second.empty());
        const size_t which = seed.second[0];
        // Checked before the table is indexed, since a byte can hold far more than the last valid
        // index of 5.
        ASSERT_LT(which, std::size(classes)) << seed.first;
        // The bytes after the first are the command's text; a first byte of 2, for instance, means
        // that they describe a CommandControlCamera.
        const std::string text(seed.second.begin() + 1, seed.second.end());
        std::unique_ptr<ScriptCommand> command(
            GenericFactory<ScriptCommand>::Instance()->Create(classes[which], false));
        ASSERT_NE(command, nullptr);
        {
            // A single report while reading fails the seed, even if the command could still be
            // written afterwards.
            ScopedReportCapture reports;
            SerializationTest::StringFile file(text);
            AsciiSerializer reader(&file, false);
            // The section name must be the same for reading and writing, because the two texts are
            // compared whole.
            reader.Update("Command", command.get());
            EXPECT_EQ(reports.Count(), 0) << seed.first;
        }
        SerializationTest::StringFile written;
        {
            AsciiSerializer writer(&written, true);
            writer.Update("Command", command.get());
        }
        // Equal text means that the seed is already in the form the writer produces, with nothing
        // dropped, added or moved.
        EXPECT_EQ(written.text, text) << seed.first << ": every value in its place";
    }
}

} // namespace
