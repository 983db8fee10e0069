// The climb: its start (the prompt, facing the wall, start on enter, the
// climb down's wait at the top), the command the controller gives, fast
// climbing and thin ice, the zones, the falls with the pick and the
// tutorial's second chance, and the endings with their outcome events,
// placements and cameras; the level keys, the editor's handles and the sounds.
#include "Game/GameElements/Triggers/BadClimbingZoneTrigger.h"
#include "Game/HUD/HudGesture.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/Parameters.h"
#include "tests/Game/GameElements/ClimbTestSupport.h"
#include "tests/Game/GameElements/MinigameSoundFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ClimbCodes = std::vector<int>;
using ClimbTest::ClimbFixture;

// A climb that records what it tells its scripts.
class RecordingClimb : public ClimbTrigger
{
public:
    // Stores the code before the base class handles the event, so an event raised inside that
    // handling is listed after the one that caused it. The base call must stay: without it the
    // climb would miss its own events, such as the TYPE_INIT that the reset tests send through
    // this override.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        else if (event.type == GameEvent::TYPE_MINIGAME_SUBACTION_EVENT)
            subActions.push_back(event.parameter.GetInt());
        ClimbTrigger::OnEvent(event);
    }
    // The parameters of the minigame events in the order they arrived. Nothing empties the list,
    // so a second climb on the same object appends to it: started, reset and started again reads
    // {MINIGAME_STARTED, MINIGAME_STARTED}.
    ClimbCodes codes;
    // The tutorial's sub-actions, kept apart from codes so that a test can compare either list
    // exactly without the other's entries in between.
    ClimbCodes subActions;
};

// The shared ground of the climb tests: a wall, the player in front of it and a recording climb.
// The helpers drive the climb frame by frame and report the ends of clips by hand through Sync, so
// a state that waits for a clip goes on when the test says so.
class ClimbTriggerTest : public ClimbFixture
{
protected:
    // The player's place half a metre along z is where the tests expect the prompt. A test that
    // runs several climbs must call Stand with it again before each, because a climb leaves the
    // player somewhere else.
    ClimbTriggerTest()
    {
        UseLevelMesh(ClimbTest::Wall());
        Stand(Vector3(0.0f, 0.0f, 0.5f));
    }

    // The button's text counts only when the HUD's flag for it is set. Otherwise the result is
    // empty, so a text that is still in the button but not asked for does not pass for a prompt.
    std::string Prompt() const
    {
        const Hud& hud = Hud::Instance();
        return hud.buttonATextCalled ? hud.buttonA->GetText() : "";
    }
    // A pressed in one frame.
    void PressA(ClimbTrigger& c)
    {
        // The tap comes before the frame because the climb reads the button during its update.
        // After the frame a started climb is in STATE_SWITCHTOCONTEXT, not yet on the wall.
        TapA();
        Frame(c);
    }
    // Started with A and through the start clip: hanging on the wall, idle.
    void StartClimbingUp(ClimbTrigger& c)
    {
        // Walks through the whole start: the press asks for the climb, the next frame brings
        // STATE_PREPARE, ten frames play the clip, and the report with one more frame brings
        // STATE_CLIMB_CORE. A failed ASSERT leaves only this helper, so the calling test goes on
        // and may show further failures that follow from the first.
        PressA(c);
        Frame(c);
        ASSERT_EQ(c.GetState(), ClimbTrigger::STATE_PREPARE);
        // The start clip lifts him 0.6 m onto the wall.
        Frames(c, 10);
        // Stands for the sync point at the end of the start clip. The state changes in the update
        // after the report, so the order of Sync and Frame matters.
        Sync("prepare");
        Frame(c);
        ASSERT_EQ(c.GetState(), ClimbTrigger::STATE_CLIMB_CORE);
    }
    // Frames until the state is reached (at most the count); true when it was.
    bool RunUntil(ClimbTrigger& c, unsigned state, int frames, float dt = 0.1f)
    {
        // The state is tested before each frame, so a climb that is already there runs no frame,
        // and the loop stops right after the frame that enters the state. At the default step a
        // count of 10 covers one second.
        for (int i = 0; i < frames && c.GetState() != state; ++i)
            Frame(c, dt);
        // Asks again after the loop, so a state entered in the very last frame still counts as
        // reached.
        return c.GetState() == state;
    }
    // Each step's end reported once a second while the command holds, until
    // the state is reached; true when it was.
    bool ClimbUntil(ClimbTrigger& c, unsigned state, int seconds)
    {
        // Runs up to ten frames of 0.1 s, then reports the end of a step, and repeats. With 6
        // seconds that is at most 60 frames. The last report is followed by no frame, so a state
        // that only this report would bring is not seen and the result is false.
        for (int s = 0; s < seconds; ++s)
        {
            if (RunUntil(c, state, 10))
                return true;
            Sync("oneStep");
        }
        return false;
    }

    // A member of the derived fixture is made after the base fixture and destroyed before it, so
    // the climb can use the player and the level for its whole life.
    RecordingClimb climb;
};

TEST_F(ClimbTriggerTest, BothElementsAreMadeByTheFactory)
{
    // The unique_ptr owns the element the factory makes. The cast gives null both when nothing was
    // made and when the name made another type, so one check covers both.
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("ClimbTrigger", true));
    EXPECT_NE(dynamic_cast<ClimbTrigger*>(made.get()), nullptr);
    std::unique_ptr<GameElement> zone(GenericFactory<GameElement>::Instance()->Create("BadClimbingZoneTrigger", true));
    EXPECT_NE(dynamic_cast<BadClimbingZoneTrigger*>(zone.get()), nullptr);
}

TEST_F(ClimbTriggerTest, FacingTheWallThePromptShowsAndAStarts)
{
    Place(climb);
    const std::string text = TextManager::Instance().GetText(ClimbTrigger::PROMPT_TEXT_ID, 0);
    // The limit of the facing angle lies between 75 and 80 degrees. The negative yaw makes sure
    // the size of the angle is compared and not its signed value, and 180 degrees is the player
    // with his back to the wall.
    const struct
    {
        float yawDegrees;
        bool prompt;
    } cases[] = {{0.0f, true}, {75.0f, true}, {80.0f, false}, {-80.0f, false}, {180.0f, false}};
    for (const auto& c : cases)
    {
        // Stand takes radians, so 75 degrees goes in as about 1.309.
        Stand(Vector3(0.0f, 0.0f, 0.5f), c.yawDegrees * Math::PI / 180.0f);
        Frame(climb);
        EXPECT_EQ(Prompt(), c.prompt ? text : "") << c.yawDegrees;
    }
    // At 90 degrees the player is past the limit while standing in the same place, so it is the
    // angle alone that stops A from working.
    Stand(Vector3(0.0f, 0.0f, 0.5f), Math::PI / 2.0f);
    PressA(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE) << "looking away, A does nothing";
    Stand(Vector3(0.0f, 0.0f, 0.5f));
    PressA(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_SWITCHTOCONTEXT);
    EXPECT_TRUE(climb.codes.empty());
    // The press has only asked for the climb. The start event follows one frame later, so a script
    // that waits for MINIGAME_STARTED must not expect it in the frame of the press.
    Frame(climb);
    EXPECT_EQ(climb.codes, ClimbCodes{ClimbTrigger::MINIGAME_STARTED}) << "once he is against the wall";
    Frame(climb);
    EXPECT_NEAR(player->GetPosition().z, ClimbTest::WALL_Z - 0.65f, 1e-3f) << "the start clip lifts him onto it";
    EXPECT_TRUE(player->icePick->IsVisible());
    EXPECT_NE(climb.icePickModel, nullptr);
}

TEST_F(ClimbTriggerTest, StartOnEnterStartsInTheFirstFrameWithoutAPrompt)
{
    Place(climb);
    climb.startOnEnter = true;
    // Outside the trigger first: the frame there shows that the switch alone starts nothing and
    // that the player has to be inside.
    Stand(Vector3(0.0f, 0.0f, -5.0f));
    Frame(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE);
    Stand(Vector3(0.0f, 0.0f, 0.5f));
    Frame(climb);
    EXPECT_EQ(Prompt(), "");
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_SWITCHTOCONTEXT);
}

TEST_F(ClimbTriggerTest, PlacementsLeftAtZeroTakeTheElementsOwnAndALadderHasNoSidewaysMoves)
{
    using SerializationTest::StringFile;
    // The first case leaves the centre at zero, which means not set, so reading replaces it by the
    // element's place and turn. The second sets it and is also a ladder. A centre that is really
    // meant to be at the origin cannot be told from an unset one.
    struct Case
    {
        const char* what;
        Vector3 centre;
        bool ladder;
    } cases[] = {{"centre at zero", Vector3::ZERO, false}, {"centre set", Vector3(4, 0, 0), true}};
    const Quaternion elementTurn(Vector3::Y_AXIS, 0.5f);
    for (const Case& c : cases)
    {
        ClimbTrigger written;
        written.SetPosition(Vector3(1, 2, 3));
        written.SetRotation(elementTurn);
        written.climbCenterPosition = c.centre;
        written.ladderClimb = c.ladder;
        // The text goes through memory: the writer fills the file, its block ends it before the
        // text is used, and a second file made from that text feeds the reader.
        StringFile file;
        {
            AsciiSerializer writer(&file, true);
            written.Serialize(&writer, "Climb");
        }
        ClimbTrigger read;
        StringFile input(file.text);
        AsciiSerializer reader(&input, false);
        read.Serialize(&reader, "Climb");
        // Neither of these two positions was set before writing, so in both cases they must come
        // back as the element's own (1, 2, 3).
        EXPECT_EQ(read.aabbPosition, Vector3(1, 2, 3)) << c.what;
        EXPECT_EQ(read.startPosition, Vector3(1, 2, 3)) << c.what;
        const bool atZero = c.centre == Vector3::ZERO;
        EXPECT_EQ(read.climbCenterPosition, atZero ? Vector3(1, 2, 3) : c.centre) << c.what;
        // The turn goes with the position: at zero the centre takes the element's 0.5 rad, but
        // with a set position it keeps its own unturned rotation. Comparing yaws through the angle
        // difference allows for digits lost in the text.
        EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(read.climbCenterRotation), atZero ? 0.5f : 0.0f), 0.0f,
                    1e-5f)
            << c.what;
        // Neither case sets this switch before writing. For the ladder, reading turns it off
        // because of ladderClimb.
        EXPECT_EQ(read.allowSidewaysClimbing, !c.ladder) << c.what;
    }
}

TEST_F(ClimbTriggerTest, StickAndStrokesMakeTheCommand)
{
    // UpdateInput is called directly on a climb that was neither placed nor started, so the flag a
    // real start would set is set by hand.
    climb.startedQuickAction = true;
    ClimbTrigger::ClimbConditionData& data = climb.conditionData;
    // Passes time and returns the resulting command. The default of 0.25 s puts the third call at
    // 0.75 s, past the wait after which holding the stick up climbs without strokes; at 0.5 s the
    // command is still idle.
    auto input = [&](float dt = 0.25f)
    {
        climb.UpdateInput(dt);
        return data.input;
    };
    Stick(0.0f, 1.0f);
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_IDLE) << "0.25 s";
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_IDLE) << "0.5 s";
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_UP) << "0.75 s: up without strokes";
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_UP) << "and on";
    EXPECT_FALSE(data.inputFastClimbing);

    // Down and the sides are answered in the first call. Only up has the wait, because up is the
    // move that strokes can speed up.
    Stick(0.0f, -1.0f);
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_DOWN);
    // The stick also leans a little upwards here. The sideways part is the larger one and decides
    // the command.
    Stick(-1.0f, 0.2f);
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_LEFT);
    Stick(1.0f, 0.2f);
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_RIGHT);
    Stick(0.0f, 0.0f);
    EXPECT_EQ(input(), ClimbTrigger::CLIMB_IDLE) << "at rest at once";

    // The side is RIGHT: the Wii Remote's turn. The Nunchuk's stroke is ignored.
    Stick(0.0f, 1.0f);
    Stick(0.0f, 0.0f);
    input();
    // The reading at rest above has ended the old command, so up has to be earned again. The calls
    // that follow pass 0.1 s each, far below the wait, so an up among them can only come from a
    // stroke.
    Stick(0.0f, 1.0f);
    Strokes(0.0f, -1.5f);
    EXPECT_EQ(input(0.1f), ClimbTrigger::CLIMB_IDLE) << "the wrong hand";
    Strokes(-1.5f, 0.0f);
    EXPECT_EQ(input(0.1f), ClimbTrigger::CLIMB_UP) << "the right hand: up at once";
    EXPECT_FALSE(data.inputFastClimbing);
    // No clip runs in this test to change hands, so the leading side is switched by hand. With
    // LEFT leading it is the second value of Strokes that counts.
    climb.currentAnimationSide = ClimbTrigger::LEFT;
    Strokes(0.0f, -1.5f);
    // The stroke before was 0.3 s ago, inside the 0.7 s that make two strokes of different hands a
    // rhythm. The first such stroke adds 0.035 to the speed factor and the next one brings it to
    // 0.07.
    input(0.3f);
    EXPECT_TRUE(data.inputFastClimbing) << "the other hand within 0.7 s";
    EXPECT_FLOAT_EQ(climb.speedClimbInputFactor, 0.035f);
    climb.currentAnimationSide = ClimbTrigger::RIGHT;
    Strokes(-1.5f, 0.0f);
    input(0.3f);
    EXPECT_FLOAT_EQ(climb.speedClimbInputFactor, 0.07f) << "each stroke of the rhythm adds";

    Strokes(0.0f, 0.0f);
    Stick(0.0f, -1.0f);
    EXPECT_EQ(input(0.1f), ClimbTrigger::CLIMB_DOWN);
    EXPECT_FALSE(data.inputFastClimbing) << "anything but up ends fast climbing before the move";

    // The stick points up and the leading hand strokes, so the reading gives up at once, and the
    // switch then turns that result into down. Were the stick turned before the reading, the
    // stroke would play no part.
    climb.invertUpDownInput = true;
    Stick(0.0f, 1.0f);
    Strokes(-1.5f, 0.0f);
    EXPECT_EQ(input(0.1f), ClimbTrigger::CLIMB_DOWN) << "inverted after the reading";
    climb.invertUpDownInput = false;

    // The pick counts only while falling, and then the stick is not read.
    Strokes(1.8f, 0.0f);
    // The pick is a stroke in the other direction, positive where climbing strokes are negative.
    // Outside a fall it is no command, so swinging back the arm while climbing does not trigger
    // it.
    EXPECT_NE(input(0.1f), ClimbTrigger::CLIMB_PICK);
    data.isWaitingForPickGesture = true;
    EXPECT_EQ(input(0.1f), ClimbTrigger::CLIMB_PICK);
}

TEST_F(ClimbTriggerTest, ALadderIsNeverFastAndTheTutorialHearsOfTheFirstFastStrokeOnce)
{
    for (bool ladder : {true, false})
    {
        // A fresh climb for each kind, so that the count of fast strokes and the tutorial's report
        // start from nothing.
        RecordingClimb c;
        c.startedQuickAction = true;
        c.ladderClimb = ladder;
        c.tutorialMode = true;
        Stick(0.0f, 1.0f);
        // Four strokes 0.2 s apart with the hands alternating, each matched to the leading side.
        // From the second stroke on the rhythm is fast on the wall, so three of them could report;
        // the single entry in subActions shows that only the first does.
        for (int stroke = 0; stroke < 4; ++stroke)
        {
            c.currentAnimationSide = stroke % 2 == 0 ? ClimbTrigger::RIGHT : ClimbTrigger::LEFT;
            Strokes(stroke % 2 == 0 ? -1.5f : 0.0f, stroke % 2 == 0 ? 0.0f : -1.5f);
            c.UpdateInput(0.2f);
            EXPECT_EQ(c.conditionData.input, ClimbTrigger::CLIMB_UP) << ladder;
        }
        EXPECT_EQ(c.conditionData.inputFastClimbing, !ladder);
        EXPECT_EQ(c.subActions, ladder ? ClimbCodes{} : ClimbCodes{ClimbTrigger::SUBACTION_FIRST_FAST_STROKE});
    }
}

TEST_F(ClimbTriggerTest, FastClimbingOnThinIceBreaksItAfterTwoSeconds)
{
    // The state is written directly and the condition update is called on its own. No frame runs,
    // so no climbing, input or state switch interferes with the timer.
    climb.currentState = ClimbTrigger::STATE_CLIMB_CORE;
    ClimbTrigger::ClimbConditionData& data = climb.conditionData;
    data.dangerousTerrain = true;
    data.inputFastClimbing = true;
    // Ten steps of 0.1 s make 1 s, half the time the ice bears, and the camera already shakes at
    // 0.7. At the break the shake is 1.
    for (int frame = 0; frame < 10; ++frame)
        climb.UpdateClimbConditionParameters(0.1f);
    EXPECT_NEAR(climb.fastClimbTimer, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(climb.screenShake, 0.7f);

    data.dangerousTerrain = false; // leaving the zone keeps the timer
    climb.UpdateClimbConditionParameters(0.1f);
    EXPECT_NEAR(climb.fastClimbTimer, 1.0f, 1e-4f);
    data.dangerousTerrain = true;
    data.inputFastClimbing = false; // normal speed on thin ice starts it again
    climb.UpdateClimbConditionParameters(0.1f);
    EXPECT_EQ(climb.fastClimbTimer, 0.0f);

    data.inputFastClimbing = true;
    int frames = 0;
    // The count of 40 ends the loop when the ice does not break, so a failure shows as a wrong
    // number and not as a hang. Twenty steps make the 2 s, and the break comes in the one after
    // them.
    while (!data.stateChanged && frames < 40)
    {
        climb.UpdateClimbConditionParameters(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 21) << "2 s of fast climbing, then the break";
    // The switch has only been asked for, since no frame ran to carry it out. The limbo's use
    // tells that state which way to go on, here into the fall.
    EXPECT_EQ(climb.GetNextState(), ClimbTrigger::STATE_LIMBO);
    EXPECT_EQ(climb.limboUse, ClimbTrigger::LIMBO_BEFORE_FALL);
    EXPECT_FLOAT_EQ(climb.screenShake, 1.0f);
}

TEST_F(ClimbTriggerTest, ZonesSetTheFlagsOfTheirClimbOnly)
{
    // A zone finds its climb by name when the player enters, so the climb must have the name
    // before the first event is sent.
    climb.SetName("wall climb");
    BadClimbingZoneTrigger thinIce;
    BadClimbingZoneTrigger otherIce;
    BadClimbingZoneTrigger finish;
    BadClimbingZoneTrigger nowhere;
    thinIce.climbMinigame = String("wall climb");
    otherIce.climbMinigame = String("wall climb");
    finish.climbMinigame = String("wall climb");
    finish.climbingType = BadClimbingZoneTrigger::ZONE_FINISH;
    // An element that exists under the zone's name but is no climb. The zone has to leave it alone
    // rather than treat whatever it finds as a climb.
    TriggerTest::Walker notAClimb("rock");
    nowhere.climbMinigame = String("rock");
    const GameEvent enter(GameEvent::TYPE_TRIGGERENTER);
    const GameEvent leave(GameEvent::TYPE_TRIGGERLEAVE);

    nowhere.OnEvent(enter);
    EXPECT_FALSE(climb.conditionData.dangerousTerrain) << "not a climb";
    thinIce.OnEvent(enter);
    otherIce.OnEvent(enter);
    EXPECT_TRUE(climb.conditionData.dangerousTerrain);
    // The player is still inside the first zone here. The climb keeps one flag and no count of
    // zones, so overlapping zones of one type switch it off at the first exit.
    otherIce.OnEvent(leave);
    EXPECT_FALSE(climb.conditionData.dangerousTerrain) << "leaving either clears it";

    finish.OnEvent(enter);
    finish.OnEvent(leave);
    EXPECT_TRUE(climb.climbedIntoFinishTrigger) << "leaving a finish zone keeps the flag";
    // One metre of ten climbed: by distance the climb is far from over, so a finish can come from
    // the zone alone.
    climb.climbedDistance = Vector3(0, 1, 0);
    climb.targetHeight = 10.0f;
    EXPECT_FALSE(climb.CheckMinigameFinished()) << "without finishing through zones the flag does nothing";
    climb.triggeredFinish = true;
    EXPECT_TRUE(climb.CheckMinigameFinished());
    EXPECT_TRUE(climb.succeeded);
    // Now one metre is climbed and the target is at zero, which distance alone would take as
    // arrived. The check above has used up the zone's flag, and with triggeredFinish set the
    // distance is not asked, so the climb goes on.
    climb.targetHeight = 0.0f;
    EXPECT_FALSE(climb.CheckMinigameFinished()) << "only zones end it, not the distances";
}

// Each zone type sets its own flag of the climb on entering: thin ice and
// wind while the player is inside, the back and finish zones for good; a
// leave alone sets nothing. The zone watches the player from the level's start.
TEST_F(ClimbTriggerTest, EachZoneTypeSetsItsOwnFlagOnEnteringAndWatchesThePlayer)
{
    climb.SetName("wall climb");
    // The order of the flags is dangerous terrain, wind, back, finish. The columns of the table
    // below depend on it.
    const auto flags = [this]
    {
        return std::vector<bool>{climb.conditionData.dangerousTerrain, climb.conditionData.affectedByWind,
                                 climb.climbedIntoBackTrigger, climb.climbedIntoFinishTrigger};
    };
    const struct
    {
        BadClimbingZoneTrigger::ZoneType type;
        std::vector<bool> entered;
        std::vector<bool> left;
    } cases[] = {
        {BadClimbingZoneTrigger::ZONE_DANGEROUS_TERRAIN, {true, false, false, false}, {false, false, false, false}},
        {BadClimbingZoneTrigger::ZONE_WIND, {false, true, false, false}, {false, false, false, false}},
        {BadClimbingZoneTrigger::ZONE_CLIMB_BACK, {false, false, true, false}, {false, false, true, false}},
        {BadClimbingZoneTrigger::ZONE_FINISH, {false, false, false, true}, {false, false, false, true}},
    };
    const std::vector<bool> none(4, false);
    // A finish zone is used here because its flag would stay set if the event reached the climb
    // without a name.
    BadClimbingZoneTrigger unassociated; // "Associated ClimbTrigger" left empty
    unassociated.climbingType = BadClimbingZoneTrigger::ZONE_FINISH;
    unassociated.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
    EXPECT_EQ(flags(), none) << "no climb named";
    for (const auto& c : cases)
    {
        // The back and finish flags outlive the zone's exit, so each case must clear them itself
        // or the next one would start with the last one's flag.
        climb.conditionData.dangerousTerrain = climb.conditionData.affectedByWind = false;
        climb.climbedIntoBackTrigger = climb.climbedIntoFinishTrigger = false;
        BadClimbingZoneTrigger zone;
        zone.climbMinigame = String("wall climb");
        zone.climbingType = c.type;
        zone.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERLEAVE));
        EXPECT_EQ(flags(), none) << c.type << ": a leave alone";
        zone.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
        EXPECT_EQ(flags(), c.entered) << c.type;
        zone.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERLEAVE));
        EXPECT_EQ(flags(), c.left) << c.type;

        // Init makes the zone register the player as the one element it watches, with itself as
        // the receiver. Without that entry the enter and leave events sent by hand above would not
        // come in a level.
        zone.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        ASSERT_EQ(zone.GetRegistry().size(), 1u) << c.type;
        EXPECT_EQ(zone.GetRegistry()[0].notify, &zone) << c.type;
        ASSERT_EQ(zone.GetRegistry()[0].elements.size(), 1u) << c.type;
        EXPECT_EQ(zone.GetRegistry()[0].elements[0].triggeringGameElement, player) << c.type;
    }
}

TEST_F(ClimbTriggerTest, AClimbUpThatArrivesFadesOutAndPutsThePlayerOnTheTarget)
{
    // Ground for the player to settle on at the target's height. Without it the climb still ends
    // but reports an error, as the test of the player who cannot settle expects.
    ColbinMesh top;
    top.AddFloor(-3.0f, ClimbTest::WALL_Z, 3.0f, 6.0f, 4.0f, ClimbTest::STONE);
    AddOtherMesh(top);
    Place(climb, 4.0f);
    // Switched on first so that the two later checks mean something: off during the climb, and on
    // again only if the climb remembered the old value.
    CameraManager::Instance().cameraAffectedByWind = true;
    StartClimbingUp(climb);
    EXPECT_FALSE(CameraManager::Instance().cameraAffectedByWind) << "the climbing cameras do not sway";
    Stick(0.0f, 1.0f);
    ASSERT_TRUE(ClimbUntil(climb, ClimbTrigger::STATE_LIMBO, 6)) << "arrived at the top";
    // Arriving is judged with the player's height added: he must be within 0.2 m of the 4 m
    // target, less a little for rounding. His feet are therefore still well below the edge when
    // the climb ends.
    EXPECT_GT(player->GetPosition().y, 4.0f - 0.2f - climb.playerHeight - 1e-3f);
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_SWITCHFROMCONTEXT, 5)) << "0.4 s to black";
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f);
    // The jump to the target happens while the screen is black, so the player does not see himself
    // moved.
    EXPECT_EQ(player->GetPosition(), climb.targetPosition);
    Frames(climb, 3);
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f) << "black for 0.3 s";
    Frames(climb, 3);
    EXPECT_GT(ScreenFader::Instance().GetAlpha(), 0.0f) << "then fading in";
    // The result is not sent on arriving. It waits for the end of the stop clip, which the report
    // below stands for, and then success and end come in the same frame.
    EXPECT_EQ(climb.codes, ClimbCodes{ClimbTrigger::MINIGAME_STARTED});
    Sync("finish");
    Frame(climb);
    EXPECT_EQ(climb.codes, (ClimbCodes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_SUCCEEDED,
                                       ClimbTrigger::MINIGAME_ENDED}));
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE);
    EXPECT_TRUE(CameraManager::Instance().cameraAffectedByWind) << "given back";
    EXPECT_FALSE(climb.IsSyncListener());
    EXPECT_FALSE(player->icePick->IsVisible());
    EXPECT_EQ(climb.icePickModel, nullptr);
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_NEAR(player->GetPosition().y, 4.0f, 0.5f) << "settled on the ground at the target";
    ASSERT_NE(player->footsteps, nullptr);
    EXPECT_TRUE(player->footsteps->shouldMakeFootsteps) << "his footsteps back";
    // The flag set by the report must be cleared again. Left set, it would let the next climb end
    // without waiting for its own stop clip.
    EXPECT_FALSE(climb.finishAnimationEnded) << "the next climb waits for its own ending";
}

TEST_F(ClimbTriggerTest, AClimbUpThatGoesBackEndsAtTheFootWithoutAFade)
{
    Place(climb, 8.0f);
    StartClimbingUp(climb);
    // Going down right after the start brings the player back to the foot. For a climb up that is
    // going back, so the codes say failed, and since he is not moved anywhere the screen stays
    // fully visible.
    Stick(0.0f, -1.0f);
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_SWITCHFROMCONTEXT, 20));
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_CLIMB_STOP_BOTTOM);
    Sync("finish");
    Frame(climb);
    EXPECT_EQ(climb.codes,
              (ClimbCodes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_FAILED, ClimbTrigger::MINIGAME_ENDED}));
}

TEST_F(ClimbTriggerTest, AClimbDownWaitsAtTheTopThenReachesTheFoot)
{
    // For a climb down the roles are swapped: the start is at the top and the target is the foot,
    // so reaching the ground is the success.
    climb.climbDown = true;
    Place(climb, 0.0f);
    // Place has set up the foot. The element, the start and the climb centre are now moved 3 m up
    // together; one left behind would put the player or the measured distance at another height.
    climb.SetPosition(Vector3(0.0f, 3.0f, 0.5f));
    climb.startPosition = climb.GetPosition();
    climb.climbCenterPosition = Vector3(0.0f, 3.0f, 0.5f);
    climb.climbCenterRotation = Quaternion::IDENTITY;
    climb.startOnEnter = true;
    // He enters turned by half a circle, and startOnEnter starts the climb without the facing test
    // or A.
    Stand(climb.GetPosition(), Math::PI);
    Frame(climb);
    ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_SWITCHTOCONTEXT);
    // Thirty frames of 0.1 s are the 3 s wait. The player is thrown away before each frame, so the
    // check holds only if the climb sets him back in every update and not just once.
    for (int frame = 0; frame < 30; ++frame)
    {
        player->ForcePosition(Vector3(5, 5, 5));
        Frame(climb);
        EXPECT_EQ(player->GetPosition(), climb.startPosition) << "held at the start, frame " << frame;
    }
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f) << "3 s";
    Frames(climb, 2);
    // Two frames get past the wait, then four of 0.1 s make 0.4 s, half of the fade's 0.8 s, hence
    // an alpha of 0.5.
    Frames(climb, 4);
    EXPECT_NEAR(ScreenFader::Instance().GetAlpha(), 0.5f, 0.01f) << "half of the 0.8 s fade to black";
    Sync("prepare");
    Frame(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_CORE);
    EXPECT_EQ(climb.codes, ClimbCodes{ClimbTrigger::MINIGAME_STARTED});
    Frames(climb, 4);
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f) << "faded in over 0.3 s";

    Stick(0.0f, -1.0f);
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_SWITCHFROMCONTEXT, 30));
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_CLIMB_STOP_BOTTOM);
    Sync("finish");
    Frame(climb);
    EXPECT_EQ(climb.codes, (ClimbCodes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_SUCCEEDED,
                                       ClimbTrigger::MINIGAME_ENDED}));
}

TEST_F(ClimbTriggerTest, APickAfterTheSlideCatchesTheFallIntoTheCliffhanger)
{
    // The cliffhanger camera is static and shared by all climbs, so it is added for this test and
    // removed at its end. The Reset before the removal takes it off the screen first.
    ClimbTrigger::AddCamerasToCast();
    Place(climb, 9.0f);
    climb.tutorialMode = true;
    StartClimbingUp(climb);
    // Four metres up leaves room to slide and fall, so the ground does not end the fall before it
    // can be caught.
    climb.climbedDistance = Vector3(0.0f, 4.0f, 0.0f);
    // Starts the fall as breaking ice would, without the seconds of fast climbing. The first frame
    // enters the limbo and the second goes on into the fall.
    climb.limboUse = ClimbTrigger::LIMBO_BEFORE_FALL;
    climb.SetState(ClimbTrigger::STATE_LIMBO);
    Frames(climb, 2);
    ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_FALLING);
    EXPECT_TRUE(Hud::Instance().gestureRightSide->isVisible) << "the rescue gesture";
    climb.gestureTimer = 0.0f; // the command's 0.8 s run from here
    // The stroke lasts a single frame and is gone before the slide ends. The command is held for a
    // while after it, which lets a pick made early in the slide still count when the fall is
    // caught.
    Strokes(1.8f, 0.0f);
    Frame(climb);
    Strokes(0.0f, 0.0f);
    EXPECT_EQ(climb.conditionData.input, ClimbTrigger::CLIMB_PICK) << "picked during the slide";
    Sync("toFallEnded");
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_CLIMB_CLIFFHANGER, 12));
    EXPECT_TRUE(Hud::Instance().gestureRightSide->shouldFadeOut) << "the rescue gesture goes";
    EXPECT_EQ(climb.subActions, ClimbCodes{ClimbTrigger::SUBACTION_FIRST_CLIFFHANGER});
    Frame(climb);
    EXPECT_TRUE(ClimbTrigger::cliffhangerCam->active);
    Sync("cliffhangerEnded");
    Frame(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_CORE);

    // A second fall without a pick is not caught by the first one's save.
    climb.limboUse = ClimbTrigger::LIMBO_BEFORE_FALL;
    // The climb is the same object and saved the player a moment ago. hasSafedHimself has to be
    // false again when the new fall begins, or this fall would be caught without a stroke.
    climb.SetState(ClimbTrigger::STATE_LIMBO);
    Frames(climb, 2);
    ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_FALLING);
    EXPECT_FALSE(climb.hasSafedHimself);
    Sync("toFallEnded");
    // Thirty frames are 3 s, much more than the 12 frames allowed for the catch above, so a late
    // catch would show too.
    EXPECT_FALSE(RunUntil(climb, ClimbTrigger::STATE_CLIMB_CLIFFHANGER, 30));
    // Reset takes the camera down at once; unlike the change of state it does not wait for a
    // frame.
    climb.Reset();
    EXPECT_FALSE(ClimbTrigger::cliffhangerCam->active);
    ClimbTrigger::RemoveCameras();
}

TEST_F(ClimbTriggerTest, TheTutorialsFirstFallPutsThePlayerBackAndALaterOneKills)
{
    Place(climb, 9.0f);
    climb.tutorialMode = true;
    StartClimbingUp(climb);
    // With no life left the climb lets the player fall. The tutorial answers the first such fall
    // by putting him back.
    player->currentLife = 0.0f;
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_CLIMB_FALLING, 3));
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_LIMBO, 10)) << "the ground";
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f) << "black at once";
    // Life has to come back before the climb goes on, because a player on the wall without life
    // falls again, as the second half of this test uses.
    player->currentLife = 0.5f;
    // Five frames are 0.5 s in the dark and the climb still waits; the sixth brings him back to
    // the wall.
    Frames(climb, 5);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_LIMBO) << "0.5 s";
    Frame(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_CORE);
    EXPECT_EQ(climb.climbedDistance, Vector3(0, 1, 0)) << "put back 1 m above the climb centre";
    EXPECT_TRUE(climb.subActions.empty()) << "not before the fade-in";
    // The script hears of the return only once the picture is back, 11 frames or 1.1 s later, so
    // that a hint it shows is not lost in the dark.
    Frames(climb, 11);
    EXPECT_EQ(climb.subActions, ClimbCodes{ClimbTrigger::SUBACTION_BACK_ON_WALL});

    // The chance is used up for this climb: the same fall now runs into STATE_FINISH, and the
    // return is not reported again.
    player->currentLife = 0.0f;
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_FINISH, 20)) << "no second chance";
    EXPECT_EQ(climb.subActions, ClimbCodes{ClimbTrigger::SUBACTION_BACK_ON_WALL});
}

TEST_F(ClimbTriggerTest, AFatalFallStaysBlackThenGivesEverythingBackAndKills)
{
    Place(climb, 9.0f);
    CameraManager::Instance().cameraAffectedByWind = true;
    StartClimbingUp(climb);
    climb.climbedDistance = Vector3(0.0f, 2.0f, 0.0f);
    player->currentLife = 0.0f;
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_CLIMB_FALLING, 3));
    // The stroke is held through the whole fall, so the pick is certainly read. It is the missing
    // life that keeps it from saving him.
    Strokes(1.8f, 0.0f);
    Sync("toFallEnded");
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_FINISH, 20)) << "life gone: the pick does not help";
    Strokes(0.0f, 0.0f);
    EXPECT_FALSE(climb.hasSafedHimself);
    // The fall stays black for a while before the climb lets go, so up to 4 s are allowed here.
    // The failure events come with that release.
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_IDLE, 40));
    EXPECT_EQ(climb.codes,
              (ClimbCodes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_FAILED, ClimbTrigger::MINIGAME_ENDED}));
    EXPECT_EQ(player->GetPosition(), climb.GetPosition()) << "at the element";
    // Death is asked of the player's state machine as its next state and has not begun yet, so the
    // climb has given back the player before he dies.
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);
    EXPECT_TRUE(CameraManager::Instance().cameraAffectedByWind) << "the wind flag is given back here too";
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_FALSE(climb.IsSyncListener());
}

TEST_F(ClimbTriggerTest, AResetAbandonsTheClimbAndTheNextOneMakesItsOwnIceAxe)
{
    Place(climb, 9.0f);
    CameraManager::Instance().cameraAffectedByWind = true;
    StartClimbingUp(climb);
    // Reset drops the climb without a result event: the codes at the end of this test hold two
    // starts and nothing between them. A script that waits for MINIGAME_ENDED does not get it
    // after a reset.
    climb.Reset();
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_CORE) << "the switch is made at the next update";
    Frame(climb);
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE);
    EXPECT_FALSE(climb.startedQuickAction);
    EXPECT_EQ(climb.icePickModel, nullptr);
    EXPECT_FALSE(player->icePick->IsVisible());
    EXPECT_TRUE(CameraManager::Instance().cameraAffectedByWind);
    EXPECT_TRUE(player->contextActions.empty());

    // The abandoned climb left the player on the wall, so he is put back where the prompt can be
    // answered.
    Stand(Vector3(0.0f, 0.0f, 0.5f));
    climb.OnEvent(GameEvent(GameEvent::TYPE_INIT)); // the restarted level registers the player again
    StartClimbingUp(climb);
    EXPECT_NE(climb.icePickModel, nullptr);
    EXPECT_EQ(climb.codes, (ClimbCodes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_STARTED}));
}

// The snow bits are a clone of the climbing effect: stilled by a reset, and
// a fresh clone in place of the old one for the next climb.
TEST_F(ClimbTriggerTest, AfterAResetTheNextClimbHasAFreshCloneOfTheSnowEffect)
{
    using MPSE = MultiParticleSystemEffects;
    // Sets up the effects for this test and removes them when it is left, also after a failed
    // ASSERT. It destroys the cast only when it made it, so one that was there before stays. The
    // effects exit before their cast goes.
    struct Effects
    {
        Effects()
        {
            if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
            {
                CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
                ownCast = true;
            }
            MPSE::Instance().Init();
        }
        ~Effects()
        {
            MPSE::Instance().Exit();
            if (ownCast)
                CastManager::Instance().DestroyCast(String("Effects"));
        }
        bool ownCast = false;
    } effects;
    GeParticleSystem* source = MPSE::Instance().GetParticleSystem(MPSE::EFFECT_CLIMBING, 0);
    ASSERT_NE(source, nullptr);
    {
        // The climb lives in an inner block and ends before the effects do. That lets the last
        // check see its clone returned, and keeps it from holding a clone of a source already
        // gone.
        ClimbTrigger fresh;
        Place(fresh, 9.0f);
        StartClimbingUp(fresh);
        ASSERT_NE(fresh.particleSystemAmbience, nullptr);
        // The source lists its clones, so the size counts the copies this climb holds. One after
        // the second start as well shows that the old clone is released and not kept beside the
        // new one.
        ASSERT_EQ(source->GetClones().size(), 1u);
        EXPECT_EQ(source->GetClones().front(), fresh.particleSystemAmbience);
        EXPECT_TRUE(fresh.particleSystemAmbience->IsActive());
        fresh.Reset();
        Frame(fresh);
        ASSERT_NE(fresh.particleSystemAmbience, nullptr) << "kept, still";
        EXPECT_FALSE(fresh.particleSystemAmbience->IsActive());

        Stand(Vector3(0.0f, 0.0f, 0.5f));
        fresh.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        StartClimbingUp(fresh);
        ASSERT_EQ(source->GetClones().size(), 1u) << "the old clone gone with the new one made";
        EXPECT_EQ(source->GetClones().front(), fresh.particleSystemAmbience);
        EXPECT_TRUE(fresh.particleSystemAmbience->IsActive());
    }
    EXPECT_TRUE(source->GetClones().empty()) << "the climb gives its clone back";
}

TEST_F(ClimbTriggerTest, APlayerWhoCannotSettleIsReported)
{
    Place(climb, 4.0f);
    StartClimbingUp(climb);
    Stick(0.0f, 1.0f);
    // No floor was added at the target. Seven seconds cover the way up and the fade to black, up
    // to the state that waits for the stop clip.
    ASSERT_TRUE(ClimbUntil(climb, ClimbTrigger::STATE_SWITCHFROMCONTEXT, 7));
    // Capturing starts only now, so the reports it holds are those of the ending and not of the
    // climb before it.
    ScopedReportCapture reports;
    Sync("finish");
    Frame(climb);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "wall climb: Player can't reach ground from target position"))
        << "nothing under the target";
    EXPECT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE) << "the climb ends all the same";
}

} // namespace

namespace
{

TEST_F(ClimbTriggerTest, ALadderHasNoIceAxeAndNoSidewaysMoves)
{
    // Both switches are set by hand, since nothing is read from a level here that would derive the
    // second from the first. They must be set before the start, which decides whether an ice axe
    // is made.
    climb.ladderClimb = true;
    climb.allowSidewaysClimbing = false;
    Place(climb, 9.0f);
    StartClimbingUp(climb);
    EXPECT_EQ(climb.icePickModel, nullptr);
    EXPECT_FALSE(player->icePick->IsVisible());
    Stick(1.0f, 0.0f);
    Frames(climb, 3);
    // The refused move leaves him hanging still; the direction stays idle rather than taking the
    // stick's. Down is then accepted, so the controls are not blocked as a whole.
    EXPECT_EQ(climb.currentMovementDirection, ClimbTrigger::CLIMB_IDLE);
    Stick(0.0f, -1.0f);
    Frames(climb, 2);
    EXPECT_EQ(climb.currentMovementDirection, ClimbTrigger::CLIMB_DOWN);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_CLIMB_LADDER_DOWN_LEFT);
}

TEST_F(ClimbTriggerTest, EachMovePlaysTheClipOfItsLeadingHandAndUpAndDownChangeHands)
{
    using A = PlayerAnimationController;
    using C = ClimbTrigger;
    constexpr A::AnimationId UNCHANGED = A::ANIM_IDLE; // nothing new is started
    // The rows run on one climb, so their order counts. Idle for LEFT directly after an idle row
    // starts nothing, but the same row after a move down plays its clip. In the wall and ladder
    // rows side RIGHT goes with the clips ending in LEFT and the other way round.
    const struct
    {
        bool ladder;
        C::AnimationSide side;
        C::ClimbInput move;
        bool fast;
        A::AnimationId expected;
        C::AnimationSide sideAfter;
    } cases[] = {
        {false, C::RIGHT, C::CLIMB_UP, false, A::ANIM_CLIMB_UP_LEFT, C::LEFT},
        {false, C::LEFT, C::CLIMB_UP, false, A::ANIM_CLIMB_UP_RIGHT, C::RIGHT},
        {false, C::RIGHT, C::CLIMB_IDLE, false, A::ANIM_CLIMB_IDLE_LEFT, C::RIGHT},
        {false, C::LEFT, C::CLIMB_IDLE, false, UNCHANGED, C::LEFT}, // already hanging still
        {false, C::RIGHT, C::CLIMB_UP, true, A::ANIM_CLIMB_UP_LEFT_FAST, C::LEFT},
        {false, C::LEFT, C::CLIMB_UP, true, A::ANIM_CLIMB_UP_RIGHT_FAST, C::RIGHT},
        {false, C::RIGHT, C::CLIMB_DOWN, false, A::ANIM_CLIMB_DOWN_LEFT, C::LEFT},
        {false, C::LEFT, C::CLIMB_DOWN, false, A::ANIM_CLIMB_DOWN_RIGHT, C::RIGHT},
        {false, C::LEFT, C::CLIMB_IDLE, false, A::ANIM_CLIMB_IDLE_RIGHT, C::LEFT},
        {false, C::RIGHT, C::CLIMB_LEFT, false, A::ANIM_CLIMB_LEFT_FROM_LEFT, C::RIGHT},
        {false, C::LEFT, C::CLIMB_LEFT, false, A::ANIM_CLIMB_LEFT_FROM_RIGHT, C::LEFT},
        {false, C::RIGHT, C::CLIMB_RIGHT, false, A::ANIM_CLIMB_RIGHT_FROM_LEFT, C::RIGHT},
        {false, C::LEFT, C::CLIMB_RIGHT, false, A::ANIM_CLIMB_RIGHT_FROM_RIGHT, C::LEFT},
        {false, C::RIGHT, C::CLIMB_DOWN, true, UNCHANGED, C::RIGHT},
        {false, C::RIGHT, C::CLIMB_LEFT, true, UNCHANGED, C::RIGHT},
        {false, C::LEFT, C::CLIMB_RIGHT, true, UNCHANGED, C::LEFT},
        {true, C::RIGHT, C::CLIMB_UP, false, A::ANIM_CLIMB_LADDER_UP_LEFT, C::LEFT},
        {true, C::LEFT, C::CLIMB_UP, true, A::ANIM_CLIMB_LADDER_UP_RIGHT, C::RIGHT}, // a ladder is never fast
        {true, C::RIGHT, C::CLIMB_IDLE, false, A::ANIM_CLIMB_LADDER_IDLE_LEFT, C::RIGHT},
        {true, C::RIGHT, C::CLIMB_DOWN, false, A::ANIM_CLIMB_LADDER_DOWN_LEFT, C::LEFT},
        {true, C::LEFT, C::CLIMB_IDLE, false, A::ANIM_CLIMB_LADDER_IDLE_RIGHT, C::LEFT},
        {true, C::LEFT, C::CLIMB_DOWN, false, A::ANIM_CLIMB_LADDER_DOWN_RIGHT, C::RIGHT},
        {true, C::LEFT, C::CLIMB_LEFT, false, UNCHANGED, C::LEFT},
        {true, C::RIGHT, C::CLIMB_RIGHT, false, UNCHANGED, C::RIGHT},
    };
    Place(climb, 9.0f);
    StartClimbingUp(climb);
    for (const auto& c : cases)
    {
        climb.ladderClimb = c.ladder;
        // The hand is set for each row, so a row does not depend on the change of hands in the one
        // before. The clip and the direction do carry over and are noted below before the move.
        climb.currentAnimationSide = c.side;
        const A::AnimationId before = Playing();
        const C::ClimbInput directionBefore = climb.currentMovementDirection;
        climb.StartMovementAnimation(c.move, c.fast);
        const std::string what = std::string(c.ladder ? "ladder" : "wall") + ", side " +
                                 std::to_string(c.side) + ", move " + std::to_string(c.move) +
                                 (c.fast ? ", fast" : "");
        EXPECT_EQ(Playing(), c.expected == UNCHANGED ? before : c.expected) << what;
        EXPECT_EQ(climb.currentAnimationSide, c.sideAfter) << what;
        // A move that starts nothing leaves the direction, but hanging still is always recorded.
        const bool recorded = c.expected != UNCHANGED || c.move == C::CLIMB_IDLE;
        EXPECT_EQ(climb.currentMovementDirection, recorded ? c.move : directionBefore) << what;
    }
}

TEST_F(ClimbTriggerTest, FinishingThroughZonesEndsAsArrivedOrGoneBackAndConsumesTheZonesFlag)
{
    // Each row gives the two zone flags before the check, its outcome, and the flags after it.
    // With both set the finish wins and uses up only its own flag, so the back flag is still there
    // for a later check.
    const struct
    {
        const char* what;
        bool intoFinish, intoBack;
        bool finished, succeeded, wentBack;
        bool finishLeft, backLeft;
    } cases[] = {
        {"the finish zone", true, false, true, true, false, false, false},
        {"the back zone", false, true, true, false, true, false, false},
        {"both: the finish first", true, true, true, true, false, false, true},
        {"neither", false, false, false, false, false, false, false},
    };
    climb.triggeredFinish = true;
    for (const auto& c : cases)
    {
        climb.climbedIntoFinishTrigger = c.intoFinish;
        climb.climbedIntoBackTrigger = c.intoBack;
        // The check sets these results but does not clear them, so the test does it; otherwise the
        // row with neither zone would still show the outcome of the row before.
        climb.succeeded = false;
        climb.wentBack = false;
        EXPECT_EQ(climb.CheckMinigameFinished(), c.finished) << c.what;
        EXPECT_EQ(climb.succeeded, c.succeeded) << c.what;
        EXPECT_EQ(climb.wentBack, c.wentBack) << c.what;
        EXPECT_EQ(climb.climbedIntoFinishTrigger, c.finishLeft) << c.what;
        EXPECT_EQ(climb.climbedIntoBackTrigger, c.backLeft) << c.what;
    }
}

TEST_F(ClimbTriggerTest, TheSnapJumpsOnceOnTheWayUpAndBackOnceOnTheWayDown)
{
    Place(climb, 9.0f);
    climb.snapPositionAndChangeCam = true;
    climb.snapStartHeight = 1.0f;
    climb.snapLength = 2.0f;
    StartClimbingUp(climb);
    // The snap skips the heights from 1 m to 3 m. Going up, 1.2 becomes 1.2 + 2 = 3.2. After that
    // 3.5 and 3.1 stay, being above the upper edge, and 2.9 on the way down becomes 2.9 - 2 = 0.9.
    // hasSnappedUp keeps the jump from happening twice in one direction.
    struct Step
    {
        float height;
        float after;
        bool snapped;
    } steps[] = {
        {0.9f, 0.9f, false}, {1.2f, 3.2f, true}, {3.5f, 3.5f, true}, {3.1f, 3.1f, true}, {2.9f, 0.9f, false},
        {0.8f, 0.8f, false},
    };
    for (const Step& s : steps)
    {
        climb.climbedDistance = Vector3(0.0f, s.height, 0.0f);
        // Every step is presented as a move whose step has just ended, because the update changes
        // these flags and no clip reports here.
        climb.isIdle = false;
        climb.oneStepEnded = true;
        // Even with no time passed the update adds the clip's motion of this frame to the climbed
        // height. It is read first and added to the expected value, so the check sees the snap
        // alone.
        const float motion = player->animationController->GetFrameMotion().y;
        climb.UpdateClimbCore(0.0f);
        EXPECT_NEAR(climb.climbedDistance.y, s.after + motion, 1e-4f) << s.height;
        EXPECT_EQ(climb.hasSnappedUp, s.snapped) << s.height;
    }
}

// A zone's keys sit in its own section around the trigger's, and name the
// zone type and the climb it acts on.
TEST_F(ClimbTriggerTest, AZonesKeysNameItsTypeAndItsClimbAroundTheTriggersKeys)
{
    using SerializationTest::StringFile;
    climb.SetName("wall climb");
    BadClimbingZoneTrigger written;
    written.registerPlayerOnInit = true;
    written.climbingType = BadClimbingZoneTrigger::ZONE_CLIMB_BACK;
    written.climbMinigame = String("wall climb");
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "Zone");
    }
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the zone's section and the trigger's section directly inside it.
    EXPECT_EQ(file.text.rfind("[BadClimbZoneVariables] \"Zone\"\n{\n[TriggerElement] \"Zone\"", 0), 0u);
    BadClimbingZoneTrigger read;
    StringFile input(file.text);
    AsciiSerializer reader(&input, false);
    read.Serialize(&reader, "Zone");
    EXPECT_TRUE(read.registerPlayerOnInit) << "the trigger's keys";
    EXPECT_EQ(read.climbingType, BadClimbingZoneTrigger::ZONE_CLIMB_BACK);
    // Comparing the pointer would show only that a name was read. Entering the zone shows that the
    // name read leads to the climb.
    read.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
    EXPECT_TRUE(climb.climbedIntoBackTrigger) << "the climb named";
}

// Every level key of the climb reaches its member; the switches are read
// both ways round, so that no key stands in for its neighbour.
TEST_F(ClimbTriggerTest, EveryLevelKeyReachesItsMember)
{
    using SerializationTest::StringFile;
    // Elements for the three camera keys to find. They need only the right names, as the keys
    // refer to elements by name and are resolved after reading.
    TriggerTest::Walker primary("Prim Cam");
    TriggerTest::Walker secondary("Sec Cam");
    TriggerTest::Walker top("Top Cam");
    // In each round neighbouring switches have opposite values, and the second round turns all of
    // them round. A key that writes or reads its neighbour is then wrong in both rounds, and one
    // that is not read at all is wrong in at least one.
    for (const bool on : {true, false})
    {
        ClimbTrigger written;
        written.targetPosition = Vector3(1.25f, 7.5f, -2.25f);
        written.targetRotation = Quaternion(Vector3::Y_AXIS, 0.7f);
        written.aabbPosition = Vector3(3.5f, 4.5f, 5.5f);
        written.aabbScale = Vector3(2.5f, 3.25f, 4.75f);
        written.climbCenterPosition = Vector3(0.5f, 1.5f, 2.75f);
        written.climbCenterRotation = Quaternion(Vector3::Y_AXIS, -0.3f);
        written.cameraGameElement = String("Prim Cam");
        written.secondaryCameraGameElement = String("Sec Cam");
        written.topCamera = String("Top Cam");
        written.snapPositionAndChangeCam = on;
        written.justInitCam = !on;
        written.topCameraAnimatedTransition = on;
        written.invertLeftRightInput = !on;
        written.invertUpDownInput = on;
        written.climbDown = !on;
        // Stays false in both rounds: reading a ladder switches sideways climbing off, which would
        // hide whether allowSidewaysClimbing came through on its own.
        written.ladderClimb = false;
        written.startOnEnter = on;
        written.allowSidewaysClimbing = !on;
        written.triggeredFinish = on;
        written.useStandartCamera = !on;
        written.ignoreCollisionChecks = on;
        written.tutorialMode = !on;
        // The numbers are all different, so two keys that were swapped cannot give the expected
        // values by chance.
        written.snapStartHeight = 1.75f;
        written.snapLength = 2.75f;
        written.playerWallOffset = 0.55f;
        written.strongWindSlowdown = 0.45f;
        written.harmfulWindDamage = 0.07f;
        written.timeToSave = 0.65f;
        written.climbUpBackEndDistance = 0.35f;
        written.climbUpEndDistance = 0.15f;
        written.climbDownBackEndDistance = 1.85f;
        written.climbDownEndDistance = 0.4f;
        written.climbCollRayStartOffset = 2.2f;
        written.iceBitsSoundName = "Bits";
        written.icePickName = "Pick";
        written.stepName = "Step";
        StringFile file;
        {
            AsciiSerializer writer(&file, true);
            written.Serialize(&writer, "Climb");
        }
        ClimbTrigger read;
        StringFile input(file.text);
        AsciiSerializer reader(&input, false);
        read.Serialize(&reader, "Climb");
        EXPECT_EQ(read.targetPosition, written.targetPosition) << on;
        EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(read.targetRotation), 0.7f), 0.0f, 1e-5f) << on;
        EXPECT_EQ(read.aabbPosition, written.aabbPosition) << on;
        EXPECT_EQ(read.aabbScale, written.aabbScale) << on;
        EXPECT_EQ(read.climbCenterPosition, written.climbCenterPosition) << on;
        EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(read.climbCenterRotation), -0.3f), 0.0f, 1e-5f) << on;
        // Resolves the name and returns the element only when exactly one was found. No match or
        // several give null, which fails the comparison.
        const auto named = [](const GameElementPointer& pointer) -> GameElement*
        {
            pointer.ResolveGameElements();
            return pointer.GetCount() == 1 ? pointer.GetGameElement(0) : nullptr;
        };
        EXPECT_EQ(named(read.cameraGameElement), &primary) << on;
        EXPECT_EQ(named(read.secondaryCameraGameElement), &secondary) << on;
        EXPECT_EQ(named(read.topCamera), &top) << on;
        EXPECT_EQ(read.snapPositionAndChangeCam, on);
        EXPECT_EQ(read.justInitCam, !on);
        EXPECT_EQ(read.topCameraAnimatedTransition, on);
        EXPECT_EQ(read.invertLeftRightInput, !on);
        EXPECT_EQ(read.invertUpDownInput, on);
        EXPECT_EQ(read.climbDown, !on);
        EXPECT_EQ(read.startOnEnter, on);
        EXPECT_EQ(read.allowSidewaysClimbing, !on);
        EXPECT_EQ(read.triggeredFinish, on);
        EXPECT_EQ(read.useStandartCamera, !on);
        EXPECT_EQ(read.ignoreCollisionChecks, on);
        EXPECT_EQ(read.tutorialMode, !on);
        EXPECT_FLOAT_EQ(read.snapStartHeight, 1.75f);
        EXPECT_FLOAT_EQ(read.snapLength, 2.75f);
        EXPECT_FLOAT_EQ(read.playerWallOffset, 0.55f);
        EXPECT_FLOAT_EQ(read.strongWindSlowdown, 0.45f);
        EXPECT_FLOAT_EQ(read.harmfulWindDamage, 0.07f);
        EXPECT_FLOAT_EQ(read.timeToSave, 0.65f);
        EXPECT_FLOAT_EQ(read.climbUpBackEndDistance, 0.35f);
        EXPECT_FLOAT_EQ(read.climbUpEndDistance, 0.15f);
        EXPECT_FLOAT_EQ(read.climbDownBackEndDistance, 1.85f);
        EXPECT_FLOAT_EQ(read.climbDownEndDistance, 0.4f);
        EXPECT_FLOAT_EQ(read.climbCollRayStartOffset, 2.2f);
        EXPECT_STREQ(read.iceBitsSoundName.c_str(), "Bits");
        EXPECT_STREQ(read.icePickName.c_str(), "Pick");
        EXPECT_STREQ(read.stepName.c_str(), "Step");
    }
}

// A start measures the height to the target from the element's own height,
// and clears what the animations reported during the last climb.
TEST_F(ClimbTriggerTest, AStartMeasuresTheTargetFromTheElementAndForgetsTheLastClimbsReports)
{
    // The target is at 4.5 m and the element is raised to 1 m, so the height to climb is 4.5 - 1 =
    // 3.5 m. With the element on the ground both ways of measuring would give the same number.
    Place(climb, 4.5f);
    climb.SetPosition(Vector3(0.0f, 1.0f, 0.5f));
    climb.topCameraAnimatedTransition = true;
    // All reports are set as if the last climb had left them. A start that kept them would end
    // steps, falls or the climb itself before any clip of the new climb was over.
    climb.oneStepEnded = climb.toFallEnded = climb.finishAnimationEnded = true;
    climb.cliffhangerEnded = climb.idleEnded = true;
    climb.toIdleEnded = climb.isIdle = false;
    StartClimbingUp(climb);
    EXPECT_FLOAT_EQ(climb.targetHeight, 3.5f);
    EXPECT_FALSE(climb.oneStepEnded);
    EXPECT_FALSE(climb.toFallEnded);
    EXPECT_FALSE(climb.finishAnimationEnded);
    EXPECT_FALSE(climb.cliffhangerEnded);
    EXPECT_TRUE(climb.topCameraAnimatedTransition) << "a setting, kept";
}

} // namespace

namespace
{

// The player's clip of the climbing library.
const AnimationSequence* Clip(PlayerAnimationController::AnimationId id)
{
    const AnimationLibrary* library = AnimationSystem::Instance().GetLibrary("PC");
    return library != nullptr ? library->GetSequence<AnimationSequence>(PlayerAnimationController::GetAnimationName(id))
                              : nullptr;
}

// The slide that starts a fall is that of the leading hand; the fall ends
// fast climbing, and a fall begun again while sliding lets the slide run on.
TEST_F(ClimbTriggerTest, AFallSlidesOnTheLeadingHandsSideAndEndsFastClimbing)
{
    using A = PlayerAnimationController;
    const struct
    {
        ClimbTrigger::AnimationSide side;
        A::AnimationId slide;
    } cases[] = {{ClimbTrigger::LEFT, A::ANIM_CLIMB_SLIDE_DOWN_LEFT}, {ClimbTrigger::RIGHT, A::ANIM_CLIMB_SLIDE_DOWN_RIGHT}};
    Place(climb, 9.0f);
    StartClimbingUp(climb);
    for (const auto& c : cases)
    {
        climb.climbedDistance = Vector3(0.0f, 4.0f, 0.0f);
        climb.currentAnimationSide = c.side;
        climb.conditionData.inputFastClimbing = true;
        climb.limboUse = ClimbTrigger::LIMBO_BEFORE_FALL;
        // Calling the limbo directly only asks for the fall. The frame below makes the switch.
        climb.UpdateLimbo(0.1f);
        EXPECT_FALSE(climb.conditionData.inputFastClimbing) << c.side;
        EXPECT_EQ(climb.GetNextState(), ClimbTrigger::STATE_CLIMB_FALLING) << c.side;
        // The fall places him by the slide's root motion at its start and in
        // each update, at 0.8 of it: 0.08 m in a frame of the clip's 1 m/s.
        const float before = climb.climbedDistance.y;
        // This frame both enters the fall and updates it, and each moves him by 0.1 s of 1 m/s
        // times 0.8. That is twice 0.08, so 0.16 m; the next frame only updates and brings it to
        // 0.24 m.
        Frame(climb);
        ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_CLIMB_FALLING) << c.side;
        EXPECT_NEAR(climb.climbedDistance.y, before - 0.16f, 1e-4f) << c.side;
        Frame(climb);
        EXPECT_NEAR(climb.climbedDistance.y, before - 0.24f, 1e-4f) << c.side;
        EXPECT_EQ(Playing(), c.slide) << c.side;
        const AnimationSequence* slide = Clip(c.slide);
        ASSERT_NE(slide, nullptr);
        const float remaining = slide->GetRemainingTime();
        climb.limboUse = ClimbTrigger::LIMBO_BEFORE_FALL;
        climb.UpdateLimbo(0.1f);
        // The same fall is asked for again in mid-slide. Two frames take 0.2 s off the remaining
        // time; a restart would have put it back near the full length.
        Frames(climb, 2);
        EXPECT_EQ(Playing(), c.slide) << c.side;
        EXPECT_NEAR(slide->GetRemainingTime(), remaining - 0.2f, 1e-3f) << c.side << ": not started again";
    }
}

// The body of a fatal fall that lies on the ground is put 0.3 m over the
// ground found within 2 m below it, else within 2 m above it, keeping only
// its yaw; with no ground in reach its controller moves it by the clip. The
// impact clip plays on from frame to frame.
TEST_F(ClimbTriggerTest, AFatallyFallenBodyIsLaidOnTheGroundBelowOrAboveIt)
{
    using A = PlayerAnimationController;
    // The floor is at 0. From 1.7 m it is within the 2 m searched below, from -1.2 m within the 2
    // m above, and both end at 0.3 m. From 2.5 m it is out of reach, so the body is left to fall.
    const struct
    {
        const char* what;
        float height;
        bool laid;
    } cases[] = {{"1.7 m over the floor", 1.7f, true}, {"1.2 m under it", -1.2f, true}, {"2.5 m over it", 2.5f, false}};
    for (const auto& c : cases)
    {
        RecordingClimb fallen;
        Stand(Vector3(0.0f, 0.0f, 0.5f));
        Place(fallen, 9.0f);
        StartClimbingUp(fallen);
        fallen.climbedDistance = Vector3(0.0f, 0.2f, 0.0f); // down by the climb's measure
        // Goes straight to the end of a fatal fall. The position is then forced, so the height of
        // the body is the table's and not that of a real fall.
        fallen.SetState(ClimbTrigger::STATE_FINISH);
        Frame(fallen);
        ASSERT_EQ(fallen.GetState(), ClimbTrigger::STATE_FINISH) << c.what;
        const Vector3 at(0.7f, c.height, 1.1f);
        player->ForcePosition(at);
        player->ForceAngleY(0.4f);
        // A tilt about the x axis on top of the yaw. Only if the tilt is removed does the look
        // vector come out level below, while the yaw of 0.4 must survive.
        player->SetRotation(Quaternion(Vector3::X_AXIS, 0.3f) * Quaternion(Vector3::Y_AXIS, 0.4f));
        Frame(fallen);
        EXPECT_EQ(Playing(), A::ANIM_CLIMB_IMPACT) << c.what;
        const Vector3 now = player->GetPosition();
        if (c.laid)
        {
            EXPECT_NEAR(now.x, at.x, 1e-4f) << c.what;
            EXPECT_NEAR(now.y, 0.3f, 1e-4f) << c.what;
            EXPECT_NEAR(now.z, at.z, 1e-4f) << c.what;
        }
        else
            EXPECT_GT(now.y, 2.0f) << c.what;
        const Vector3 look = player->GetRotation().BuildMatrix().GetLookVector();
        EXPECT_NEAR(look.y, 0.0f, 1e-5f) << c.what << ": upright";
        EXPECT_NEAR(Math::GetAngleY(player->GetRotation()), 0.4f, 1e-4f) << c.what;
        const AnimationSequence* impact = Clip(A::ANIM_CLIMB_IMPACT);
        ASSERT_NE(impact, nullptr);
        const float remaining = impact->GetRemainingTime();
        Frame(fallen);
        EXPECT_NEAR(impact->GetRemainingTime(), remaining - 0.1f, 1e-3f) << c.what << ": not started again";
        // Out of reach of the ground the body moves by the impact's 0.03 m back from the wall, and falls.
        const Vector3 later = player->GetPosition();
        EXPECT_NEAR(later.x, at.x, 1e-4f) << c.what;
        EXPECT_NEAR(later.z, c.laid ? at.z : at.z - 0.03f, 1e-4f) << c.what;
        if (c.laid)
        {
            EXPECT_NEAR(later.y, 0.3f, 1e-4f) << c.what;
        }
        else
        {
            EXPECT_LT(later.y, at.y - 0.5f) << c.what;
        }
        // The reset and its frame bring the climb to rest before it is destroyed, so the next case
        // gets a free player.
        fallen.Reset();
        Frame(fallen);
    }
}

// Where the climb ends: at the top the player is put on the target (having
// arrived) or back at the start (a climb down that went back) under the top
// camera; at the foot the stop clip plays unless he fell.
TEST_F(ClimbTriggerTest, LeavingTheWallPutsThePlayerWhereTheEndingSays)
{
    using A = PlayerAnimationController;
    // Marks the row where he falls, for which the played clip is not compared.
    constexpr A::AnimationId NONE = A::ANIM_IDLE;
    const struct
    {
        const char* what;
        bool down, wentBack, succeeded, ladder, falling;
        bool top;
        A::AnimationId stop;
    } cases[] = {
        {"up, arrived", false, false, true, false, false, true, A::ANIM_CLIMB_STOP_TOP},
        {"ladder up, arrived", false, false, true, true, false, true, A::ANIM_CLIMB_LADDER_STOP_TOP},
        {"down, gone back", true, true, false, false, false, true, A::ANIM_CLIMB_STOP_TOP},
        {"up, gone back", false, true, false, false, false, false, A::ANIM_CLIMB_STOP_BOTTOM},
        {"ladder down, arrived", true, false, true, true, false, false, A::ANIM_CLIMB_LADDER_STOP_BOTTOM},
        {"down, arrived falling", true, false, true, false, true, false, NONE},
    };
    CameraElement top;
    top.SetName("Top Cam");
    top.Create();
    // Start, target and standing place differ in every coordinate, so the check tells which of
    // them the ending used.
    const Vector3 start(1.5f, 0.25f, -0.75f);
    const Vector3 target(-0.5f, 4.0f, 3.0f);
    const Vector3 standing(0.25f, 1.0f, 1.25f);
    for (const auto& c : cases)
    {
        RecordingClimb ending;
        Stand(Vector3(0.0f, 0.0f, 0.5f));
        Place(ending, 9.0f);
        StartClimbingUp(ending);
        ending.topCamera = String("Top Cam");
        ending.climbDown = c.down;
        ending.wentBack = c.wentBack;
        ending.succeeded = c.succeeded;
        ending.ladderClimb = c.ladder;
        ending.conditionData.isFalling = c.falling;
        ending.startPosition = start;
        ending.targetPosition = target;
        ending.targetRotation = Quaternion(Vector3::Y_AXIS, -1.1f);
        ending.lookVector = Vector3(0.6f, 0.0f, 0.8f);
        Stand(standing, 2.0f);
        // Called directly, so the placement is seen before any later update can move the player.
        ending.PrepareSwitchFromContext();
        EXPECT_EQ(ending.endsAtUpPosition, c.top) << c.what;
        EXPECT_EQ(player->GetPosition(), c.top ? (c.succeeded ? target : start) : standing) << c.what;
        // At the foot he keeps the yaw of 2 he stood with. Having arrived he takes the target's
        // -1.1, and back at the start of a climb down he looks along lookVector, atan2(0.6, 0.8)
        // or about 0.64 rad.
        const float yaw = !c.top ? 2.0f : c.succeeded ? -1.1f : std::atan2(0.6f, 0.8f);
        EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), yaw), 0.0f, 1e-4f) << c.what;
        EXPECT_FALSE(ending.wentBack && c.top) << c.what << ": a return to the top is not kept";
        EXPECT_FALSE(ending.conditionData.isFalling) << c.what;
        if (c.stop != NONE)
        {
            EXPECT_EQ(Playing(), c.stop) << c.what;
        }
        EXPECT_EQ(top.active, c.top) << c.what;
        EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false) == top.GetCamera(), c.top) << c.what;
        ending.Reset();
        Frame(ending);
        // Takes the top camera off the stack by hand if it is still up, so the next row starts
        // with the view it expects.
        if (top.active)
        {
            top.SetActive(false);
            CameraManager::Instance().PopCamera(top.GetCamera(), false, 0.0f, 360.0f);
        }
    }
}

// The top camera goes at the end, with the blend the element asks for; a
// snap's camera and a cliffhanger camera still up are taken down at every end.
TEST_F(ClimbTriggerTest, TheEndTakesDownTheTopAndCliffhangerCameras)
{
    ClimbTrigger::AddCamerasToCast();
    CameraElement* cliffhanger = ClimbTrigger::cliffhangerCam;
    // The camera element is static and may have been created already by an earlier user, so it is
    // created only when it has no camera yet.
    if (cliffhanger->GetCamera() == nullptr)
        cliffhanger->Create();
    CameraElement top;
    top.SetName("Top Cam");
    top.Create();
    CameraElement primary;
    primary.SetName("Wall Cam");
    primary.Create();
    CameraElement secondary;
    secondary.SetName("Snap Cam");
    secondary.Create();
    // The view the level had before the climb, for the top camera to blend back to.
    CameraElement before;
    before.SetName("Level Cam");
    before.Create();
    CameraManager& cameras = CameraManager::Instance();
    cameras.PushCameraAndSetActive(before.GetCamera(), false, 0.0f, 0, 360.0f);
    const struct
    {
        const char* what;
        unsigned state;
        bool wentBack, blend;
    } cases[] = {
        {"top, blended", ClimbTrigger::STATE_SWITCHFROMCONTEXT, false, true},
        {"top, cut", ClimbTrigger::STATE_SWITCHFROMCONTEXT, false, false},
        {"foot", ClimbTrigger::STATE_SWITCHFROMCONTEXT, true, false},
        {"fatal fall", ClimbTrigger::STATE_FINISH, false, false},
    };
    for (const auto& c : cases)
    {
        RecordingClimb ending;
        ending.cameraGameElement = String("Wall Cam");
        ending.secondaryCameraGameElement = String("Snap Cam");
        Stand(Vector3(0.0f, 0.0f, 0.5f));
        Place(ending, 9.0f);
        StartClimbingUp(ending);
        // Set after the start, together with the outcome, so that the climb itself runs as usual
        // and only the ending sees these values.
        ending.topCamera = String("Top Cam");
        ending.topCameraAnimatedTransition = c.blend;
        ending.succeeded = !c.wentBack;
        ending.wentBack = c.wentBack;
        // Snapped up to the secondary camera, and the cliffhanger's still up.
        ending.snapPositionAndChangeCam = true;
        ending.snapStartHeight = 1.0f;
        ending.snapLength = 2.0f;
        ending.climbedDistance = Vector3(0.0f, 1.2f, 0.0f);
        ending.isIdle = false;
        ending.oneStepEnded = true;
        // At 1.2 m the snap jumps up and changes from the first camera to the second. This gives
        // the ending the less usual camera to take down, and the asserts make sure the change has
        // happened.
        ending.UpdateClimbCore(0.0f);
        ASSERT_TRUE(secondary.active) << c.what;
        ASSERT_FALSE(primary.active) << c.what;
        cliffhanger->SetActive(true);
        cameras.PushCameraAndSetActive(cliffhanger->GetCamera(), false, 0.0f, 0, 360.0f);
        ending.SetState(c.state);
        Frame(ending);
        EXPECT_EQ(top.active, c.state == ClimbTrigger::STATE_SWITCHFROMCONTEXT && !c.wentBack) << c.what;
        // The switch from the wall waits for the stop clip, which has to be reported. The fatal
        // fall has no such clip and ends by its own time within the frames below.
        if (c.state == ClimbTrigger::STATE_SWITCHFROMCONTEXT)
        {
            Sync("finish");
            Frame(ending);
        }
        ASSERT_TRUE(RunUntil(ending, ClimbTrigger::STATE_IDLE, 40)) << c.what;
        EXPECT_FALSE(cliffhanger->active) << c.what;
        EXPECT_FALSE(cameras.IsCameraOnStack(cliffhanger->GetCamera())) << c.what;
        EXPECT_FALSE(top.active) << c.what;
        EXPECT_FALSE(cameras.IsCameraOnStack(top.GetCamera())) << c.what;
        EXPECT_FALSE(secondary.active) << c.what;
        EXPECT_FALSE(cameras.IsCameraOnStack(secondary.GetCamera())) << c.what;
        EXPECT_FALSE(cameras.IsCameraOnStack(primary.GetCamera())) << c.what;
        // Only the ending that asks for a blend may leave the manager moving between two views;
        // the other three must have cut.
        EXPECT_EQ(cameras.IsAnimating(), c.blend) << c.what;
        // The endings fade the screen, and the next row must not begin with what is left of that.
        ScreenFader::Instance().SetAlpha(1.0f);
    }
    ClimbTrigger::RemoveCameras();
}

// At the top the screen stays black until more than 0.3 s have passed, then
// fades in over 0.7 s. In frames of 0.15 s (the switch's own frame counts no
// time) the wait is 0.3 s exactly after the third: the fade is asked for in
// the fifth and shows in the sixth.
TEST_F(ClimbTriggerTest, TheTopEndingFadesInOverSevenTenthsOfASecond)
{
    Place(climb, 9.0f);
    StartClimbingUp(climb);
    climb.succeeded = true;
    // The fade to black belongs to the limbo, which this test skips, so the screen is made black
    // by hand.
    ScreenFader::Instance().SetAlpha(0.0f);
    climb.SetState(ClimbTrigger::STATE_SWITCHFROMCONTEXT);
    std::vector<float> alphas;
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(climb, 0.15f);
        alphas.push_back(ScreenFader::Instance().GetAlpha());
    }
    size_t first = 0;
    while (first < alphas.size() && alphas[first] == 0.0f)
        ++first;
    // The index counts from zero, so 5 is the sixth frame. The fade then adds 0.15 / 0.7, about
    // 0.214, per frame; the tenth frame would be at 0.75 / 0.7, above one, and is held at 1.
    EXPECT_EQ(first, 5u);
    ASSERT_LT(first + 1, alphas.size());
    EXPECT_NEAR(alphas[first], 0.15f / 0.7f, 1e-4f);
    EXPECT_NEAR(alphas[first + 1], 0.3f / 0.7f, 1e-4f);
    EXPECT_EQ(alphas.back(), 1.0f);
}

} // namespace

namespace
{

// The same path serves to register an event and to find its lines in the kit's output, so both
// sides use these constants.
constexpr const char* CLIMB_STEP = "ZAV_01/lvl_ice/mg_climb/SFX_GENER_1102";
constexpr const char* CLIMB_BITS = "ZAV_01/lvl_ice/mg_climb/SFX_ENVIR_1110";
constexpr const char* CLIMB_PICK = "ZAV_01/lvl_ice/mg_climb/SFX_ENVIR_1109";
constexpr const char* CLIMB_PICK_HARD = "ZAV_01/lvl_ice/mg_climb/SFX_IcePick";
constexpr const char* CLIMB_DEATH = "ZAV_01/Sfx/player_foley/Dravin_Death_02";

// The test sound project with the climb's events; it counts the starts of
// each event as the kit tells them.
class ClimbSounds
{
public:
    // The old lines go and the observer is set before the engine starts, so that no start is
    // missed. The ids run up from 700, one for each path.
    explicit ClimbSounds(TempFolder& disc)
    {
        Lines().clear();
        SoundKitHost::SetObserver(&Tell);
        SoundProjectDesc project = SoundTest::Project();
        uint32_t id = 700;
        for (const char* path : {CLIMB_STEP, CLIMB_BITS, CLIMB_PICK, CLIMB_PICK_HARD, CLIMB_DEATH})
            MinigameSound::AddEventByPath(project, path, id++, false);
        EXPECT_TRUE(SoundTest::StartTestSoundEngine(disc, sound, project));
    }
    // The engine stops while the observer is still set, and only then is the observer taken away
    // and the list emptied for the next test.
    ~ClimbSounds()
    {
        SoundTest::StopTestSoundEngine(sound);
        SoundKitHost::SetObserver(nullptr);
        Lines().clear();
    }
    // Not copied, because the destructor of a copy would stop the engine and remove the observer
    // while the first object still needs them.
    ClimbSounds(const ClimbSounds&) = delete;
    ClimbSounds& operator=(const ClimbSounds&) = delete;

    // The starts of each event so far, in the order of the paths given; the
    // instances asked for are given a few updates to load and start first.
    static std::vector<int> Starts(std::initializer_list<const char*> paths)
    {
        for (int update = 0; update < 3; ++update)
            SoundTest::SoundFrame(0.01f);
        std::vector<int> counts;
        for (const char* path : paths)
        {
            // Whole lines are compared, so this text must match the kit's exactly. If the wording
            // differed, every count would be zero.
            const std::string started = std::string("sound event ") + path + " started";
            counts.push_back(static_cast<int>(std::count(Lines().begin(), Lines().end(), started)));
        }
        return counts;
    }

    // Empty until the start fills it and emptied by the stop, so the engine's life is tied to
    // those calls and not to the member's place in the class.
    std::optional<ScopedSoundEngine> sound;

private:
    // The observer is a plain function without an object, so the lines live in a static list that
    // it can reach. The list is shared by all instances, which is why both the constructor and the
    // destructor clear it.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // Copies the text into a string, so the kit's pointer needs to be valid only during the call.
    static void Tell(const char* line) { Lines().emplace_back(line); }
};

// The climbs of these tests are their own, made after the engine and gone before it.
class ClimbSoundTest : public ClimbTriggerTest
{
protected:
    // Made after the base fixture and its own climb. That climb would exist before the engine and
    // outlive it, so the sound test makes a local one.
    ClimbSounds sounds{disc.disc};
};

// A sound point of the player's clips plays the step, the end of a step the
// falling bits and the hard pick; points of another model play nothing. A
// fall that meets the ground plays the death cry.
TEST_F(ClimbSoundTest, TheClipsPointsPlayTheStepsSoundsAndTheGroundTheDeathCry)
{
    // Hides the fixture's climb on purpose: this one is made after the engine and is gone before
    // it stops.
    RecordingClimb climb;
    Place(climb, 9.0f);
    StartClimbingUp(climb);
    // The order of the paths is the order of the columns in the table below and of the counts that
    // Starts returns.
    const std::initializer_list<const char*> all = {CLIMB_STEP, CLIMB_BITS, CLIMB_PICK, CLIMB_PICK_HARD, CLIMB_DEATH};
    // The start of the climb may have played sounds already. These counts are the base, so a case
    // shows only what its own point added.
    const std::vector<int> none = ClimbSounds::Starts(all);
    const struct
    {
        const char* what;
        AnimationSyncPoint::Type type;
        const char* parameter;
        bool players;
        std::vector<int> more;
    } cases[] = {
        {"a sound point", AnimationSyncPoint::ASPT_SOUND_EVENT, "any", true, {1, 0, 0, 0, 0}},
        {"a step's end", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "oneStep", true, {0, 1, 0, 1, 0}},
        {"another end", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "toIdle", true, {0, 0, 0, 0, 0}},
        {"another model's step", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, "oneStep", false, {0, 0, 0, 0, 0}},
    };
    std::vector<int> before = none;
    for (const auto& c : cases)
    {
        AnimationSyncPoint point(c.type, 0.0f, c.parameter);
        AnimationSyncPointInfo info;
        // The climb compares the model with the player's. Null stands for some other model, so the
        // same step's end must then play nothing.
        info.model = c.players ? player->GetModel() : nullptr;
        AnimationSystem::Instance().NotifySyncListeners(&point, &info);
        const std::vector<int> after = ClimbSounds::Starts(all);
        std::vector<int> more;
        for (size_t i = 0; i < after.size(); ++i)
            more.push_back(after[i] - before[i]);
        EXPECT_EQ(more, c.more) << c.what;
        before = after;
    }

    // Only 0.3 m up, the fall meets the ground within a few frames, and the cry is counted once
    // from the start of the test.
    climb.climbedDistance = Vector3(0.0f, 0.3f, 0.0f);
    climb.limboUse = ClimbTrigger::LIMBO_BEFORE_FALL;
    climb.SetState(ClimbTrigger::STATE_LIMBO);
    ASSERT_TRUE(RunUntil(climb, ClimbTrigger::STATE_FINISH, 4));
    EXPECT_EQ(ClimbSounds::Starts({CLIMB_DEATH}), std::vector<int>{1}) << "the cry as he meets the ground";
    climb.Reset();
    Frame(climb);
}

} // namespace

namespace
{

// The editor's handles: 0 the element with the start, 1 the target, 2 the
// box the wall's normals are smoothed in, 3 the climb centre; rotations for
// 0, 1 and 3, scales for 0 and 2.
TEST_F(ClimbTriggerTest, EachEditorHandleMovesItsOwnPlacement)
{
    ClimbTrigger handles;
    const Vector3 at[4] = {Vector3(1.5f, 2.5f, 3.5f), Vector3(-4.25f, 6.5f, 0.75f), Vector3(2.25f, -1.5f, 5.75f),
                           Vector3(0.5f, 3.25f, -2.5f)};
    // All four positions are set before any is read, so a handle that also moved another's
    // placement would show in the checks.
    for (unsigned i = 0; i < 4; ++i)
        handles.SetSubPosition(at[i], i);
    EXPECT_EQ(handles.GetPosition(), at[0]);
    EXPECT_EQ(handles.startPosition, at[0]);
    EXPECT_EQ(handles.targetPosition, at[1]);
    EXPECT_EQ(handles.aabbPosition, at[2]);
    EXPECT_EQ(handles.climbCenterPosition, at[3]);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(handles.GetSubPosition(i), at[i]) << i;
    // An index past the last handle gives zero and not the position of one of the others.
    EXPECT_EQ(handles.GetSubPosition(4), Vector3::ZERO);

    const float yaw[4] = {0.4f, -1.2f, 2.0f, 0.9f};
    // The box's handle is turned too, though it has no rotation. The value must be dropped, which
    // the identity below shows.
    for (unsigned i = 0; i < 4; ++i)
        handles.SetSubRotation(Quaternion(Vector3::Y_AXIS, yaw[i]), i);
    const auto near = [](const Quaternion& rotation, float expected)
    { return std::fabs(Math::GetAngleDifference(Math::GetAngleY(rotation), expected)) < 1e-5f; };
    EXPECT_TRUE(near(handles.GetRotation(), 0.4f));
    EXPECT_TRUE(near(handles.startRotation, 0.4f));
    EXPECT_TRUE(near(handles.targetRotation, -1.2f));
    EXPECT_TRUE(near(handles.climbCenterRotation, 0.9f));
    for (unsigned i : {0u, 1u, 3u})
        EXPECT_TRUE(near(handles.GetSubRotation(i), yaw[i])) << i;
    EXPECT_EQ(handles.GetSubRotation(2), Quaternion::IDENTITY) << "the box does not turn";

    handles.SetSubScale(Vector3(1.5f, 2.0f, 2.5f), 0);
    handles.SetSubScale(Vector3(3.0f, 4.0f, 5.0f), 2);
    // The target's handle ignores a scale, so it answers with one on all axes and not with 7, 8
    // and 9, and the two real scales set before stay as they were.
    handles.SetSubScale(Vector3(7.0f, 8.0f, 9.0f), 1);
    EXPECT_EQ(handles.GetScale(), Vector3(1.5f, 2.0f, 2.5f));
    EXPECT_EQ(handles.aabbScale, Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(handles.GetSubScale(0), Vector3(1.5f, 2.0f, 2.5f));
    EXPECT_EQ(handles.GetSubScale(2), Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(handles.GetSubScale(1), Vector3(1.0f, 1.0f, 1.0f)) << "the target has no size";
}

// The level's own camera for the climb is pushed at the start and popped at
// the end; with "Just activate Cam-Smoothing" only its smoothing is switched
// on for the climb and off after it.
TEST_F(ClimbTriggerTest, ThePrimaryCameraIsCutInForTheClimbOrOnlySmoothed)
{
    CameraElement primary;
    primary.SetName("Climb Cam");
    primary.Create();
    CameraElement level;
    level.SetName("Level Cam");
    level.Create();
    CameraManager& cameras = CameraManager::Instance();
    // The view from before the climb lies under the climb's camera on the stack, so that popping
    // the latter has something definite to return to.
    cameras.PushCameraAndSetActive(level.GetCamera(), false, 0.0f, 0, 360.0f);
    const Parameters* parameters = primary.GetParameters();
    ASSERT_NE(parameters, nullptr);
    // The parameter is found once by its name and then read by its index, so the later reads show
    // what the climb has set in the meantime.
    const int smoothing = parameters->FindParameterByName("Smoothen Movement");
    ASSERT_GE(smoothing, 0);
    for (const bool onlySmoothed : {false, true})
    {
        RecordingClimb c;
        c.cameraGameElement = String("Climb Cam");
        c.justInitCam = onlySmoothed;
        Stand(Vector3(0.0f, 0.0f, 0.5f));
        Place(c, 8.0f);
        StartClimbingUp(c);
        EXPECT_EQ(primary.active, !onlySmoothed) << onlySmoothed;
        // With smoothing alone the level's camera must stay the active one; the climb's camera is
        // neither activated nor pushed, although its parameter is changed.
        EXPECT_EQ(cameras.GetActiveCamera(false), onlySmoothed ? level.GetCamera() : primary.GetCamera())
            << onlySmoothed;
        EXPECT_EQ(parameters->GetBool(smoothing), onlySmoothed) << onlySmoothed;

        Stick(0.0f, -1.0f);
        ASSERT_TRUE(RunUntil(c, ClimbTrigger::STATE_SWITCHFROMCONTEXT, 20)) << onlySmoothed;
        // The stick is released before the ending, so the next round does not begin with the
        // command to climb down still held.
        Stick(0.0f, 0.0f);
        Sync("finish");
        Frame(c);
        ASSERT_EQ(c.GetState(), ClimbTrigger::STATE_IDLE) << onlySmoothed;
        EXPECT_FALSE(primary.active) << onlySmoothed;
        EXPECT_FALSE(cameras.IsCameraOnStack(primary.GetCamera())) << onlySmoothed;
        EXPECT_EQ(cameras.GetActiveCamera(false), level.GetCamera()) << onlySmoothed;
        // Switched off again after the climb. In the first round it was never on, so this check
        // counts for the second.
        EXPECT_FALSE(parameters->GetBool(smoothing)) << onlySmoothed;
    }
}

} // namespace
