// The rockfall: the scripts' switches start the run, the button window and
// the rocks; one press of A in the window dodges and retires the trigger, none
// fades to black, kills the player and rearms it; the rocks fade in and out
// with the run and draw blended by their fader; save data keeps the
// retirement.
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/GameElements/Triggers/RockfallTrigger.h"
#include "Game/HUD/HudLegend.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/GameElements/MinigameFigureFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;
// All expected times in these tests are counted in this step: 15 frames make half a second, 30 a
// whole one.
constexpr float ROCK_FRAME = 1.0f / 30.0f;

// Keeps the codes of the minigame events in the order they arrive. In these tests a start adds 0,
// a dodge 3, a hit 2 and the hand-back 1, so a complete run reads {0, 3, 1} or {0, 2, 1}.
class RecordingRockfall : public RockfallTrigger
{
public:
    // The code is noted before the base class handles the event, so an event sent from within that
    // handling would still be listed after this one. Forwarding is needed because the trigger
    // under test must go on reacting as usual.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        RockfallTrigger::OnEvent(event);
    }
    Codes codes;
};

// A one-bone rock whose clip drops it 5 m in a second.
AnimationFile::Content Rock()
{
    AnimationFile::Content content;
    content.sourceName = "rock.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "RockSkeleton";
    AnimationFile::Bone bone;
    bone.name = "jRock";
    // Parent -1 marks the root bone, so the skeleton is complete with this single entry.
    bone.parent = -1;
    skeleton.bones.push_back(bone);
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "rock";
    content.models = {model};
    return content;
}

AnimationFile::Content RockFall()
{
    AnimationFile::Content content;
    content.sourceName = "rock_fall.max";
    AnimationFile::Animation animation;
    animation.name = "rock_fall";
    animation.duration = 1.0f;
    // The clip finds its target by name: the group "rock" is the model's name and the track
    // "jRock" the bone's name in Rock(). The position keys go from height 5 at 0 s to height 0 at
    // 1 s, and the last key time equals the duration above.
    animation.groups = {{"rock", {{"jRock", {{0, {0, 5, 0}}, {1.0f, {0, 0, 0}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

// A rock that keeps the render states each of its draws saw.
class DrawnRock : public GrannyModel
{
public:
    // The fields are all of one type and are filled by position in Record(), so a change of order
    // here must be made there too; the compiler would not notice a swap.
    struct Draw
    {
        RsValue constant, blending, source, destination, compare, reference, alphaTest;
    };
    // Does nothing, so the trigger can move this model without any loaded model or animation data
    // behind it.
    void Update(float) override {}
    // Both overloads record, so a draw is counted whichever of the two the trigger calls.
    void Render() override { Record(); }
    void Render(Technique*) override { Record(); }
    // Reads the states from the cache at the moment of the draw. Reading them after the trigger's
    // Render() has returned would be too late, as the trigger puts blending and the constant back
    // by then.
    void Record()
    {
        using R = RenderStates;
        draws.push_back({RenderStatesCache::Get(R::COMBINER_CONSTANT, 0), RenderStatesCache::Get(R::ALPHA_BLENDING),
                         RenderStatesCache::Get(R::SOURCE_BLEND), RenderStatesCache::Get(R::DESTINATION_BLEND),
                         RenderStatesCache::Get(R::ALPHA_COMPARE), RenderStatesCache::Get(R::ALPHA_REFERENCE),
                         RenderStatesCache::Get(R::ALPHA_TEST)});
    }
    std::vector<Draw> draws;
};

class RockfallTest : public MinigameFigureTest
{
protected:
    RockfallTest()
    {
        Hud::Instance().Init();
        // The two files must be on the disc before Create() below, which loads them to build the
        // rock's control. The "<CP>" in the names given to the trigger leads to the Data/Common
        // folder used here.
        disc.Put("Data/Common/Props/rock.gr2", Rock());
        disc.Put("Data/Common/Props/rock_fall.gr2", RockFall());
        rockfall.rock1ModelName = "<CP>/Props/rock.gr2";
        rockfall.rock1AnimationName = "<CP>/Props/rock_fall.gr2";
        rockfall.rock2AnimationName = "<CP>/Props/rock_fall.gr2"; // no model: no control
        rockfall.targetPosition = Vector3(3, 0, 4);
        // A turn of 1 radian about the vertical axis; after a dodge the player's angle is compared
        // with this same 1.0.
        rockfall.targetRotation = Quaternion(Vector3::Y_AXIS, 1.0f);
        rockfall.Create();
        // The player starts away from the target (3, 0, 4), so standing there at the end of a
        // dodge proves that the trigger moved him.
        player->ForcePosition(Vector3::ZERO);
    }
    // The fader is shared by the whole process, and a miss leaves it black or half way in. Full
    // alpha is put back so that later tests start with a clear picture.
    ~RockfallTest() override { ScreenFader::Instance().SetAlpha(1.0f); }
    // One game frame. The order matters: the tap is queued, the controllers take it in, the screen
    // fader moves on and the trigger is updated last, so a press given to Frame(true) is seen by
    // the trigger within that same frame.
    void Frame(bool a = false)
    {
        if (a)
            controllers.TapA();
        controllers.Read(ROCK_FRAME);
        ScreenFader::Instance().Update(ROCK_FRAME);
        Advance(rockfall, ROCK_FRAME);
    }
    // The label's text counts only while the HUD's flag for it is set; otherwise the answer is
    // empty, even if the label still holds an earlier text.
    std::string Prompt() const
    {
        const Hud& hud = Hud::Instance();
        return hud.buttonATextCalled ? hud.buttonA->GetText() : "";
    }
    // Started and in the button window.
    void ToAction()
    {
        // The two switches need a frame between them. The start clears the window switch, so
        // turning on both before one frame would leave the trigger in the prepare phase.
        rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
        Frame();
        rockfall.Turn(RockfallTrigger::SWITCH_START_QUICK_ACTION, true);
        Frame();
        // A fatal assertion leaves just this helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_EQ(rockfall.state, RockfallTrigger::STATE_ACTION);
    }
    // Frames until the state is left or the time is up.
    int Hold(RockfallTrigger::QuickActionState whileState, float seconds = 5.0f)
    {
        // The limit keeps a state that is never left from hanging the test: 5 s at 1/30 s is about
        // 150 frames. The count returned is the number of frames run, 0 if the trigger was not in
        // the state to begin with. Callers check the state afterwards, since running out of time
        // is not reported here.
        int frames = 0;
        for (; frames * ROCK_FRAME < seconds && rockfall.state == whileState; ++frames)
            Frame();
        return frames;
    }

    MinigameInput::WiiControllers controllers;
    RecordingRockfall rockfall;
};

TEST_F(RockfallTest, MadeByTheFactoryWithItsSwitches)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("RockfallTrigger", true));
    auto* rockfallMade = dynamic_cast<RockfallTrigger*>(made.get());
    ASSERT_NE(rockfallMade, nullptr);
    // The position in this list is the expected parameter index, so the names must stand in the
    // order of the Switch enumeration and number SWITCH_COUNT.
    const char* names[] = {"startRock1Anim", "startRock2Anim",  "startPrepareAnim", "startQuickAction",
                           "stopQuickAction", "positionPlayer", "shouldReset"};
    for (int i = 0; i < RockfallTrigger::SWITCH_COUNT; ++i)
        EXPECT_EQ(rockfallMade->GetParameters()->FindParameterByName(names[i]), i) << names[i];
}

TEST_F(RockfallTest, EveryLevelKeyIsReadAndTheRocksAreBuiltFromIt)
{
    // The values are chosen to tell the keys apart. Each position has its own three numbers, and
    // each rotation has its 0.6 on another axis; all three have unit length (0.36 + 0.64 = 1), so
    // normalising would not change them. The rock settings sit in a nested group, while the
    // positions belong to the class section itself.
    const std::string text = "[RockfallTrigger] \"R\"\n{\n"
                             "\"targetPosition\" 1 2 3\n"
                             "\"targetRotation\" 0 0.6 0 0.8\n"
                             "\"restartPosition\" 4 5 6\n"
                             "\"restartRotation\" 0.6 0 0 0.8\n"
                             "\"quickactionPosition\" 7 8 9\n"
                             "\"quickactionRotation\" 0 0 0.6 0.8\n"
                             "\"playFinishAnimations\" 0\n"
                             "[Rockfall Settings] \"Unknown\"\n{\n"
                             "\"Avoid Time\" 4.5\n"
                             "\"Rock1Model\" \"<CP>/Props/rock.gr2\"\n"
                             "\"Rock1AnimationName\" \"<CP>/Props/rock_fall.gr2\"\n"
                             "\"Rock1AnimationSpeed\" 1.5\n"
                             "\"Rock2Model\" \"<CP>/Props/rock.gr2\"\n"
                             "\"Rock2AnimationName\" \"<CP>/Props/rock_fall.gr2\"\n"
                             "\"Rock2AnimatioNSpeed\" 0.5\n"
                             "\"Instruction Icon ChangeTime\" 0.7\n"
                             "\"Rockmodel offset\" -2 11 13\n"
                             "}\n}\n";
    RockfallTrigger read;
    SerializationTest::StringFile file(text);
    AsciiSerializer reader(&file, false);
    // There is no call of Create() in this test: reading alone must fill the fields and build both
    // rocks.
    read.Serialize(&reader, "R");
    EXPECT_EQ(read.targetPosition, Vector3(1, 2, 3));
    EXPECT_EQ(read.targetRotation, Quaternion(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(read.restartPosition, Vector3(4, 5, 6));
    EXPECT_EQ(read.restartRotation, Quaternion(0.6f, 0, 0, 0.8f));
    EXPECT_EQ(read.playerQuickactionPosition, Vector3(7, 8, 9));
    EXPECT_EQ(read.playerQuickactionRotation, Quaternion(0, 0, 0.6f, 0.8f));
    EXPECT_FALSE(read.playFinishAnims);
    EXPECT_FLOAT_EQ(read.avoidRocksTime, 4.5f);
    EXPECT_FLOAT_EQ(read.rock1AnimSpeed, 1.5f);
    EXPECT_FLOAT_EQ(read.rock2AnimSpeed, 0.5f);
    EXPECT_FLOAT_EQ(read.instructionIconChangeTime, 0.7f);
    EXPECT_EQ(read.rockModelOffset, Vector3(-2, 11, 13));
    ASSERT_NE(read.rock1Control, nullptr) << "built on reading, the player being there";
    ASSERT_NE(read.rock2Control, nullptr);
    EXPECT_EQ(read.rock1Model->GetPosition(), Vector3(-2, 11, 13)) << "the offset is the rocks' position";
    EXPECT_EQ(read.rock2Model->GetPosition(), Vector3(-2, 11, 13));

    // Each rock plays once at its own speed; the models move before the
    // switches are read, so the frame of the start does not count.
    read.Turn(RockfallTrigger::SWITCH_START_ROCK1_ANIM, true);
    // Different speeds show that the rocks run on separate clocks. Five counted frames are 0.167
    // s, which gives 0.25 s of clip at speed 1.5 and 0.083 s at speed 0.5.
    read.Turn(RockfallTrigger::SWITCH_START_ROCK2_ANIM, true);
    for (int frame = 0; frame < 6; ++frame)
        read.Update(ROCK_FRAME);
    EXPECT_NEAR(read.rock1Control->GetLocalTime(), 5 * ROCK_FRAME * 1.5f, 1e-3f);
    EXPECT_NEAR(read.rock2Control->GetLocalTime(), 5 * ROCK_FRAME * 0.5f, 1e-3f);
    // That makes 25 counted frames, or 0.833 s. At speed 1.5 the first rock has had 1.25 s of its
    // 1 s clip and must have ended; at 0.5 the second has reached only 0.417 s.
    for (int frame = 0; frame < 20; ++frame)
        read.Update(ROCK_FRAME);
    EXPECT_TRUE(read.rock1Control->IsFinished()) << "once only";
    EXPECT_FALSE(read.rock2Control->IsFinished());
}

TEST_F(RockfallTest, BuildingTheRocksTurnsOffEverySwitchButTheStart)
{
    for (int i = 0; i < RockfallTrigger::SWITCH_COUNT; ++i)
        rockfall.Turn(static_cast<RockfallTrigger::Switch>(i), true);
    // No frame runs between turning the switches on and checking them, so the change comes from
    // rebuilding alone. A script that turns on a switch other than the start before the rocks are
    // built loses it.
    rockfall.Destroy();
    rockfall.Create();
    for (int i = 0; i < RockfallTrigger::SWITCH_COUNT; ++i)
    {
        const bool kept = i == RockfallTrigger::SWITCH_START_PREPARE_ANIM;
        EXPECT_EQ(rockfall.IsOn(static_cast<RockfallTrigger::Switch>(i)), kept) << i;
    }
}

TEST_F(RockfallTest, ThePlayerIsHeldInEveryPhaseWhileTheSwitchIsOnAndResetWhenAsked)
{
    rockfall.Turn(RockfallTrigger::SWITCH_POSITION_PLAYER, true);
    rockfall.playerQuickactionPosition = Vector3(1, 0, 2);
    rockfall.playerQuickactionRotation = Quaternion(Vector3::Y_AXIS, 0.7f);
    // Checks the held place, then pushes the player away and turns him. The next call can
    // therefore pass only if the trigger has put him back in the frames between.
    const auto held = [&](const char* phase)
    {
        EXPECT_EQ(player->GetPosition(), Vector3(1, 0, 2)) << phase;
        // Angles are compared by their difference, so values a full turn apart count as equal.
        EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 0.7f), 0.0f, 1e-4f) << phase;
        player->ForcePosition(Vector3(5, 0, -5));
        player->ForceAngleY(-2.0f);
    };
    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    Frame();
    held("the start");
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_PREPARE);
    held("the prepare phase");
    rockfall.Turn(RockfallTrigger::SWITCH_START_QUICK_ACTION, true);
    Frame();
    // The first of the two frames reads the switch and changes the phase; the second runs wholly
    // in the new phase. That shows the holding is done by the phase itself and not just by the
    // change. The finish phase below is tested the same way.
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_ACTION);
    held("the action phase");
    rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
    Frame();
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_FINISH);
    held("the finish phase");

    // A reset mid-run: idle, switches off, ready for another start.
    rockfall.Turn(RockfallTrigger::SWITCH_SHOULD_RESET, true);
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_IDLE);
    for (int i = 0; i < RockfallTrigger::SWITCH_COUNT; ++i)
        EXPECT_FALSE(rockfall.IsOn(static_cast<RockfallTrigger::Switch>(i))) << i;
    EXPECT_EQ(player->GetPosition(), Vector3(5, 0, -5)) << "no longer held";
    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    Frame();
    // Two starts and nothing between them: a reset in the middle of a run sends no event of its
    // own.
    EXPECT_EQ(rockfall.codes, (Codes{0, 0}));
}

TEST_F(RockfallTest, TheStartTakesThePlayerFadesTheRocksInAndClearsAnEarlyWindow)
{
    // The window switch is turned on before the run has started, as a script running ahead would
    // do.
    rockfall.Turn(RockfallTrigger::SWITCH_START_QUICK_ACTION, true);
    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    rockfall.Turn(RockfallTrigger::SWITCH_POSITION_PLAYER, true);
    rockfall.playerQuickactionPosition = Vector3(1, 0, 1);
    Frame();
    EXPECT_EQ(rockfall.codes, Codes{0});
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_PREPARE) << "in that frame";
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    EXPECT_EQ(player->GetPosition(), Vector3(1, 0, 1));
    EXPECT_FALSE(rockfall.IsOn(RockfallTrigger::SWITCH_START_QUICK_ACTION)) << "cleared by the start";
    EXPECT_FALSE(rockfall.IsOn(RockfallTrigger::SWITCH_START_PREPARE_ANIM));
    EXPECT_EQ(rockfall.rockFader.GetValue(), 0.0f);
    // The frame of the start leaves the fader at 0, so seven more frames give 7/30 s over 0.5 s,
    // about 0.467.
    for (int frame = 0; frame < 7; ++frame)
        Frame();
    EXPECT_NEAR(rockfall.rockFader.GetValue(), 7.0f * ROCK_FRAME / 0.5f, 1e-4f) << "in over 0.5 s";
    // One more frame gives a remembered window request the chance to show itself; the phase must
    // still be the prepare phase.
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_PREPARE) << "the early window was not kept";
}

TEST_F(RockfallTest, OnePressInTheWindowDodgesAndRetiresTheTrigger)
{
    const std::string prompt = TextManager::Instance().GetText(RockfallTrigger::PROMPT_TEXT_ID, 0);
    ToAction();
    // The prompt is looked for one frame after the window opens, when the action phase has had an
    // update of its own.
    Frame();
    EXPECT_EQ(Prompt(), prompt);
    Frame(true);
    Frame();
    Frame(true);
    Frame();
    // Presses after the first are still counted but do no harm: the dodge needs one, and two
    // succeed as well.
    EXPECT_EQ(rockfall.buttonsPressedCount, 2);
    EXPECT_EQ(Prompt(), "") << "gone after the first press";
    rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
    Frame();
    // The outcome is decided in the frame that closes the window; the matching animation is
    // checked one frame later, when the finish phase has run.
    EXPECT_TRUE(rockfall.avoidedSuccesful);
    Frame();
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_ROCKFALL_SUCCESSFUL);
    Hold(RockfallTrigger::STATE_FINISH);
    // The extra frame lets the trigger leave the context state reached after the finish, which
    // sends the closing code 1 and retires it.
    Frame();
    EXPECT_EQ(rockfall.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(player->GetPosition(), Vector3(3, 0, 4));
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 1.0f), 0.0f, 1e-4f);
    EXPECT_TRUE(rockfall.alreadyTriggered);
    // A retired trigger also stops asking for sync events.
    EXPECT_FALSE(rockfall.IsSyncListener());

    // Spent: the switches, a reset among them, do nothing.
    rockfall.Turn(RockfallTrigger::SWITCH_SHOULD_RESET, true);
    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    Frame();
    EXPECT_TRUE(rockfall.alreadyTriggered);
    // Still the three codes of the finished run, so the start switch has sent no new 0.
    EXPECT_EQ(rockfall.codes.size(), 3u);
    EXPECT_EQ(rockfall.rockFader.GetRequestedValue(), 0.0f) << "fading out";
}

TEST_F(RockfallTest, APressInTheFrameTheWindowClosesCounts)
{
    ToAction();
    // The switch and the press reach the trigger in one update. The press has to be counted before
    // the window is closed and judged, or the player would be hit in spite of pressing in time.
    rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
    Frame(true);
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_FINISH);
    EXPECT_TRUE(rockfall.avoidedSuccesful);
}

// The run account tells how the window closed: the presses counted and the outcome.
TEST_F(RockfallTest, TheAccountTellsThePressesWhenTheWindowCloses)
{
    const TriggerTest::AccountScope account;
    rockfall.SetName("Rocks");
    for (const bool press : {true, false})
    {
        SCOPED_TRACE(press);
        // Brings the trigger back to idle from the finish phase of the round before and clears the
        // count of presses. Without it the second round would not begin at 0 presses.
        rockfall.Reset();
        ToAction();
        Frame(press);
        rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
        Frame();
    }
    const std::vector<std::string> expected{"rockfall Rocks: the window closed after 1 of 1 presses: avoided",
                                            "rockfall Rocks: the window closed after 0 of 1 presses: hit"};
    // Filtered by the prefix, so notes from other sources do not matter. The order is that of the
    // loop: the round with a press first, then the one without.
    EXPECT_EQ(account.Notes("rockfall "), expected);
}

TEST_F(RockfallTest, AMissFadesToBlackKillsThePlayerAndRearmsTheTrigger)
{
    // Both rock switches are on before the run starts, so they are used up during the frames of
    // ToAction().
    rockfall.Turn(RockfallTrigger::SWITCH_START_ROCK1_ANIM, true);
    rockfall.Turn(RockfallTrigger::SWITCH_START_ROCK2_ANIM, true);
    ToAction();
    ASSERT_NE(rockfall.rock1Control, nullptr);
    EXPECT_TRUE(rockfall.rock1Control->IsPlaying());
    EXPECT_EQ(rockfall.rock2Control, nullptr);
    EXPECT_TRUE(rockfall.startedRock2Anim) << "consumed without a control";
    rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
    Frame();
    Frame();
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_ROCKFALL_UNSUCCESSFUL);
    // The length of the hit animation is not checked here; the assertion below catches a finish
    // phase that never ends.
    Hold(RockfallTrigger::STATE_FINISH);
    ASSERT_EQ(rockfall.state, RockfallTrigger::STATE_SWITCHFROMCONTEXT);
    const int waited = Hold(RockfallTrigger::STATE_SWITCHFROMCONTEXT);
    // About 30 frames, with two to spare either way for the frames in which the states change.
    EXPECT_NEAR(waited * ROCK_FRAME, 1.0f, 2.0f * ROCK_FRAME) << "black over 1 s, then handed back";
    EXPECT_NEAR(ScreenFader::Instance().GetAlpha(), 0.0f, 0.05f);
    EXPECT_EQ(rockfall.codes, (Codes{0, 2, 1}));
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);
    EXPECT_FALSE(rockfall.alreadyTriggered);
    // A miss must undo the rock's part as well: the clip is stopped and its started flag cleared,
    // so that the next run can drop the rock again.
    EXPECT_FALSE(rockfall.rock1Control->IsPlaying());
    EXPECT_FALSE(rockfall.startedRock1Anim);
    // 15 frames are 0.5 s of a 1 s fade, hence alpha 0.5; the tolerance of 0.05 allows one frame
    // more or less.
    for (int frame = 0; frame < 15; ++frame)
        Frame();
    EXPECT_NEAR(ScreenFader::Instance().GetAlpha(), 0.5f, 0.05f) << "in again over 1 s";

    // Rearmed: another run starts.
    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    Frame();
    EXPECT_EQ(rockfall.codes, (Codes{0, 2, 1, 0}));
}

TEST_F(RockfallTest, WithoutFinishAnimationsTheFinishHandsBackAtOnce)
{
    rockfall.playFinishAnims = false;
    ToAction();
    rockfall.Turn(RockfallTrigger::SWITCH_STOP_QUICK_ACTION, true);
    Frame(true);
    Frame();
    EXPECT_EQ(rockfall.state, RockfallTrigger::STATE_SWITCHFROMCONTEXT) << "in the first finish frame";
    // After a dodge there is no fade to black to wait for, so one frame in this state is enough to
    // hand back. The success code 3 is sent even though no animation was played.
    Frame();
    EXPECT_EQ(rockfall.codes, (Codes{0, 3, 1}));
}

TEST_F(RockfallTest, SaveDataKeepsTheRetirementAndRestartsIdle)
{
    ToAction();
    Frame(true);
    // The flags are set by hand, so the save holds a mix that the run alone would not have reached
    // yet: a retired trigger with a press counted and its window open.
    rockfall.alreadyTriggered = true;
    rockfall.startedQuickAction = true;
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { rockfall.SerializeSaveData(&writer, "R"); });
    RockfallTrigger restored;
    // The receiving trigger is put into a state that a load must overwrite. A fresh one is not
    // enough, as being idle with switches off afterwards would prove nothing.
    restored.state = RockfallTrigger::STATE_FINISH;
    restored.Turn(RockfallTrigger::SWITCH_POSITION_PLAYER, true);
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "R"); }));
    EXPECT_TRUE(restored.alreadyTriggered);
    EXPECT_TRUE(restored.startedQuickAction);
    EXPECT_EQ(restored.buttonsPressedCount, 1);
    EXPECT_EQ(restored.state, RockfallTrigger::STATE_IDLE);
    EXPECT_FALSE(restored.IsOn(RockfallTrigger::SWITCH_POSITION_PLAYER));
}

TEST_F(RockfallTest, TheRocksDrawOnlyWhileFadedInBlendedByTheirFader)
{
    using R = RenderStates;
    // The loaded rock has to go before the recording one takes its place, and nothing is created
    // again, so this model is the only one that can draw.
    rockfall.Destroy();
    auto* rock = new DrawnRock(); // the trigger's from here on
    rockfall.rock1Model = rock;
    // Taken before the first Render(), so the comparison at the end covers both calls, the one
    // that draws nothing included.
    const RsValue blendingBefore = RenderStatesCache::Get(R::ALPHA_BLENDING);
    const RsValue constantBefore = RenderStatesCache::Get(R::COMBINER_CONSTANT, 0);
    rockfall.Render();
    EXPECT_TRUE(rock->draws.empty()) << "not drawn while the fader is at 0";

    rockfall.Turn(RockfallTrigger::SWITCH_START_PREPARE_ANIM, true);
    // The start takes one of the eight frames and seven move the fader to about 0.467. The value
    // must lie strictly between 0 and 1, or the draw could not show that the fader sets the alpha.
    for (int frame = 0; frame < 8; ++frame)
        Frame();
    const float visibility = rockfall.rockFader.GetValue();
    ASSERT_GT(visibility, 0.0f);
    ASSERT_LT(visibility, 1.0f);
    rockfall.Render();
    ASSERT_EQ(rock->draws.size(), 1u);
    const DrawnRock::Draw& draw = rock->draws[0];
    // The expected colour goes through the same packing as the one drawn, so rounding to bytes
    // cannot make them differ.
    EXPECT_EQ(draw.constant, RenderStates::PackColor(Color(1.0f, 1.0f, 1.0f, visibility))) << "white, alpha the fader";
    EXPECT_EQ(draw.blending, 1u);
    EXPECT_EQ(draw.source, static_cast<RsValue>(R::BLEND_SOURCEALPHA));
    EXPECT_EQ(draw.destination, static_cast<RsValue>(R::BLEND_INVSOURCEALPHA));
    EXPECT_EQ(draw.compare, static_cast<RsValue>(R::COMPARE_GREATEREQUAL));
    EXPECT_EQ(draw.reference, 128u);
    // The alpha test is off during the draw, although its comparison and reference are set.
    EXPECT_EQ(draw.alphaTest, 0u);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), blendingBefore) << "the states restored";
    EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_CONSTANT, 0), constantBefore);
}

} // namespace
