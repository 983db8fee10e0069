// The ledge: the start, the walk by the stick along the ledge with the
// animations' own motion, arrival and going back on a straight ledge and on a
// spline, the stick kept while the camera changes, the death on the ledge and
// the cracking sounds' timer.
#include "Game/GameElements/Triggers/BalanceSideTrigger.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/MinigameFigureFixture.h"
#include "tests/Game/GameElements/MinigameSoundFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;
// Controllers, fader, ledge and sounds are all stepped by this same amount, so a frame count times
// LEDGE_FRAME is the game time that passed.
constexpr float LEDGE_FRAME = 1.0f / 30.0f;

// Keeps the integers of the minigame events in the order they are sent. In the tests below a walk
// gives 0 when it starts, then 3 for the target end or 2 for the start end, and 1 last; a death on
// the ledge adds nothing after the 0.
class RecordingLedge : public BalanceSideTrigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        // Noted before the base class handles the event, so an event sent from inside that
        // handling would still come later in the list.
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        BalanceSideTrigger::OnEvent(event);
    }
    // Grows over the whole test; a test that walks more than once clears it between the walks.
    Codes codes;
};

// The left-side set, shaped as the right-side one.
const std::vector<MinigameFigure::Clip> LEFT_SIDE_CLIPS = {
    {"balance_side_left_start", 0.5f, false, 0.0f, "balanceStart"},
    {"balance_side_left_idle", 1.0f, true},
    {"balance_side_left_loop", 1.0f, true, 1.0f},
    {"balance_side_left_loop_back", 1.0f, true, 1.0f},
    {"balance_side_left_stop", 0.5f, false, 0.0f, "balanceStop"},
    {"balance_side_left_fall", 1.0f, false, 0.0f, "finish"},
};

// Sets up a ledge from the origin to 5 m along +Z with the player standing on its start. Tests
// drive it only through Frame, Hold, Start and Stop, or call Update themselves when they need just
// the input without a walk.
class BalanceSideTest : public MinigameFigureTest
{
protected:
    BalanceSideTest() : MinigameFigureTest(LEFT_SIDE_CLIPS)
    {
        Hud::Instance().Init();
        ledge.SetScale(Vector3(2, 2, 2));
        // The element's own yaw of 0.3 differs from the target's 1.0, so the final facing tells
        // which end he left by: 1.0 after arriving, 0.3 after going back.
        ledge.SetRotation(Quaternion(Vector3::Y_AXIS, 0.3f));
        ledge.startPosition = Vector3::ZERO;
        ledge.targetPosition = Vector3(0, 0, 5);
        ledge.targetRotation = Quaternion(Vector3::Y_AXIS, 1.0f);
        // He spends the first frame after the init event 9 m off, well away from a ledge of scale
        // 2, and is put on the start only afterwards.
        player->SetPosition(Vector3(9, 0, 0));
        ledge.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
        player->ForcePosition(Vector3::ZERO);
        // The facing is kept by the states across players: set it.
        player->ForceAngleY(0.0f);
    }
    ~BalanceSideTest() override
    {
        // Done while the player of the base fixture still exists, because a test may end in the
        // middle of a walk and Reset then has to take him out of the minigame.
        ledge.Reset();
        // The fader is one instance shared by all tests; the death test fades it, and its alpha
        // would otherwise carry over into the next test.
        ScreenFader::Instance().SetAlpha(1.0f);
    }
    // One game frame. The stick and button are set and read before the ledge is advanced, so it
    // acts on this frame's input, and the sounds come last so that they follow what the ledge did.
    void Frame(float stickX = 0.0f, float stickY = 0.0f, bool a = false)
    {
        // Set in every frame, so a call without arguments lets the stick go.
        controllers.Stick(stickX, stickY);
        if (a)
            controllers.TapA();
        controllers.Read(LEDGE_FRAME);
        ScreenFader::Instance().Update(LEDGE_FRAME);
        Advance(ledge, LEDGE_FRAME);
        SoundTest::SoundFrame(LEDGE_FRAME);
    }
    // Frames with the stick until the state is left or the time is up.
    int Hold(float stickX, float stickY, unsigned whileState, float seconds = 10.0f)
    {
        // The state is tested before each frame: if the ledge is already in another state, no
        // frame runs and the result is 0. The default limit of 10 s is about 300 frames, twice
        // what the 5 m walk needs, and keeps a ledge that never changes state from hanging the
        // test.
        int frames = 0;
        for (; frames * LEDGE_FRAME < seconds && ledge.GetState() == whileState; ++frames)
            Frame(stickX, stickY);
        return frames;
    }
    // Pressed A and stood up on the ledge, ready to move.
    void Start()
    {
        // A start takes two frames: the one with the press moves him to his place, and the event
        // with code 0 has arrived after the next.
        Frame(0.0f, 0.0f, true);
        Frame();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run afterwards.
        ASSERT_EQ(ledge.codes, Codes{0});
        EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_START);
        // The start clip decides when this state ends; 2 s is only an upper limit, and the check
        // below catches a ledge still preparing by then.
        Hold(0.0f, 0.0f, BalanceSideTrigger::STATE_PREPARE, 2.0f);
        ASSERT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_BALANCE_IDLE);
        // The idle animation is checked one frame after the change of state.
        Frame();
        EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_IDLE);
    }
    // Through the stop animation to the end.
    void Stop() { Hold(0.0f, 0.0f, BalanceSideTrigger::STATE_SWITCHFROMCONTEXT, 2.0f); }

    MinigameInput::WiiControllers controllers;
    // Built from the base fixture's disc, which exists by then because base classes are
    // constructed before members.
    MinigameSound::Engine sounds{disc.disc};
    // Declared last and so destroyed first, while the controllers and the sound engine are still
    // there.
    RecordingLedge ledge;
};

// The text names only targetPosition, so everything else checked here comes from the element's
// placement or from the defaults.
TEST_F(BalanceSideTest, MadeByTheFactoryAndAZeroStartTakesTheElementsPlacement)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("BalanceSideTrigger", true));
    EXPECT_NE(dynamic_cast<BalanceSideTrigger*>(made.get()), nullptr);

    BalanceSideTrigger read;
    read.SetPosition(Vector3(1, 2, 3));
    read.SetRotation(Quaternion(Vector3::Y_AXIS, 0.5f));
    SerializationTest::StringFile file("[BalanceSideTrigger] \"L\"\n{\n\"targetPosition\" 0 0 4\n}\n");
    AsciiSerializer reader(&file, false);
    read.Serialize(&reader, "L");
    EXPECT_EQ(read.startPosition, Vector3(1, 2, 3));
    EXPECT_EQ(read.startRotation, read.GetRotation());
    // The default fade time, which the death test below counts on for its two seconds of black.
    EXPECT_FLOAT_EQ(read.fadeOutTime, 2.0f);
}

TEST_F(BalanceSideTest, TheStraightLedgeIsWalkedToItsEndAndThePlayerPlacedOnTheTarget)
{
    // Start leaves him in the idle state with the stick released, so the frames counted below are
    // nearly the whole walk.
    Start();
    EXPECT_EQ(player->isInMinigame, 1);
    EXPECT_EQ(player->GetPosition(), Vector3::ZERO) << "on the start";
    // The ledge runs along +Z, which is yaw 0, and the right side adds a quarter turn to the left
    // of it, giving -pi/2.
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), -0.5f * Math::PI), 0.0f, 1e-4f)
        << "turned sideways";
    // The first frame with the stick changes the state, the second shows the animation that
    // belongs to it.
    Frame(0.0f, 1.0f);
    Frame(0.0f, 1.0f);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_LOOP);
    // The loop clip lasts 1 s and carries him 1 m, so 5 m take 5 s or 150 frames. The tolerance of
    // 0.2 s is 6 frames, which covers the two frames walked before the count begins.
    const int frames = Hold(0.0f, 1.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
    EXPECT_NEAR(frames * LEDGE_FRAME, 5.0f, 0.2f) << "a metre a second";
    // At the end of the ledge the stop clip starts at once and he is already out of the minigame,
    // although the placing on the target is checked only after the clip is through.
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_STOP);
    EXPECT_EQ(player->isInMinigame, 0);
    Stop();
    EXPECT_EQ(ledge.codes, (Codes{0, 3, 1}));
    // Compared exactly: he is set on the target and not left where the last step of the animation
    // took him.
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 5));
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 1.0f), 0.0f, 1e-4f);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_IDLE);
    // After the walk the ledge must no longer listen to the animation's sync events, or a later
    // clip of the player could reach it.
    EXPECT_FALSE(ledge.IsSyncListener());
    EXPECT_FLOAT_EQ(player->speedFactor, 1.0f);
}

TEST_F(BalanceSideTest, EachSidePlaysItsOwnAnimationsAndTurnsItsOwnWay)
{
    using Anim = PlayerAnimationController;
    // The yaw is the turn relative to the ledge, not a world angle; the ledge's own direction is
    // added in the loop.
    const struct
    {
        bool left;
        float yaw;
        Anim::AnimationId start, idle, loop, back, stop;
    } sides[] = {
        {false, -0.5f * Math::PI, Anim::ANIM_BALANCE_SIDE_RIGHT_START, Anim::ANIM_BALANCE_SIDE_RIGHT_IDLE,
         Anim::ANIM_BALANCE_SIDE_RIGHT_LOOP, Anim::ANIM_BALANCE_SIDE_RIGHT_LOOP_BACK,
         Anim::ANIM_BALANCE_SIDE_RIGHT_STOP},
        {true, 0.5f * Math::PI, Anim::ANIM_BALANCE_SIDE_LEFT_START, Anim::ANIM_BALANCE_SIDE_LEFT_IDLE,
         Anim::ANIM_BALANCE_SIDE_LEFT_LOOP, Anim::ANIM_BALANCE_SIDE_LEFT_LOOP_BACK,
         Anim::ANIM_BALANCE_SIDE_LEFT_STOP},
    };
    // A ledge along +X: the yaw is the side's turn added to the ledge's own.
    ledge.targetPosition = Vector3(5, 0, 0);
    // Both sides are walked with the same ledge object, so the second pass also shows that a
    // finished walk leaves it ready for another.
    for (const auto& side : sides)
    {
        ledge.useLeftSideAnims = side.left;
        ledge.codes.clear();
        // After the first pass he stands on the target. He is put back by hand and the inside
        // event is sent by hand too, instead of walking him out of the trigger and in again.
        player->ForcePosition(Vector3::ZERO);
        player->ForceAngleY(0.5f * Math::PI);
        ledge.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE));
        Frame(0.0f, 0.0f, true);
        Frame();
        ASSERT_EQ(ledge.codes, Codes{0}) << side.left;
        EXPECT_EQ(Playing(), side.start) << side.left;
        // The ledge along +X has yaw pi/2. The right side gives pi/2 - pi/2 = 0, the left side
        // pi/2 + pi/2 = pi.
        const float yaw = 0.5f * Math::PI + side.yaw;
        EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), yaw), 0.0f, 1e-4f) << side.left;
        Hold(0.0f, 0.0f, BalanceSideTrigger::STATE_PREPARE, 2.0f);
        Frame();
        EXPECT_EQ(Playing(), side.idle) << side.left;
        // The ledge lies along world X here, so the stick's X moves him and its Y would be across.
        // As before, each change of animation is given two frames.
        Frame(1.0f, 0.0f);
        Frame(1.0f, 0.0f);
        EXPECT_EQ(Playing(), side.loop) << side.left;
        // Straight from forward to backward, without letting the stick go in between.
        Frame(-1.0f, 0.0f);
        Frame(-1.0f, 0.0f);
        EXPECT_EQ(Playing(), side.back) << side.left;
        Frame();
        Frame();
        EXPECT_EQ(Playing(), side.idle) << side.left << ": standing again";
        // Two calls are needed because Hold stops as soon as the state differs from the one given:
        // the first lasts until he begins to move, the second until he reaches the end.
        Hold(1.0f, 0.0f, BalanceSideTrigger::STATE_BALANCE_IDLE, 1.0f);
        Hold(1.0f, 0.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
        EXPECT_EQ(Playing(), side.stop) << side.left;
        Stop();
        EXPECT_EQ(ledge.codes, (Codes{0, 3, 1})) << side.left;
        EXPECT_EQ(player->GetPosition(), Vector3(5, 0, 0)) << side.left;
    }
    // The left side's fall.
    player->ForcePosition(Vector3::ZERO);
    player->ForceAngleY(0.5f * Math::PI);
    ledge.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE));
    Frame(0.0f, 0.0f, true);
    Frame();
    Hold(0.0f, 0.0f, BalanceSideTrigger::STATE_PREPARE, 2.0f);
    // Life is set from outside, without a hit; the ledge has to notice it in its next update.
    player->currentLife = 0.0f;
    Frame();
    EXPECT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_FINISH);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_FALL);
}

TEST_F(BalanceSideTest, OnlyAPlayerFacingAlongTheLedgeStartsItWithA)
{
    // Facing along the ledge within the limit of |facing + ledge| >= 1.55, that is 1.3682 rad off it.
    const struct
    {
        const char* what;
        // The sum of two unit vectors at an angle a has the length 2 cos(a/2). For 1.34 that is 2
        // cos(0.67) = 1.568, above 1.55, so he starts; for 1.40 it is 2 cos(0.70) = 1.530, so he
        // does not.
        float yaw;
        bool a;
        bool starts;
    } cases[] = {
        {"along the ledge", 0.0f, true, true},
        {"1.34 off to the left", 1.34f, true, true},
        {"1.34 off to the right", -1.34f, true, true},
        {"1.40 off", 1.40f, true, false},
        {"facing back", Math::PI, true, false},
        {"without A", 0.0f, false, false},
    };
    // The element stands beside the start: the facing is measured from the element.
    ledge.startPosition = Vector3(-3, 0, 0);
    // From the element at the origin the target lies at yaw 0. From the start at x = -3 it would
    // lie at about 0.54, and then -1.34 would be refused and 1.40 accepted, so the cases tell the
    // two ways apart.
    ledge.targetPosition = Vector3(0, 0, 5);
    for (const auto& c : cases)
    {
        ledge.codes.clear();
        player->ForcePosition(Vector3::ZERO);
        player->ForceAngleY(c.yaw);
        ledge.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE));
        Frame(0.0f, 0.0f, c.a);
        if (c.starts)
        {
            // First a step of 0.1 from the element along the ledge's line back.
            const Vector3 step = (Vector3(0, 0, 5) - Vector3(-3, 0, 0)) * (0.1f / std::sqrt(34.0f));
            // Unlike the facing, the step follows the line from start to target. That line is (3,
            // 0, 5) with length sqrt(9 + 25) = sqrt(34), so he ends at about (-0.051, 0, -0.086).
            EXPECT_NEAR((player->GetPosition() - (Vector3::ZERO - step)).Length(), 0.0f, 1e-4f) << c.what;
        }
        // The step is already made in the frame of the press, but the start event is checked only
        // after this one.
        Frame();
        EXPECT_EQ(ledge.codes, c.starts ? Codes{0} : Codes{}) << c.what;
        EXPECT_EQ(ledge.GetState() != BalanceSideTrigger::STATE_IDLE, c.starts) << c.what;
        if (c.starts)
        {
            // Breaks the walk off, which must free the player, and the init event then readies the
            // ledge for the next case.
            ledge.Reset();
            EXPECT_EQ(player->isInMinigame, 0) << c.what;
            ledge.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        }
    }
}

TEST_F(BalanceSideTest, TheStickIsTurnedIntoTheWorldByTheCamerasView)
{
    // The ledge runs along +X; the stick's Y is away from the viewer.
    const float diagonal = std::sqrt(0.5f);
    const struct
    {
        const char* what;
        // Need not be level or of unit length: one case looks steeply down.
        Vector3 view;
        float x, y;
        // The part of the turned stick that lies along the ledge, here its world X. For the view
        // (1, -3, 1) the height is dropped and the rest normalised to (0.707, 0, 0.707); a stick
        // 0.6 up then gives 0.6 * 0.707 = 0.424.
        float expected;
    } cases[] = {
        {"looking along +Z, stick right", Vector3(0, 0, 1), 1.0f, 0.0f, 1.0f},
        {"looking along +Z, stick up", Vector3(0, 0, 1), 0.0f, 1.0f, 0.0f},
        {"looking along +X, stick up", Vector3(1, 0, 0), 0.0f, 1.0f, 1.0f},
        {"looking along +X, stick right", Vector3(1, 0, 0), 1.0f, 0.0f, 0.0f},
        {"looking along -X, stick up", Vector3(-1, 0, 0), 0.0f, 1.0f, -1.0f},
        {"looking along -Z, stick right", Vector3(0, 0, -1), 1.0f, 0.0f, -1.0f},
        {"looking down between +X and +Z, stick half up", Vector3(1, -3, 1), 0.0f, 0.6f, 0.6f * diagonal},
        {"looking between +X and +Z, stick up", Vector3(diagonal, 0, diagonal), 0.0f, 1.0f, diagonal},
        {"looking between +X and -Z, stick up", Vector3(diagonal, 0, -diagonal), 0.0f, 1.0f, diagonal},
        {"looking between -X and +Z, stick right", Vector3(-diagonal, 0, diagonal), 1.0f, 0.0f, diagonal},
    };
    ledge.targetPosition = Vector3(5, 0, 0);
    Camera view;
    for (const auto& c : cases)
    {
        // The camera is handed to the ledge directly and never becomes the active one, so only its
        // direction matters.
        view.direction = c.view;
        ledge.shouldSwitchInput = false;
        ledge.currentBalanceCamera = &view;
        // Pretends that a walk is under way, so that Update turns the stick into input without a
        // start sequence.
        ledge.startedContextAction = true;
        controllers.Stick(c.x, c.y);
        controllers.Read(LEDGE_FRAME);
        // With no time passing, only the input is worked out and nothing moves on.
        ledge.Update(0.0f);
        float input = 0.0f;
        ledge.GetInput(input);
        EXPECT_NEAR(input, c.expected, 1e-4f) << c.what;
    }
    // The camera is a local of this test and is gone before the fixture resets the ledge, so the
    // ledge must not keep a pointer to it. The flag goes too, since there is no walk to end.
    ledge.currentBalanceCamera = nullptr;
    ledge.startedContextAction = false;
}

TEST_F(BalanceSideTest, ItsCameraIsCutToForTheWalkAndPoppedAfterIt)
{
    CameraManager& cameras = CameraManager::Instance();
    CameraElement below;
    below.SetName("LedgeBelow");
    below.Create();
    // Something has to lie under the ledge's camera on the stack, or there would be nothing to
    // return to when it is popped.
    ASSERT_TRUE(cameras.PushCameraAndSetActive(below.GetCamera(), false, 0.0f, 0, 360.0f));
    CameraElement own;
    own.SetName("LedgeCam");
    own.Create();
    // The ledge finds its camera by this name, so the element must be created under it before the
    // walk starts.
    ledge.cameraGameElement = String("LedgeCam");
    Start();
    EXPECT_TRUE(own.active);
    EXPECT_EQ(cameras.GetActiveCamera(true), own.GetCamera());
    EXPECT_EQ(ledge.currentBalanceCamera, own.GetCamera());
    EXPECT_FALSE(cameras.IsAnimating()) << "a cut";
    // Looking along +Z makes stick up point along the ledge; otherwise the walk below might not
    // move at all.
    ledge.currentBalanceCamera->direction = Vector3::Z_AXIS;
    Frame(0.0f, 1.0f);
    Hold(0.0f, 1.0f, BalanceSideTrigger::STATE_BALANCE_IDLE, 1.0f);
    Hold(0.0f, 1.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
    Stop();
    ASSERT_EQ(ledge.codes, (Codes{0, 3, 1}));
    EXPECT_FALSE(own.active);
    EXPECT_FALSE(cameras.IsCameraOnStack(own.GetCamera()));
    EXPECT_EQ(cameras.GetActiveCamera(true), below.GetCamera());
    EXPECT_FALSE(cameras.IsAnimating()) << "popped at once";
    EXPECT_EQ(ledge.currentBalanceCamera, nullptr);
    // The manager outlives the two camera elements of this test, so their cameras must not stay on
    // its stack.
    cameras.ResetStack();
}

TEST_F(BalanceSideTest, GoingBackFailsOnlyBeyondTheMarginAndStepsOffBehindTheStart)
{
    Start();
    // At 1 m a second a frame is about 0.033 m. Three frames, the first of which may only change
    // the state, take him between one and two steps back, still inside the margin.
    Frame(0.0f, -1.0f);
    Frame(0.0f, -1.0f);
    Frame(0.0f, -1.0f);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_LOOP_BACK);
    EXPECT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_BALANCE_MOVE) << "a few centimetres back";
    EXPECT_LT(player->GetPosition().z, -0.03f);
    Hold(0.0f, -1.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
    // The margin is 0.1 m behind the start. He is stopped in the first frames past it, so the
    // overshoot stays within two steps: 0.1 + 2 * 0.033 = 0.167.
    EXPECT_LT(player->GetPosition().z, -0.1f);
    EXPECT_GT(player->GetPosition().z, -0.17f);
    Stop();
    EXPECT_EQ(ledge.codes, (Codes{0, 2, 1}));
    // Whatever the overshoot, he is then set exactly 0.2 m behind the start.
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, -0.2f));
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 0.3f), 0.0f, 1e-4f) << "as the element faces";
}

TEST_F(BalanceSideTest, AStickAcrossTheLedgeDoesNotMoveHim)
{
    Start();
    // Half a second of full stick along X. The ledge runs along Z, so nothing of it lies along the
    // ledge and the state must stay idle.
    for (int frame = 0; frame < 15; ++frame)
        Frame(1.0f, 0.0f);
    EXPECT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_BALANCE_IDLE);
    EXPECT_EQ(player->GetPosition(), Vector3::ZERO);
}

TEST_F(BalanceSideTest, TheStickHeldAsAtTheCameraChangeKeepsHimGoing)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool keeps;
    };
    // Held at the change: straight to the side, across the ledge.
    for (const Case& c : {Case{"the same", 1.0f, 0.0f, true}, Case{"half way the same", 0.5f, 0.0f, true},
                          Case{"30 degrees off", 0.866f, 0.5f, true}, Case{"50 degrees off", 0.643f, 0.766f, false},
                          Case{"released", 0.05f, 0.0f, false}})
    {
        // Set again for each case, because Update clears it as soon as the stick no longer
        // matches.
        ledge.shouldSwitchInput = true;
        // The stick as it was when the camera changed. It points across this ledge, so any
        // movement can come only from the kept input and not from the stick itself.
        ledge.initialInput = Vector3(1, 0, 0);
        ledge.currentBalanceCamera = nullptr;
        ledge.startedContextAction = true;
        controllers.Stick(c.x, c.y);
        controllers.Read(LEDGE_FRAME);
        ledge.Update(0.0f);
        EXPECT_EQ(ledge.shouldSwitchInput, c.keeps) << c.what;
        float input = 0.0f;
        ledge.GetInput(input);
        // While kept, the input is a full 1 even with the stick half way. Once dropped, the stick
        // counts as it is, and without a camera its Y runs along this ledge: 0.766 for the case 50
        // degrees off, 0 for the released one.
        EXPECT_NEAR(input, c.keeps ? 1.0f : c.y, 1e-5f) << c.what;
    }
    ledge.startedContextAction = false;
}

TEST_F(BalanceSideTest, OnASplineTheWalkStartsAlongItAndEndsAtEitherEnd)
{
    ledge.useSpline = true;
    ledge.spline.AddPoints(3);
    // Points at z = 0, 2.5 and 5, so the spline covers the same 5 m as the straight ledge.
    for (unsigned i = 0; i < 3; ++i)
        ledge.spline.SetPoint(i, Vector3(0, 0, 2.5f * static_cast<float>(i)));
    ASSERT_NEAR(ledge.spline.GetTotalArcLength(), 5.0f, 1e-3f);
    Start();
    // The position is a share of the length: 0.02 of 5 m is the 0.1 m checked next. Starting a
    // little way in keeps him off the 0 that means he has gone back to the start.
    EXPECT_NEAR(ledge.playerPositionOnSpline, 0.02f, 1e-5f);
    EXPECT_NEAR(player->GetPosition().z, 0.1f, 1e-3f);
    Frame(0.0f, -1.0f);
    Hold(0.0f, -1.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
    // Exactly 0, so a step past the beginning is held at the end of the spline; unlike the
    // straight ledge there is no margin behind the start.
    EXPECT_EQ(ledge.playerPositionOnSpline, 0.0f);
    Stop();
    EXPECT_EQ(ledge.codes, (Codes{0, 2, 1}));

    // The second walk uses the same ledge and spline, so it must begin near the start again and
    // not where the first one ended.
    ledge.codes.clear();
    player->ForcePosition(Vector3::ZERO);
    player->ForceAngleY(0.0f);
    ledge.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE));
    Start();
    Frame(0.0f, 1.0f);
    Hold(0.0f, 1.0f, BalanceSideTrigger::STATE_BALANCE_MOVE);
    EXPECT_GE(ledge.playerPositionOnSpline, 0.999f);
    Stop();
    EXPECT_EQ(ledge.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 5)) << "the exact target without ground below";
}

TEST_F(BalanceSideTest, WritingSaveDataLeavesTheWalkAndReadingItGivesThePlayerBack)
{
    Start();
    // The save is taken in the middle of a walk, the case in which reading and writing must
    // differ.
    const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
        [&](BinarySerializer& writer) { ledge.SerializeSaveData(&writer, "L"); });
    EXPECT_TRUE(ledge.startedContextAction) << "writing changes nothing";
    EXPECT_EQ(player->isInMinigame, 1);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    // Read into the ledge he is still walking on. That has to end the walk and hand him back to
    // normal movement, or he would stay bound to a ledge that no longer moves him.
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { ledge.SerializeSaveData(&reader, "L"); }));
    EXPECT_FALSE(ledge.startedContextAction);
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
}

TEST_F(BalanceSideTest, ASplineOfNoLengthIsRefusedByItsKey)
{
    BalanceSideTrigger read;
    // The spline is switched on but no points are given, so its length is zero and there would be
    // nothing to walk along.
    SerializationTest::StringFile file(
        "[BalanceSideTrigger] \"L\"\n{\n[Balance Parameters] \"Unknown\"\n{\n\"Use Spline\" 1\n}\n}\n");
    AsciiSerializer reader(&file, false);
    // Set up before the reading, since the report is made while the file is read.
    ScopedReportCapture reports;
    read.Serialize(&reader, "L");
    EXPECT_TRUE(reports.Contains("Use Spline"));
    EXPECT_FALSE(read.useSpline);
}

TEST_F(BalanceSideTest, LifeRunningOutOnTheLedgeFadesAndKillsWithoutAnOutcome)
{
    ledge.playerDied = true; // as an earlier death on this ledge left it
    // The speed is static and so shared by all ledges; it is put back below so that later tests
    // see the usual value.
    const float savedSpeed = BalanceSideTrigger::playerAnimationSpeed;
    BalanceSideTrigger::playerAnimationSpeed = 1.5f;
    Start();
    EXPECT_FLOAT_EQ(player->speedFactor, 1.5f) << "the ledge's own speed while on it";
    Frame(0.0f, 1.0f);
    player->currentLife = 0.0f;
    Frame(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(player->speedFactor, 1.0f) << "the speed from before the ledge at the death";
    BalanceSideTrigger::playerAnimationSpeed = savedSpeed;
    EXPECT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_FINISH);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_FALL);
    MinigameSound::Engine::Settle();
    EXPECT_EQ(MinigameSound::Engine::Starts(MinigameSound::LEDGE_FALL), 1);
    // The fall clip takes 0.5 s to its finish event and the fade another 2 s, together 2.5 s or 75
    // frames; the tolerance is 3 frames.
    int frames = Hold(0.0f, 0.0f, BalanceSideTrigger::STATE_FINISH);
    EXPECT_NEAR(frames * LEDGE_FRAME, 0.5f + 2.0f, 0.1f) << "the fall to its finish, then black over 2 s";
    // Only the code of the start: neither an outcome nor the closing 1 is sent for a death.
    EXPECT_EQ(ledge.codes, Codes{0});
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_FALSE(ledge.IsSyncListener());
}

TEST_F(BalanceSideTest, TheCrackingSoundComesInTheFirstMovingFrameThenEveryThreeToFiveSeconds)
{
    using MinigameSound::Engine;
    Start();
    // Zero means already run out, which is why the first moving frame plays a crack without any
    // wait.
    EXPECT_EQ(ledge.randomCrackTimer, 0.0f);
    Frame(0.0f, 1.0f);
    Frame(0.0f, 1.0f);
    ASSERT_EQ(ledge.GetState(), BalanceSideTrigger::STATE_BALANCE_MOVE);
    Engine::Settle();
    EXPECT_EQ(Engine::Starts(MinigameSound::LEDGE_CRACK), 1) << "played in the first moving frame";
    EXPECT_GE(ledge.randomCrackTimer, 3.0f);
    EXPECT_LE(ledge.randomCrackTimer, 5.0f);
    // Walked back and forth so that he stays on the ledge: each new interval is 3 to 5 s.
    int again = 0;
    // 240 frames are 8 s, longer than the longest interval of 5 s, so at least one more crack must
    // fall into them.
    for (int frame = 0; frame < 240; ++frame)
    {
        const float before = ledge.randomCrackTimer;
        // Thirty frames forward, then thirty back, about a metre each way. Beginning forward
        // matters: starting backward would take him past the margin behind the start and end the
        // walk.
        Frame(0.0f, (frame / 30) % 2 == 0 ? 1.0f : -1.0f);
        // The timer otherwise only runs down, so a higher value than before means that a new
        // interval was drawn in this frame.
        if (ledge.randomCrackTimer > before)
        {
            ++again;
            EXPECT_GE(ledge.randomCrackTimer, 3.0f);
            EXPECT_LE(ledge.randomCrackTimer, 5.0f);
        }
    }
    EXPECT_GE(again, 1);
    Engine::Settle();
    EXPECT_EQ(Engine::Starts(MinigameSound::LEDGE_CRACK), 1 + again) << "a crack with each new interval";
}

} // namespace
