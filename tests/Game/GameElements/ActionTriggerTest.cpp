// The action-trigger framework and the jump: the order of the outcome
// events, the placement and context-action mode of the player, sync points
// heard only while the action runs, the A-button prompt, the turn toward the
// landing point and the landing.
#include "Game/GameElements/Triggers/BaseActionTrigger.h"
#include "Game/GameElements/Triggers/JumpTrigger.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/GameElements/MinigameFigureFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;

// Prepare, act and finish each take one frame; the outcome is success.
class TestAction : public BaseActionTrigger
{
public:
    const char* GetClassName() const override { return "TestAction"; }
    void OnEvent(const GameEvent& event) override
    {
        // Outcome codes and all other events go into separate lists, so a test can compare the
        // order of one kind without the other in between. Both are recorded before the base class
        // handles the event.
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        else
            events.push_back(event.type);
        BaseActionTrigger::OnEvent(event);
    }
    void UpdatePrepare(float) override { SetState(STATE_ACTION); }
    void UpdateAction(float) override
    {
        // While holdAction is set the action does not end by itself, which lets a test look at the
        // running state for as many frames as it needs.
        if (!holdAction)
            SetState(STATE_FINISH);
    }
    void UpdateFinish(float) override
    {
        // The outcome is sent before the state changes, so it lands between the start and the end
        // of the run: 0 for started, 3 for succeeded, 1 for ended.
        SendMinigameEvent(MINIGAME_SUCCEEDED);
        SetState(STATE_SWITCHFROMCONTEXT);
    }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override { ++syncPointsHeard; }

    bool holdAction = false;
    int syncPointsHeard = 0;
    Codes codes;
    std::vector<int> events;
};

class ActionTriggerTest : public PlayerTest
{
protected:
    // The frame counter and the HUD are shared by the whole program. The count starts from 0 here
    // and is put back by the destructor, so one test's frames do not reach the next.
    ActionTriggerTest()
    {
        TimeInfo::Instance().gameFrames = 0;
        Hud::Instance().Init();
    }
    ~ActionTriggerTest() override { TimeInfo::Instance().gameFrames = 0; }
    // One frame of the HUD and the trigger, with the A button as given: the
    // prompt of the frame before is gone unless the trigger asks again.
    void Frame(BaseActionTrigger& trigger, bool aPressed = false)
    {
        // The order matters: the count moves on, the HUD closes the frame before, the button gets
        // its value, and only then does the trigger run and perhaps ask for the prompt. The button
        // is written each time, so a press lasts one frame. Each frame is a quarter of a second.
        ++TimeInfo::Instance().gameFrames;
        Hud::Instance().Update(0.25f);
        mapper.values[JumpTrigger::ACTION_A_PRESSED] = aPressed ? 1.0f : 0.0f;
        trigger.Update(0.25f);
    }
    int SyncPoint(AnimationSyncPoint::Type type, const char* parameter)
    {
        AnimationSyncPoint point(type, 0.0f, parameter);
        AnimationSyncPointInfo info;
        // Goes through the animation system and not straight to the trigger, so only a trigger
        // registered as a listener hears it. The point and its info live just for this call.
        AnimationSystem::Instance().NotifySyncListeners(&point, &info);
        return 0;
    }
};

TEST_F(ActionTriggerTest, ARunReportsStartedOutcomeEndedAndGivesThePlayerBack)
{
    TestAction action;
    // Starts in a state that would report a success. The first update has to go to idle instead,
    // and the empty list of codes shows that the finish step did not run.
    action.currentState = BaseActionTrigger::STATE_FINISH;
    Frame(action);
    EXPECT_EQ(action.GetState(), BaseActionTrigger::STATE_IDLE) << "the first update asks for idle";
    EXPECT_TRUE(action.codes.empty());

    // Away from the origin, so that being moved to the unset start placement, which is zero, can
    // be seen.
    player->SetPosition(Vector3(5, 0, 5));
    action.holdAction = true;
    action.SetState(BaseActionTrigger::STATE_SWITCHTOCONTEXT);
    Frame(action);
    EXPECT_EQ(action.codes, Codes{0});
    EXPECT_EQ(player->GetPosition(), Vector3::ZERO) << "an unset start placement is used as it is";
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 0.0f), 0.0f, 1e-5f);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    EXPECT_TRUE(action.IsSyncListener());
    Frame(action);
    EXPECT_EQ(action.GetState(), BaseActionTrigger::STATE_ACTION);

    SyncPoint(AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "finish");
    EXPECT_EQ(action.syncPointsHeard, 1);
    // A reset in the middle of a run leaves the state and the player's context action alone;
    // otherwise he would be caught in that mode with no trigger left to release him.
    action.Reset();
    EXPECT_EQ(action.GetState(), BaseActionTrigger::STATE_ACTION) << "a reset does not leave the action";
    EXPECT_EQ(player->contextActions.size(), 1u);

    action.holdAction = false;
    // Three frames are enough to act, to finish and to give the player back.
    for (int frame = 0; frame < 3; ++frame)
        Frame(action);
    EXPECT_EQ(action.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(action.GetState(), BaseActionTrigger::STATE_IDLE);
    EXPECT_FALSE(action.IsSyncListener());
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    // The same sync point as before, now after the run. The count stays at 1 because the trigger
    // has left the list of listeners.
    SyncPoint(AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "finish");
    EXPECT_EQ(action.syncPointsHeard, 1) << "deaf again once the player is back";
}

TEST_F(ActionTriggerTest, TheStartPlacementIsAppliedAndThePlayerIsRegisteredAtInitWhateverTheKeys)
{
    TestAction action;
    action.startPosition = Vector3(1, 2, 3);
    action.startRotation = Quaternion(Vector3::Y_AXIS, 0.5f);
    action.holdAction = true;
    action.SetState(BaseActionTrigger::STATE_SWITCHTOCONTEXT);
    Frame(action);
    EXPECT_EQ(player->GetPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(player->GetCurrentAngleY(), 0.5f, 1e-5f);

    TestAction plain;
    plain.SetScale(Vector3(2, 2, 2));
    // registerPlayerOnInit is not set here, and still the player is registered once.
    plain.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    ASSERT_EQ(plain.GetRegistry().size(), 1u);
    EXPECT_EQ(plain.GetRegistry()[0].elements.size(), 1u);

    TestAction twice;
    twice.SetScale(Vector3(2, 2, 2));
    twice.registerPlayerOnInit = true;
    // Outside the trigger during the init, so the enter events come only from the frame after he
    // is moved in. Each of the two registrations then brings its own enter followed by its own
    // inside.
    player->SetPosition(Vector3(9, 0, 0));
    twice.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    player->SetPosition(Vector3::ZERO);
    Frame(twice);
    EXPECT_EQ(twice.events, (std::vector<int>{GameEvent::TYPE_INIT, GameEvent::TYPE_TRIGGERENTER,
                                              GameEvent::TYPE_TRIGGERINSIDE, GameEvent::TYPE_TRIGGERENTER,
                                              GameEvent::TYPE_TRIGGERINSIDE}))
        << "registered twice, the player's events arrive twice";
}

// The action's camera is cut to with importance 0 for the run, made active,
// and popped and made inactive when the player is given back; a pointer to
// an element that is no camera leaves the stack alone.
TEST_F(ActionTriggerTest, TheActionCameraIsCutToForTheRunAndPoppedAfterIt)
{
    CameraManager& cameras = CameraManager::Instance();
    CameraElement below;
    below.SetName("Below");
    below.Create();
    // A camera underneath, so that popping the action's camera has something to return to and the
    // order of the stack can be checked.
    ASSERT_TRUE(cameras.PushCameraAndSetActive(below.GetCamera(), false, 0.0f, 0, 360.0f));
    CameraElement own;
    own.SetName("ActionCam");
    own.Create();
    // An element that can be found by name but has no camera, for the second half of the test.
    TriggerTest::Walker plain("Plain");

    TestAction action;
    action.cameraGameElement = String("ActionCam");
    action.holdAction = true;
    Frame(action); // the first update asks for idle
    action.SetState(BaseActionTrigger::STATE_SWITCHTOCONTEXT);
    Frame(action);
    EXPECT_TRUE(own.active);
    EXPECT_EQ(cameras.GetActiveCamera(true), own.GetCamera());
    EXPECT_EQ(cameras.GetActiveCameraImportance(), 0);
    // Checked again after the pop: neither way may blend, so a running animation would mean that
    // the change was not a cut.
    EXPECT_FALSE(cameras.IsAnimating()) << "a cut";
    action.holdAction = false;
    for (int frame = 0; frame < 3; ++frame)
        Frame(action);
    ASSERT_EQ(action.codes, (Codes{0, 3, 1}));
    EXPECT_FALSE(own.active);
    EXPECT_FALSE(cameras.IsCameraOnStack(own.GetCamera()));
    EXPECT_EQ(cameras.GetActiveCamera(true), below.GetCamera());
    EXPECT_FALSE(cameras.IsAnimating());

    TestAction notACamera;
    notACamera.cameraGameElement = String("Plain");
    Frame(notACamera);
    notACamera.SetState(BaseActionTrigger::STATE_SWITCHTOCONTEXT);
    Frame(notACamera);
    // Only the camera underneath is on the stack. The name led to an element, but not to one that
    // can be pushed, and the run goes through to the same three codes all the same.
    EXPECT_EQ(cameras.GetCameraStack().size(), 1u);
    for (int frame = 0; frame < 3; ++frame)
        Frame(notACamera);
    EXPECT_EQ(notACamera.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(cameras.GetCameraStack().size(), 1u);
    // The cameras belong to elements local to this test, so the stack is emptied before they go.
    cameras.ResetStack();
}

TEST_F(ActionTriggerTest, TheLevelKeysSetBothPlacementsAndTheCameraAndTheHandlesMoveThem)
{
    // Rotations are written as x, y, z, w. The values 0.6 and 0.8 make a unit quaternion, since
    // 0.36 + 0.64 = 1, so they stay the same even if they are normalised.
    SerializationTest::StringFile file("[BaseActionTrigger] \"A\"\n{\n"
                                       "\"Start Position\" 1 2 3\n"
                                       "\"Start Rotation\" 0 0.6 0 0.8\n"
                                       "\"Target Position\" 4 5 6\n"
                                       "\"Target Rotation\" 0.6 0 0 0.8\n"
                                       "[Camera] \"Unknown\"\n{\n"
                                       "[GameElementPointer] \"camera\"\n{\n"
                                       "\"GameElementsCount\" 1\n"
                                       "\"Element0\" \"HandWrittenCam\"\n"
                                       "}\n}\n"
                                       "}\n");
    AsciiSerializer reader(&file, false);
    TestAction read;
    read.Serialize(&reader, "A");
    // Made only after the trigger has been read. The trigger keeps the name, and the element is
    // looked up when it is asked for, so the order in the level does not matter.
    CameraElement handWritten;
    handWritten.SetName("HandWrittenCam");
    handWritten.Create();
    EXPECT_EQ(TriggerElement::ResolveCameraElement(read.cameraGameElement), &handWritten);
    EXPECT_EQ(read.startPosition, Vector3(1, 2, 3));
    EXPECT_EQ(read.startRotation, Quaternion(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(read.targetPosition, Vector3(4, 5, 6));
    EXPECT_EQ(read.targetRotation, Quaternion(0.6f, 0, 0, 0.8f));

    // The camera's name goes through the level file.
    CameraElement own;
    own.SetName("KeyedCam");
    own.Create();
    TestAction written;
    written.cameraGameElement = String("KeyedCam");
    SerializationTest::StringFile out;
    {
        // The inner scope ends the writer before its text is used.
        AsciiSerializer writer(&out, true);
        written.Serialize(&writer, "A");
    }
    SerializationTest::StringFile in(out.text);
    AsciiSerializer cameraReader(&in, false);
    // Read into the same trigger as before, so the new camera name has to replace the one from the
    // handwritten text.
    read.Serialize(&cameraReader, "A");
    EXPECT_EQ(TriggerElement::ResolveCameraElement(read.cameraGameElement), &own);

    // Handle 1 is the target, handle 2 the start, handle 0 the trigger itself.
    read.SetSubPosition(Vector3(7, 8, 9), 1);
    read.SetSubRotation(Quaternion(0, 0, 0.6f, 0.8f), 1);
    read.SetSubPosition(Vector3(-1, -2, -3), 2);
    read.SetSubRotation(Quaternion(0.8f, 0, 0, 0.6f), 2);
    read.SetSubPosition(Vector3(10, 11, 12), 0);
    EXPECT_EQ(read.targetPosition, Vector3(7, 8, 9));
    EXPECT_EQ(read.targetRotation, Quaternion(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(read.startPosition, Vector3(-1, -2, -3));
    EXPECT_EQ(read.startRotation, Quaternion(0.8f, 0, 0, 0.6f));
    EXPECT_EQ(read.GetPosition(), Vector3(10, 11, 12));
    EXPECT_EQ(read.GetSubPosition(1), Vector3(7, 8, 9));
    EXPECT_EQ(read.GetSubPosition(2), Vector3(-1, -2, -3));
    EXPECT_EQ(read.GetSubPosition(0), Vector3(10, 11, 12));
    EXPECT_EQ(read.GetSubRotation(1), Quaternion(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(read.GetSubRotation(2), Quaternion(0.8f, 0, 0, 0.6f));
}

// A jump trigger that records its outcome events.
class RecordingJump : public JumpTrigger
{
public:
    // Only listens in; the steps of the real jump stay as they are, unlike in TestAction, which
    // replaces them.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        JumpTrigger::OnEvent(event);
    }
    Codes codes;
};

class JumpTriggerTest : public ActionTriggerTest
{
protected:
    // The player is outside the trigger, at x = 9, during the init and the first frame, which
    // brings the trigger to idle. A test moves him to the origin to put him inside. From start to
    // target is (4, 1, 0), which is straight along +x once the rise is left out.
    JumpTriggerTest()
    {
        jump.SetScale(Vector3(2, 2, 2));
        jump.startPosition = Vector3(0, 0, 1);
        jump.targetPosition = Vector3(4, 1, 1);
        player->SetPosition(Vector3(9, 0, 0));
        jump.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame(jump);
    }
    // The A-button prompt asked for in this frame, else empty.
    std::string Prompt() const
    {
        const Hud& hud = Hud::Instance();
        // The HUD's flag for this frame decides, and the button's text is read only when the flag
        // is set.
        return hud.buttonATextCalled ? hud.buttonA->GetText() : "";
    }

    RecordingJump jump;
};

TEST_F(JumpTriggerTest, MadeByTheFactory)
{
    // The caller owns what the factory makes. An unknown name or another type would leave the cast
    // with null.
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("JumpTrigger", true));
    EXPECT_NE(dynamic_cast<JumpTrigger*>(made.get()), nullptr);
}

TEST_F(JumpTriggerTest, ThePromptShowsOnlyWhenTheJumpCanStartAndAPressesElsewhereDoNothing)
{
    // Fetched by its id, so the test does not depend on the wording or the language.
    const std::string text = TextManager::Instance().GetText(JumpTrigger::PROMPT_TEXT_ID, 0);
    Frame(jump, true);
    EXPECT_EQ(Prompt(), "") << "outside";
    player->SetPosition(Vector3::ZERO);
    Frame(jump);
    EXPECT_EQ(Prompt(), text);

    // The conditions are blocked one at a time, each with a press in the same frame, and the
    // prompt must come back when both are lifted.
    player->isAllowedToStartMinigame = false;
    Frame(jump, true);
    EXPECT_EQ(Prompt(), "");
    player->isAllowedToStartMinigame = true;
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, true); // sensing
    // Makes sure that the parameter really puts the player into sensing; without that the missing
    // prompt would prove nothing.
    ASSERT_TRUE(player->IsSensing());
    Frame(jump, true);
    EXPECT_EQ(Prompt(), "");
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, false);
    Frame(jump);
    EXPECT_EQ(Prompt(), text);
    // Still idle after three presses: one outside, one while not allowed and one while sensing.
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_IDLE);
    EXPECT_TRUE(jump.codes.empty());
}

TEST_F(JumpTriggerTest, TheJumpTurnsTowardTheLandingAndSetsThePlayerDownExactlyOnIt)
{
    player->SetPosition(Vector3::ZERO);
    Frame(jump, true);
    EXPECT_EQ(jump.codes, Codes{0});
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_ACTION) << "placed, prepared and jumping in the frame of the press";
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 1));
    EXPECT_NEAR(player->GetCurrentAngleY(), Math::HALF_PI, 1e-5f) << "the flat direction, not the rise";
    EXPECT_EQ(player->contextActions.size(), 1u);

    // Moved on purpose: the trigger must not touch his position during the jump, and at the end it
    // must set him on the target from wherever he is.
    player->SetPosition(Vector3(2, 5, 0)); // wherever the animation took him
    // The frame of the press does not count towards the time. Five frames of 0.25 s make 1.25,
    // still short of 1.5; the sixth reaches it and lands him.
    for (int frame = 0; frame < 5; ++frame)
        Frame(jump);
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_ACTION) << "1.25 s of 1.5";
    EXPECT_EQ(Prompt(), "") << "no prompt while the jump runs";
    EXPECT_EQ(player->GetPosition(), Vector3(2, 5, 0));
    Frame(jump);
    EXPECT_EQ(player->GetPosition(), Vector3(4, 1, 1));
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_FINISH);
    Frame(jump);
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_IDLE);
    // Started and ended only. A jump cannot be lost or won, so no outcome stands between the two
    // codes, unlike in TestAction.
    EXPECT_EQ(jump.codes, (Codes{0, 1})) << "no success or failure";
    EXPECT_TRUE(player->contextActions.empty());
}

// On the player's figure the press plays the jump, the rockfall's dodge clip,
// timed for 1.5 s from the frame of the press.
class JumpFigureTest : public MinigameFigureTest
{
};

TEST_F(JumpFigureTest, ThePressPlaysTheJumpUntilTheLanding)
{
    RecordingJump jump;
    jump.SetScale(Vector3(2, 2, 2));
    jump.targetPosition = Vector3(0, 0, 3);
    player->SetPosition(Vector3(9, 0, 0));
    jump.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    // A first update with the player still outside, so that the trigger is idle before the press.
    Advance(jump, 0.25f);
    player->SetPosition(Vector3::ZERO);
    mapper.values[JumpTrigger::ACTION_A_PRESSED] = 1.0f;
    Advance(jump, 0.25f);
    mapper.values[JumpTrigger::ACTION_A_PRESSED] = 0.0f;
    ASSERT_EQ(jump.GetState(), BaseActionTrigger::STATE_ACTION);
    // A step of no time: the clip can be read from the figure while the jump's timer stays at 0,
    // as the last check expects.
    Advance(jump, 0.0f);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_ROCKFALL_SUCCESSFUL);
    EXPECT_FLOAT_EQ(jump.jumpAnimTime, 1.5f);
    EXPECT_FLOAT_EQ(jump.actionTimer, 0.0f);
}

// Only x and z count. For +X the yaw is a quarter turn, for -X the same with a minus sign, and -Z
// must give PI and not -PI, as the values are compared directly. Straight up has no flat
// direction, so the start yaw of 0.7 comes back; it is passed in the other cases too and must not
// show in their results.
TEST(JumpTrigger, TheYawTurnsTheZAxisOntoTheFlatDirection)
{
    const struct
    {
        const char* what;
        Vector3 direction;
        float expected;
    } cases[] = {
        {"+Z", Vector3(0, 0, 1), 0.0f},
        {"+X", Vector3(1, 0, 0), Math::HALF_PI},
        {"-X", Vector3(-1, 0, 0), -Math::HALF_PI},
        {"-Z", Vector3(0, 0, -1), Math::PI},
        {"1 m up and 1 m ahead", Vector3(0, 1, 1), 0.0f},
        {"straight above keeps the start yaw", Vector3(0, 1, 0), 0.7f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(JumpTrigger::CalculateTargetAngle(c.direction, 0.7f), c.expected, 1e-5f) << c.what;
}

} // namespace
