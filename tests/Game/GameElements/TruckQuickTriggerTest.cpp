// The running game: the shake rate of the slower controller sets the walk or
// the run and its speed, too long below the required rate loses, the last
// node of the path wins, progress and node reports never go back, and the
// scripts' pause and start switches.
#include "Game/GameElements/Triggers/TruckQuickTrigger.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/ColbinWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;
// Indices into the fixture mapper's value table. Frame writes the shake of one controller at each,
// so the trigger sees a still controller as 0.
constexpr int WIIMOTE_ACCEL_Y = 168;
constexpr int NUNCHUK_ACCEL_Y = 173;

// Notes the events the trigger receives, then passes them on. Each note is taken before the
// trigger's own handling, so an event that causes another while being handled still stands first
// in the list.
class RecordingTruck : public TruckQuickTrigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        if (event.type == GameEvent::TYPE_PATH_NODE_REACHED)
            nodes.push_back(event.parameter.GetInt());
        // The hand-over has to stay: the trigger learns from its own node event that the last node
        // was reached, and without it no run could be won.
        TruckQuickTrigger::OnEvent(event);
    }
    // Codes as the tests below expect them: 0 the run started, 2 lost, 3 won, 1 ended. A won run
    // reads 0, 3, 1; a reset in mid-run gives 0, 1 with neither result.
    Codes codes;
    // Node numbers count from 1, so the last node of the three-node path arrives as 3.
    std::vector<int> nodes;
};

// The clips sit in a function's static because the fixture passes them to its base constructor,
// before any member of its own exists.
const std::vector<PlayerFigure::Clip>& TruckClips()
{
    static const std::vector<PlayerFigure::Clip> clips = {{"walk", 1.0f}, {"mini_running", 1.0f}};
    return clips;
}

using SerializationTest::StringFile;

// Holds one trigger loaded from level text, with the player at the start of its path. Tests place
// the player by hand and step time through Frame, so distance and shaking are set independently of
// each other.
class TruckTest : public PlayerFigureTest
{
protected:
    TruckTest() : PlayerFigureTest(TruckClips())
    {
        // GestureShown reads the HUD's right-hand gesture, so the HUD is set up before any test
        // runs.
        Hud::Instance().Init();
        // Read from level text: a path of three nodes 3 apart along +Z from
        // the origin, a generous allowance unless a test narrows it.
        RecordingTruck written;
        written.spline.AddPoints(3);
        // The default allowance is 2 s, and some tests run that long with a controller still. At
        // 100 s they can't lose by accident.
        written.firstPartMaximumTimeBelowNecessaryInputs = 100.0f;
        StringFile out;
        {
            // The inner scope destroys the writer before the text is read back from its file.
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "Truck");
        }
        StringFile in(out.text);
        AsciiSerializer reader(&in, false);
        truck.Serialize(&reader, "Truck");
        player->SetPosition(Vector3::ZERO);
    }

    // One frame; each controller shaken (its value flips every frame) or still.
    void Frame(float dt, bool remote, bool nunchuk)
    {
        // The sign changes once a frame, giving -3, 3, -3 and so on. Two shaken controllers share
        // the value and swing together, and at 0.05 s a frame that is 20 changes a second.
        flip = -flip;
        mapper.values[WIIMOTE_ACCEL_Y] = remote ? flip : 0.0f;
        mapper.values[NUNCHUK_ACCEL_Y] = nunchuk ? flip : 0.0f;
        // The trigger goes first, so a sequence or speed it sets is in place when the animations
        // advance in the same frame.
        truck.Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // Starts the run by the scripts' switch and takes two frames, 0.1 s in all, to reach the
    // action state. The assertion returns from this helper alone; a calling test carries on after
    // a failure here.
    void Start()
    {
        truck.parameters.SetValue(TruckQuickTrigger::PARAM_FORCE_START, true);
        Frame(0.05f, true, true);
        Frame(0.05f, true, true);
        ASSERT_EQ(truck.GetState(), BaseActionTrigger::STATE_ACTION);
    }
    static AnimationSequence* Sequence(const char* name)
    {
        // The speed is read on the library's sequence itself, which is where the tests find the
        // trigger's changes.
        return AnimationSystem::Instance().GetLibrary("PC")->GetSequence<AnimationSequence>(name);
    }
    const char* StartSequence() const { return AnimationSystem::Instance().GetCurrentStartSequence(player->GetModel()); }
    bool GestureShown() const
    {
        // A gesture that is fading out may still be visible, so both flags are needed to tell that
        // it is really on show.
        const HudGesture* gesture = Hud::Instance().gestureRightSide;
        return gesture->isVisible && !gesture->shouldFadeOut;
    }

    RecordingTruck truck;
    float flip = 3.0f;
};

TEST_F(TruckTest, MadeByTheFactoryWithThePathFromTheLevel)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("TruckQuickTrigger", true));
    EXPECT_NE(dynamic_cast<TruckQuickTrigger*>(made.get()), nullptr);
    ASSERT_EQ(truck.spline.GetNodeCount(), 3u);
    // The third node lies two steps of 3 from the origin, hence z 6.
    EXPECT_EQ(truck.GetSubPosition(5), Vector3(0, 0, 6)) << "the nodes follow the three placements";
    EXPECT_FLOAT_EQ(truck.firstPartMaximumTimeBelowNecessaryInputs, 100.0f);
}

TEST_F(TruckTest, TheSlowerControllersRateChoosesTheWalkOrTheRunAndItsSpeed)
{
    // The figures follow from the default settings. Walking: 0.8 + 2 * 0.125 = 1.05. Running: 0.5
    // + 3 * 0.125 = 0.875, and rate 12 gives exactly the top speed of 2. Rate 40 would give 5.5
    // and is held at 2.
    const struct
    {
        float rate;
        bool walking;
        float speed;
    } cases[] = {{0, true, 0.8f}, {2, true, 1.05f}, {3, false, 0.875f}, {12, false, 2.0f}, {40, false, 2.0f}};
    for (const auto& c : cases)
    {
        // Begins as the opposite of the expected answer, so a call that left it untouched would
        // fail.
        bool walking = !c.walking;
        EXPECT_FLOAT_EQ(truck.SpeedForRate(c.rate, walking), c.speed) << c.rate;
        EXPECT_EQ(walking, c.walking) << c.rate;
    }

    Start();
    EXPECT_EQ(player->contextActions.size(), 1u);
    // One second of shaking fills the rate's window. The full speed of 2 needs a rate of at least
    // (2 - 0.5) / 0.125 = 12.
    for (int frame = 0; frame < 20; ++frame)
        Frame(0.05f, true, true);
    EXPECT_TRUE(GestureShown());
    EXPECT_STREQ(StartSequence(), "mini_running");
    EXPECT_FLOAT_EQ(Sequence("mini_running")->GetSpeed(), 2.0f);
    // The still controller's recent swings count until the last second holds none.
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.05f, true, false);
    // The remote is still shaken, yet the walk runs at 0.8, its speed for rate 0: the rates are
    // neither added nor averaged.
    EXPECT_STREQ(StartSequence(), "walk") << "one controller counts as none";
    EXPECT_FLOAT_EQ(Sequence("walk")->GetSpeed(), 0.8f);
}

TEST_F(TruckTest, TooLongBelowTheRequiredRateLosesUnlessTheEndCameFirst)
{
    // With frames of 0.25 s, frame 8 is at 2 s and the end still wins there; frame 9 is at 2.25 s,
    // and the loss takes precedence over the end. The value 99 lies beyond the loop, so that case
    // stays at z 1 throughout.
    const struct
    {
        const char* what;
        int framesToTheEnd;
        Codes codes;
    } cases[] = {
        {"the allowance runs out after 2 s", 99, {0, 2, 1}},
        {"the end reached at 2 s", 8, {0, 3, 1}},
        {"the end reached in the frame the allowance runs out", 9, {0, 2, 1}},
    };
    for (const auto& c : cases)
    {
        truck.Reset();
        // Cleared after the reset, not before, because resetting a run in progress reports an end
        // code of its own.
        truck.codes.clear();
        truck.firstPartMaximumTimeBelowNecessaryInputs = 2.0f;
        player->SetPosition(Vector3::ZERO);
        Start();
        // The list is set to a single 0, so a case compares what follows the start. The start code
        // itself is checked in the force start test.
        truck.codes.clear();
        truck.codes.push_back(0);
        for (int frame = 1; frame <= 9; ++frame)
        {
            player->SetPosition(Vector3(0, 0, frame < c.framesToTheEnd ? 1.0f : 6.0f));
            Frame(0.25f, true, false);
        }
        // One more frame lets the finished run hand control back, which adds the final 1 and
        // returns the trigger to idle.
        Frame(0.25f, true, false);
        EXPECT_EQ(truck.codes, c.codes) << c.what;
        EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_IDLE) << c.what;
        EXPECT_TRUE(player->contextActions.empty()) << c.what;
    }
}

TEST_F(TruckTest, ProgressAndNodeReportsNeverGoBack)
{
    Start();
    // Node 2 lies at z 3, so 3.5 passes it. The walk then goes back to 0.5 and passes it a second
    // time, which must not report it again, before 6 reaches node 3.
    const float zs[] = {1.0f, 3.5f, 0.5f, 2.0f, 3.5f, 6.0f};
    for (float z : zs)
    {
        player->SetPosition(Vector3(0, 0, z));
        Frame(0.05f, true, true);
    }
    EXPECT_EQ(truck.nodes, (std::vector<int>{1, 2, 3})) << "walking back reports nothing";
    // Progress is measured in distance along the path: two stretches of 3 make 6.
    EXPECT_NEAR(truck.oldT, 6.0f, 1e-3f);
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_FINISH);
    EXPECT_TRUE(truck.succesful);
    EXPECT_FLOAT_EQ(Sequence("mini_running")->GetSpeed(), 1.0f) << "the run back at its own pace";
}

// The player is turned toward the path point 2 units ahead of the closest
// one; within 2 units of the end the heading is left alone.
TEST_F(TruckTest, ThePlayerTurnsTowardThePointTwoUnitsAhead)
{
    Start();
    // The path runs straight along Z, so the closest point shares the player's z and the direction
    // is (0, 0, z + 2) minus the position. From (1, 0, 1) that is (-1, 0, 2).
    const struct
    {
        Vector3 at;
        Vector3 toward;
    } cases[] = {
        {Vector3(1, 0, 1), Vector3(-1, 0, 2)},   // closest z 1, aim at z 3
        {Vector3(-2, 0, 2), Vector3(2, 0, 2)},   // closest z 2, aim at z 4
        {Vector3(0.5f, 0, 3.5f), Vector3(-0.5f, 0, 2)},
    };
    for (const auto& c : cases)
    {
        player->SetPosition(c.at);
        Frame(0.05f, true, true);
        // Comparing by angle difference keeps two equal headings equal when they are written a
        // full turn apart.
        EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(player->GetRotation()), Math::GetAngleY(c.toward)),
                    0.0f, 1e-3f)
            << c.at.x << " " << c.at.z;
    }
    const float kept = Math::GetAngleY(player->GetRotation());
    // Only 1.5 remains to the end at z 6. The player stands 1 to the side, so a turn toward the
    // path would show as a changed heading.
    player->SetPosition(Vector3(1, 0, 4.5f));
    Frame(0.05f, true, true);
    EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(player->GetRotation()), kept), 0.0f, 1e-5f)
        << "less than 2 units before the end: no turn";
}

TEST_F(TruckTest, APauseFreezesTheRunAndHoldsTheHandBack)
{
    Start();
    player->SetPosition(Vector3(0, 0, 1));
    // Brings the run to its top speed of 2, a value distinct from both 0 and 1, so that restoring
    // it after the pause can be told from a plain reset of the speed.
    for (int frame = 0; frame < 20; ++frame)
        Frame(0.05f, true, true);
    AnimationSequence* running = Sequence("mini_running");
    ASSERT_STREQ(StartSequence(), "mini_running");
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_PAUSED, true);
    const float belowBefore = truck.belowNecessaryInputsTimer;
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.05f, false, false);
    EXPECT_FLOAT_EQ(running->GetSpeed(), 0.0f);
    EXPECT_FALSE(GestureShown());
    EXPECT_FLOAT_EQ(truck.belowNecessaryInputsTimer, belowBefore) << "no run while paused";
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_PAUSED, false);
    Frame(0.05f, true, true);
    EXPECT_FLOAT_EQ(running->GetSpeed(), 2.0f) << "the speed from before the pause";
    EXPECT_TRUE(GestureShown());

    player->SetPosition(Vector3(0, 0, 6));
    Frame(0.05f, true, true);
    ASSERT_EQ(truck.GetState(), BaseActionTrigger::STATE_FINISH);
    EXPECT_FLOAT_EQ(running->GetSpeed(), 1.0f) << "the run at its own pace once it ends";
    // The same pause during the finish state: four frames pass without the end code 1, so control
    // stays with the trigger. The first frame after the pause delivers it.
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_PAUSED, true);
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.05f, false, false);
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_FINISH);
    EXPECT_EQ(truck.codes, (Codes{0, 3}));
    EXPECT_FLOAT_EQ(running->GetSpeed(), 0.0f) << "frozen by the pause alone";
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_PAUSED, false);
    Frame(0.05f, false, false);
    EXPECT_FLOAT_EQ(running->GetSpeed(), 1.0f) << "the speed from before the pause";
    EXPECT_EQ(truck.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_IDLE);
}

// The sync points of type 2 named "prepare" and "finish" mark their
// animations as ended; a reset clears the scripts' switches.
TEST_F(TruckTest, SyncPointsMarkTheAnimationsEndedAndAResetClearsTheSwitches)
{
    // Type and name must both match: the right type with another name marks nothing, nor does
    // "prepare" on a sound event.
    const struct
    {
        AnimationSyncPoint::Type type;
        const char* parameter;
        bool prepare, finish;
    } cases[] = {
        {AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "prepare", true, false},
        {AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "finish", false, true},
        {AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "other", false, false},
        {AnimationSyncPoint::ASPT_SOUND_EVENT, "prepare", false, false},
    };
    for (const auto& c : cases)
    {
        // Both marks are cleared for each case, so one left by an earlier case can't pass for this
        // one's.
        truck.prepareAnimationEnded = truck.finishAnimationEnded = false;
        AnimationSyncPoint point(c.type, 0.0f, c.parameter);
        truck.Notify(&point, nullptr);
        EXPECT_EQ(truck.prepareAnimationEnded, c.prepare) << c.parameter;
        EXPECT_EQ(truck.finishAnimationEnded, c.finish) << c.parameter;
    }

    Start();
    EXPECT_FALSE(player->contextActions.back().enableUpdate) << "the player's own update stops";
    // Moves progress off 0, and the paused frame after it gives the trigger a pause to remember,
    // so the reset has something to clear.
    player->SetPosition(Vector3(0, 0, 2));
    Frame(0.05f, true, true);
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_PAUSED, true);
    Frame(0.05f, true, true);
    // No frame runs between this and the reset, so it is the reset, not an update, that has to
    // clear the switch.
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_FORCE_START, true);
    truck.Reset();
    EXPECT_FALSE(truck.parameters.GetBool(TruckQuickTrigger::PARAM_PAUSED));
    EXPECT_FALSE(truck.parameters.GetBool(TruckQuickTrigger::PARAM_FORCE_START));
    EXPECT_FALSE(truck.wasPaused);
    EXPECT_FLOAT_EQ(truck.oldT, 0.0f);
    EXPECT_TRUE(player->contextActions.empty()) << "control handed back at once";
    EXPECT_EQ(truck.codes, (Codes{0, 1})) << "ended, neither won nor lost";
    EXPECT_FALSE(GestureShown());
    // A further frame shows that no start was left pending by the reset.
    Frame(0.05f, false, false);
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_IDLE);
}

TEST_F(TruckTest, ForceStartStartsOnlyWhenIdleAndIsAlwaysCleared)
{
    Start();
    EXPECT_EQ(truck.codes, Codes{0});
    // A request during the run is dropped, not kept for later: the next frame clears the switch
    // and no second 0 is reported.
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_FORCE_START, true);
    Frame(0.05f, true, true);
    EXPECT_FALSE(truck.parameters.GetBool(TruckQuickTrigger::PARAM_FORCE_START));
    Frame(0.05f, true, true);
    EXPECT_EQ(truck.codes, Codes{0}) << "no second start during the run";
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_ACTION);
}

TEST_F(TruckTest, AOnceOnlyRunStartedBeforeASaveNeverStartsAfterLoadingIt)
{
    const auto load = [&](const char* done)
    {
        // The save nests the base trigger's block inside the truck's, both under the same name.
        // The done flag is the one value that differs between the two loads.
        StringFile save(std::string("[TruckQuickTrigger] \"Truck\"\n{\n"
                                    "[QuicktimeEventWithGesture] \"Truck\"\n{\n"
                                    "\"Do only once\" 1\n\"quickActionDone\" ") +
                        done + "\n}\n}\n\n");
        AsciiSerializer reader(&save, false);
        truck.SerializeSaveData(&reader, "Truck");
    };
    // The enter event and one frame are enough to start a run when one is allowed, as the last
    // check shows.
    const auto enter = [&]
    {
        truck.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
        Frame(0.05f, true, true);
    };

    load("1");
    EXPECT_TRUE(truck.doOnlyOnce);
    EXPECT_TRUE(truck.quickActionDone);
    enter();
    enter();
    // The scripts' switch is held to the same rule as entering: it can't restart a run that was
    // already used up.
    truck.parameters.SetValue(TruckQuickTrigger::PARAM_FORCE_START, true);
    Frame(0.05f, true, true);
    EXPECT_TRUE(truck.codes.empty()) << "started before the save";
    EXPECT_EQ(truck.GetState(), BaseActionTrigger::STATE_IDLE);

    // Loading again overwrites the flag. Once-only stays set, so this shows that the flag is what
    // barred the start, not the setting alone.
    load("0");
    enter();
    EXPECT_EQ(truck.codes, Codes{0}) << "not yet started when saved";
}

// The ray reaches from 1 unit above the player to 1 unit below.
TEST_F(TruckTest, TheRayKeepsThePlayerOnTheFloor)
{
    Physics& physics = Physics::Instance();
    physics.Init();
    Start();
    // With a second floor below the first, the ray going down meets the upper one.
    constexpr float NONE = 100.0f;
    // The player starts at y 0, so the ray spans 1 to -1. Floors at 0.9 and -0.9 are met; those at
    // 1.2 and -1.2 are missed and leave y at 0. In the last case both floors are in reach and the
    // upper, 0.4, counts.
    const struct
    {
        float floor;
        float below;
        float y;
    } cases[] = {{0.5f, NONE, 0.5f},  {0.9f, NONE, 0.9f}, {-0.9f, NONE, -0.9f},
                 {1.2f, NONE, 0.0f},  {-1.2f, NONE, 0.0f}, {0.4f, -0.6f, 0.4f}};
    for (const auto& c : cases)
    {
        ColbinMesh floor;
        floor.AddFloor(-5, -5, 5, 10, c.floor);
        if (c.below != NONE)
            floor.AddFloor(-5, -5, 5, 10, c.below);
        const std::vector<uint8_t> file = BuildColbin(floor, {});
        StaticTriangleMesh mesh(file.data(), file.size(), "floor.colbin");
        ASSERT_TRUE(mesh.IsLoaded());
        physics.AddStaticTriangleMesh(&mesh);
        // Put back for each case, since the one before may have moved the player to its floor. The
        // x of 0.2 lies off the path, so a pull toward it would show.
        player->SetPosition(Vector3(0.2f, 0.0f, 1.0f));
        Frame(0.05f, true, true);
        EXPECT_NEAR(player->GetPosition().y, c.y, 1e-4f) << c.floor;
        EXPECT_NEAR(player->GetPosition().x, 0.2f, 1e-4f) << c.floor << ": straight down";
        EXPECT_NEAR(player->GetPosition().z, 1.0f, 1e-4f) << c.floor;
        // The mesh is local to this round and physics was given its address, so it must be taken
        // out before it is destroyed. A floor left in would also be met by the next case's ray.
        physics.RemoveStaticTriangleMesh(&mesh);
    }
    physics.Exit();
}

// The level's keys, as the editor names them, reach their members.
TEST_F(TruckTest, TheLevelKeysSetTheRunsFigures)
{
    // Never read into, so it serves twice: as the source of the level text and, at the end, as the
    // trigger whose defaults are checked.
    RecordingTruck written;
    StringFile out;
    {
        AsciiSerializer writer(&out, true);
        written.Serialize(&writer, "Truck");
    }
    std::string text = out.text;
    // Each value differs from its default, so a key that failed to reach its member would show.
    const std::pair<const char*, const char*> keys[] = {
        {"max Time below Inputs", "3.5"}, {"necessary Inputs per second", "6"},
        {"minPlayerSpeed", "0.25"},       {"player speed factor", "0.5"},
        {"maxPlayerSpeed", "3"},          {"Force idle on finish", "1"},
    };
    for (const auto& [key, value] : keys)
    {
        // The quotes are part of the search, so a key is matched whole and not as a piece of a
        // longer one.
        const size_t at = text.find(std::string("\"") + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        // Replaces up to the line's end but keeps the line break, so the next key stays on its own
        // line.
        text.replace(at, text.find('\n', at) - at, std::string("\"") + key + "\" " + value);
    }
    StringFile in(text);
    AsciiSerializer reader(&in, false);
    RecordingTruck read;
    read.Serialize(&reader, "Truck");
    EXPECT_FLOAT_EQ(read.firstPartMaximumTimeBelowNecessaryInputs, 3.5f);
    EXPECT_FLOAT_EQ(read.firstPartNecessaryInputsPerSecond, 6.0f);
    EXPECT_FLOAT_EQ(read.minPlayerSpeed, 0.25f);
    EXPECT_FLOAT_EQ(read.maxPlayerSpeedFactor, 0.5f);
    EXPECT_FLOAT_EQ(read.maxPlayerSpeed, 3.0f);
    EXPECT_TRUE(read.forceIdleOnFinish);
    // The defaults, as a new trigger has them.
    EXPECT_FLOAT_EQ(written.firstPartMaximumTimeBelowNecessaryInputs, 2.0f);
    EXPECT_FLOAT_EQ(written.firstPartNecessaryInputsPerSecond, 4.0f);
    EXPECT_FLOAT_EQ(written.minPlayerSpeed, 0.5f);
    EXPECT_FLOAT_EQ(written.maxPlayerSpeedFactor, 0.125f);
    EXPECT_FLOAT_EQ(written.maxPlayerSpeed, 2.0f);
    EXPECT_FALSE(written.forceIdleOnFinish);
}

// The required rate is the level's own: a full shake below a high one still
// loses once the allowance is spent, and above a low one it never does.
TEST_F(TruckTest, TheRequiredRateIsTheLevelsAndAFullShakeBelowItLoses)
{
    // The shake changes sign at most 20 times a second, so 30 can't be met and the run is lost
    // once 1 s is spent. A rate of 6 is met, and the codes stay at the start's 0 because the run
    // is still going when the 2 s loop ends.
    const struct
    {
        float required, allowance;
        Codes codes;
    } cases[] = {{30.0f, 1.0f, {0, 2, 1}}, {6.0f, 1.0f, {0}}};
    for (const auto& c : cases)
    {
        truck.Reset();
        truck.codes.clear();
        truck.firstPartNecessaryInputsPerSecond = c.required;
        truck.firstPartMaximumTimeBelowNecessaryInputs = c.allowance;
        player->SetPosition(Vector3(0, 0, 1));
        Start();
        for (int frame = 0; frame < 40; ++frame)
        {
            // Held at z 1 so that the run can't be decided by reaching the end.
            player->SetPosition(Vector3(0, 0, 1));
            Frame(0.05f, true, true);
        }
        EXPECT_FLOAT_EQ(truck.necessaryInputsPerSecond, c.required) << c.required;
        EXPECT_EQ(truck.codes, c.codes) << c.required;
    }
}

// Only the path's report of its last node wins, not another event that
// carries the same number.
TEST_F(TruckTest, OnlyThePathsReportOfItsLastNodeWins)
{
    Start();
    ScriptParameter last;
    // The last node's number, which is also the code for a won run, so the two events below differ
    // in type alone.
    last.SetInt(3);
    truck.OnEvent(GameEvent(GameEvent::TYPE_MINIGAME_EVENT, last));
    EXPECT_FALSE(truck.shouldFinish);
    EXPECT_FALSE(truck.succesful);
    truck.OnEvent(GameEvent(GameEvent::TYPE_PATH_NODE_REACHED, last));
    // Both flags are set while the event is handled, with no frame needed in between.
    EXPECT_TRUE(truck.shouldFinish);
    EXPECT_TRUE(truck.succesful);
}

} // namespace
