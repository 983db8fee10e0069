// The beam: the prompt and the start, the imbalance moved by the remote's
// tilts, the wind and its own growth, the safe stretches, toppling and the
// fall with its fade and death, the tutorial's steps and the arrival.
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/InterpolationController.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/GameElements/MinigameFigureFixture.h"
#include "tests/Game/GameElements/MinigameSoundFixture.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;

// Keeps the codes of minigame and sub-action events in arrival order, so a test can compare a
// whole run at once: a fall leaves {0, 2, 1} in codes, an arrival {0, 3, 1}. Events of other types
// pass through unrecorded.
class RecordingBeam : public BalanceFrontTrigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        else if (event.type == GameEvent::TYPE_MINIGAME_SUBACTION_EVENT)
            tutorial.push_back(event.parameter.GetInt());
        // The event must still reach the trigger itself: the fixtures send TYPE_INIT through this
        // override, and the trigger has to react to its own events as it would without the
        // recording.
        BalanceFrontTrigger::OnEvent(event);
    }
    // Nothing clears this between runs, so after a Restart() it holds the codes of the earlier
    // walks too; the tests that compare it make a single walk.
    Codes codes;
    Codes tutorial;
};

// Sets up a beam from the origin to z = 10 with the player at its start. Squared, that length is
// 100, the measure in which the safe stretch and the arrival are reckoned. Wind, fader, cameras
// and the trigger's factors are shared between tests, so the constructor sets and the destructor
// restores what would leak into the next one.
class BalanceFrontTest : public PlayerTest
{
protected:
    BalanceFrontTest()
    {
        Hud::Instance().Init();
        savedWind = WindSystem::Instance().currentWindStrength;
        // These two are static, and the key-reading test leaves 7 and 0.3 in them. Setting them
        // for each test keeps the expected rates valid: 8 for a full sideways tilt, 0.25 for a
        // full wind.
        BalanceFrontTrigger::wiiBalanceFactor = 8.0f;
        BalanceFrontTrigger::windFactor = 0.25f;
        // The fixture owns this camera through the trigger's static pointer and deletes it in the
        // destructor.
        BalanceFrontTrigger::balanceFrontCamera = new CameraElement();
        BalanceFrontTrigger::balanceFrontCamera->SetName(BalanceFrontTrigger::CAMERA_NAME);
        // The camera in use when the game starts: the switches blend from and back to it.
        CameraManager::Instance().PushCameraAndSetActive(CameraOf(Player::CAMERA_DEFAULT), false, 0.0f, 0, 360.0f);
        beam.SetScale(Vector3(2, 2, 2));
        beam.targetPosition = Vector3(0, 0, 10);
        // A turn other than the walk's own heading of 0, so that the arrival test can tell the
        // target's rotation from the one the player walked with.
        beam.targetRotation = Quaternion(Vector3::Y_AXIS, 1.0f);
        // The init event and the first frame run with the player away from the start; only then is
        // he moved to the origin, so the next frame is the first to find him there.
        player->SetPosition(Vector3(0, 0, 9));
        beam.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
        player->SetPosition(Vector3::ZERO);
    }
    ~BalanceFrontTest() override
    {
        WindSystem::Instance().currentWindStrength = savedWind;
        // Alpha 1 is the clear screen and 0 the black one. The fall test ends halfway through a
        // fade, which would otherwise carry over.
        ScreenFader::Instance().SetAlpha(1.0f);
        // The reset comes before the delete, while the camera the walk may have put in use still
        // exists; the pointer is then nulled so that nothing finds the deleted camera through it.
        beam.Reset();
        delete BalanceFrontTrigger::balanceFrontCamera;
        BalanceFrontTrigger::balanceFrontCamera = nullptr;
    }
    // One frame with the remote's forward and sideways tilts.
    // A reset empties the volume's watch list: the player is registered again.
    void Restart()
    {
        // Brings a used beam back to a fresh walk: reset, player outside, init, one short frame,
        // player back at the start, Start(). Fields a test has set, such as safeAreaBeginning, are
        // expected to survive this, but imbalanceGainRatio is set to 0 again by Start().
        beam.Reset();
        player->ForcePosition(Vector3(9, 0, 0));
        beam.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame(0.01f);
        player->ForcePosition(Vector3::ZERO);
        Start();
    }
    // The order matters: the tilts are set before the controllers are read, and both come before
    // the beam's update, so the beam sees this frame's input. The fader runs ahead of the beam, so
    // a fade the beam asks for first moves in the next frame.
    void Frame(float dt = 0.25f, float forward = 0.0f, float side = 0.0f, bool a = false)
    {
        Hud::Instance().Update(dt);
        // Remote() takes the sideways tilt first and the forward tilt last, the reverse of this
        // method's own parameters.
        controllers.Remote(side, 0.0f, forward);
        if (a)
            controllers.TapA();
        controllers.Read(dt);
        ScreenFader::Instance().Update(dt);
        beam.Update(dt);
        SoundTest::SoundFrame(dt);
    }
    std::string Prompt() const
    {
        const Hud& hud = Hud::Instance();
        // The button's text counts only while the flag is set; otherwise the result is empty,
        // whatever text the button still holds.
        return hud.buttonATextCalled ? hud.buttonA->GetText() : "";
    }
    // Started and walking, the remote held level once, no growth of its own.
    void Start()
    {
        // The press is made with the remote level. A failed ASSERT here leaves only this helper,
        // not the test that called it.
        Frame(0.25f, 0.0f, 0.0f, true);
        ASSERT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION);
        // The trigger lets the player walk only after it has seen the remote level during the
        // action; this short frame provides that.
        Frame(0.01f);
        // Without growth the imbalance stays where a test puts it, so the change in a frame comes
        // only from the tilt, wind or rule under test.
        beam.imbalanceGainRatio = 0.0f;
    }
    // Tells the sync listeners that a special animation has finished, without a clip having to
    // play up to its mark. The beam hears it only while it is registered as a listener, from the
    // start of the walk to its end.
    static void SyncPoint(const char* parameter)
    {
        AnimationSyncPoint point(AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION, 0.0f, parameter);
        AnimationSyncPointInfo info;
        AnimationSystem::Instance().NotifySyncListeners(&point, &info);
    }

    MinigameInput::WiiControllers controllers;
    TempFolder soundDisc;
    // Built from soundDisc, so it must be declared after it: members are constructed in this order
    // and destroyed in reverse, which keeps the folder alive as long as the engine.
    MinigameSound::Engine sounds{soundDisc};
    RecordingBeam beam;
    float savedWind = 0.0f;
};

// Writes the fixture's beam as text, changes one value in it and reads it into a new beam. The
// changed 0.3 proves that the text is read, and the target's position that the written values
// survive the round trip.
TEST_F(BalanceFrontTest, MadeByTheFactoryAndReadFromText)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("BalanceFrontTrigger", true));
    EXPECT_NE(dynamic_cast<BalanceFrontTrigger*>(made.get()), nullptr);

    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        beam.Serialize(&writer, "Beam");
    }
    std::string text = written.text;
    const size_t at = text.find("\"Safe Area Start\" 0");
    // Stops the test if the key is not written as expected; replace() with npos would throw
    // instead of showing the text.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string("\"Safe Area Start\" 0").size(), "\"Safe Area Start\" 0.3");
    BalanceFrontTrigger read;
    SerializationTest::StringFile file(text);
    AsciiSerializer reader(&file, false);
    read.Serialize(&reader, "Beam");
    EXPECT_FLOAT_EQ(read.safeAreaBeginning, 0.3f);
    EXPECT_EQ(read.targetPosition, Vector3(0, 0, 10));
    EXPECT_EQ(read.windDirection, 2);
}

// Gives each key a value of its own, so that two swapped keys would show up. The statics are
// checked through the class, as they hold for all beams and not just for the one being read.
TEST_F(BalanceFrontTest, EveryBalanceKeyIsReadTheStaticsIntoTheClass)
{
    // The fixture sets the other two factors anew for each test but not this one, so it is saved
    // here and put back at the end.
    const float savedWindows = BalanceFrontTrigger::windowsBalanceFactor;
    // Keys must match to the character, including the blank at the end of "Wind ".
    SerializationTest::StringFile file("[BalanceTrigger] \"Beam\"\n{\n"
                                       "[Balance Parameters] \"Unknown\"\n{\n"
                                       "\"startMinImbalance\" 0.15\n"
                                       "\"startMaxImbalance\" 0.35\n"
                                       "\"imbalanceGainRatio\" 0.45\n"
                                       "\"fadeOutTime\" 2.5\n"
                                       "\"respawnDelay\" 1.25\n"
                                       "\"wiiBalanceFactor\" 7\n"
                                       "\"windowsBalanceFactor\" 33\n"
                                       "\"speedFactor\" 0.85\n"
                                       "\"Wind Factor\" 0.3\n"
                                       "\"Use Savegame\" 0\n"
                                       "\"Tutorial Mode\" 1\n"
                                       "\"Safe Area Start\" 0.2\n"
                                       "\"Safe Area End\" 0.9\n"
                                       "\"Wind \" 1\n"
                                       "}\n}\n");
    AsciiSerializer reader(&file, false);
    BalanceFrontTrigger read;
    read.Serialize(&reader, "Beam");
    EXPECT_FLOAT_EQ(read.startMinImbalance, 0.15f);
    EXPECT_FLOAT_EQ(read.startMaxImbalance, 0.35f);
    EXPECT_FLOAT_EQ(read.imbalanceGainRatio, 0.45f);
    EXPECT_FLOAT_EQ(read.fadeOutTime, 2.5f);
    EXPECT_FLOAT_EQ(read.respawnDelay, 1.25f);
    EXPECT_FLOAT_EQ(BalanceFrontTrigger::wiiBalanceFactor, 7.0f);
    EXPECT_FLOAT_EQ(BalanceFrontTrigger::windowsBalanceFactor, 33.0f);
    EXPECT_FLOAT_EQ(read.speedFactor, 0.85f);
    EXPECT_FLOAT_EQ(BalanceFrontTrigger::windFactor, 0.3f);
    EXPECT_FALSE(read.shouldSaveAndLoad);
    EXPECT_TRUE(read.tutorialMode);
    EXPECT_FLOAT_EQ(read.safeAreaBeginning, 0.2f);
    EXPECT_FLOAT_EQ(read.safeAreaEnd, 0.9f);
    EXPECT_EQ(read.windDirection, 1);
    BalanceFrontTrigger::windowsBalanceFactor = savedWindows;
}

// Each hidden case breaks just one condition: place, facing or permission. The facing limit lies
// somewhere between 70 and 85 degrees to the side.
TEST_F(BalanceFrontTest, ThePromptShowsOnlyWhenTheWalkCanStart)
{
    const std::string text = TextManager::Instance().GetText(BalanceFrontTrigger::PROMPT_TEXT_ID, 0);
    struct Case
    {
        const char* what;
        Vector3 at;
        float facing; // degrees off the beam
        bool allowed;
        bool shown;
    };
    for (const Case& c : {Case{"outside", Vector3(9, 0, 0), 0.0f, true, false},
                          Case{"inside, facing", Vector3::ZERO, 0.0f, true, true},
                          Case{"70 degrees off", Vector3::ZERO, 70.0f, true, true},
                          Case{"85 degrees off", Vector3::ZERO, 85.0f, true, false},
                          Case{"not allowed", Vector3::ZERO, 0.0f, false, false}})
    {
        player->SetPosition(c.at);
        player->direction = Math::GetDirectionFromAngleY(c.facing * Math::PI / 180.0f);
        player->isAllowedToStartMinigame = c.allowed;
        Frame();
        Frame();
        EXPECT_EQ(Prompt(), c.shown ? text : "") << c.what;
    }
    // No case presses A, so showing the prompt must not start the walk by itself.
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_IDLE);
}

TEST_F(BalanceFrontTest, APressStartsTheWalkBehindItsOwnCamera)
{
    // Inside the volume but off its centre, so that the check for the origin below proves he was
    // moved there.
    player->SetPosition(Vector3(0.5f, 0, 0.5f));
    Frame(0.25f, 0.0f, 0.0f, true);
    EXPECT_EQ(beam.codes, Codes{0});
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION) << "straight to the walk";
    EXPECT_EQ(player->GetPosition(), Vector3::ZERO) << "placed at the start";
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), 0.0f), 0.0f, 1e-5f);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    EXPECT_EQ(player->isInMinigame, 1);
    EXPECT_FALSE(player->footsteps->shouldMakeFootsteps);
    EXPECT_TRUE(beam.IsSyncListener());
    CameraManager& cameras = CameraManager::Instance();
    EXPECT_EQ(cameras.GetActiveCamera(true), BalanceFrontTrigger::balanceFrontCamera->GetCamera());
    ASSERT_TRUE(cameras.IsAnimating());
    EXPECT_FLOAT_EQ(cameras.GetAnimationController()->interpolationTime, 0.5f);
    // The distance is kept squared: 10 * 10 = 100.
    EXPECT_FLOAT_EQ(beam.distanceToTarget, 100.0f);
}

// The rate is the sideways tilt times wiiBalanceFactor times a share that depends on the pace.
// With a full tilt and a factor of 8, pace 1 gives 8, pace 0.2 gives 1.6 and standing, with its
// share of 0.8, gives 6.4 a second. A positive tilt moves the imbalance to the negative side.
TEST_F(BalanceFrontTest, TheSidewaysTiltMovesTheImbalanceByTheForwardTilt)
{
    struct Case
    {
        float forwardBefore, forward;
        float perSecond;
    };
    // Once walking a tilt of 0.05 keeps the slowest pace 0.2; level, the share is 0.8.
    for (const Case& c : {Case{0.5f, 0.5f, -8.0f}, Case{0.5f, 0.05f, -1.6f}, Case{0.0f, 0.0f, -6.4f}})
    {
        Restart();
        // Sets the walk going or leaves him standing before the measured frame. The tilt of 0.05
        // counts only because 0.5 came first; from a stand it would not start a walk.
        Frame(0.01f, c.forwardBefore);
        beam.imbalance = 0.0f;
        Frame(0.1f, c.forward, 1.0f);
        EXPECT_NEAR(beam.imbalance, c.perSecond * 0.1f, 1e-4f) << c.forward;
    }
}

TEST_F(BalanceFrontTest, TheForwardTiltStartsAWalkBeyondAFifthAndKeepsItAtAnyTilt)
{
    Start();
    struct Step
    {
        float tilt;
        float pace;
    };
    for (const Step& s : {Step{0.15f, 0.0f}, Step{0.3f, 0.6f}, Step{0.05f, 0.2f}, Step{0.6f, 1.0f}, Step{0.0f, 0.0f},
                          Step{0.15f, 0.0f}})
    {
        Frame(0.01f, s.tilt);
        EXPECT_FLOAT_EQ(beam.oldInput, s.pace) << s.tilt;
    }
}

TEST_F(BalanceFrontTest, StartedTiltedForwardHeWalksOnlyOnceTheRemoteWasLevel)
{
    // Start() can't be used here: it would hold the remote level, which is the very thing this
    // test withholds, and would switch off the growth measured at the end.
    Frame(0.25f, 0.5f, 0.0f, true);
    beam.imbalance = 0.5f;
    Frame(0.1f, 0.5f);
    EXPECT_FLOAT_EQ(beam.imbalance, 0.5f) << "no walk: no growth";
    Frame(0.1f, 0.0f);
    EXPECT_FLOAT_EQ(beam.imbalance, 0.5f);
    Frame(0.1f, 0.5f);
    EXPECT_NEAR(beam.imbalance, 0.5f + 0.1f * 0.5f * 0.5f, 1e-5f) << "walking, it grows at half its size a second";
}

// Six frames of 0.25 s add up to 1.5 s beyond the limit of 1. Up to the fifth, 1.25 s, he is still
// toppling and can recover; the sixth makes him fall.
TEST_F(BalanceFrontTest, BeyondTheLimitFiveFramesRecoverAndTheSixthFalls)
{
    Start();
    for (int frame = 1; frame <= 5; ++frame)
    {
        // Set before each frame so that he is beyond the limit in every one of them, whatever the
        // last update did to the value.
        beam.imbalance = 1.1f;
        Frame(0.25f);
        EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION) << frame;
    }
    EXPECT_EQ(MinigameSound::Engine::Starts(MinigameSound::BEAM_FALL), 0);
    beam.imbalance = 1.4f;
    Frame(0.25f);
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_FINISH);
    MinigameSound::Engine::Settle();
    EXPECT_EQ(MinigameSound::Engine::Starts(MinigameSound::BEAM_FALL), 1) << "the fall's cry at the player";

    // Brought back within the limit the topple time starts again.
    Restart();
    for (int frame = 0; frame < 5; ++frame)
    {
        beam.imbalance = -1.1f;
        Frame(0.25f);
    }
    // A single frame within the limit clears the timer. The next frame beyond it would have been
    // the sixth and a fall; now it only begins a new topple.
    beam.imbalance = -0.5f;
    Frame(0.25f);
    EXPECT_EQ(beam.toppleTimer, 0.0f);
    beam.imbalance = -1.1f;
    Frame(0.25f);
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION);
    EXPECT_FLOAT_EQ(beam.imbalance, -1.1f) << "held within -1.3 while toppling";
}

// The run account tells a topple's start, a recovery and the fall, once each.
TEST_F(BalanceFrontTest, TheAccountTellsEachToppleItsRecoveryAndTheFall)
{
    const TriggerTest::AccountScope account;
    // The name is part of each line in the account.
    beam.SetName("Beam");
    Start();
    // Leaning within the limit is no recovery; a topple goes on without a new line.
    for (const float imbalance : {0.5f, 1.1f, 1.2f, 0.5f, 0.4f, -1.2f, -1.2f, -1.2f, -1.2f, -1.2f, -1.2f})
    {
        beam.imbalance = imbalance;
        Frame(0.25f);
    }
    // Eleven frames give only four lines: 1.1 starts a topple, 1.2 goes on with it, 0.5 recovers
    // and 0.4 adds nothing. Of the six frames at -1.2 the first starts the topple to the left and
    // the last is the fall.
    const std::vector<std::string> expected{
        "balance Beam: toppling to the right, imbalance 1.10", "balance Beam: recovered, imbalance 0.50",
        "balance Beam: toppling to the left, imbalance -1.20", "balance Beam: fell to the left, imbalance -1.20"};
    EXPECT_EQ(account.Notes("balance "), expected);
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_FINISH);
}

TEST_F(BalanceFrontTest, AfterAFallTheScreenGoesBlackStaysAndThePlayerDies)
{
    Start();
    // Set just once: the beam cuts 2.0 to 1.3, which is still beyond the limit, and without growth
    // it stays there through all six frames.
    beam.imbalance = 2.0f;
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.25f);
    ASSERT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_FINISH);
    EXPECT_FLOAT_EQ(beam.imbalance, 1.3f);
    Frame(0.25f);
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f) << "nothing before the fall ends";
    // The fade waits for the end of the fall's animation, however many frames pass, so the finish
    // has to be signalled by hand.
    SyncPoint("finish");
    Frame(0.5f); // the fade is asked for
    int fading = 0;
    // The cap of 20 frames ends the loop if the screen never turns black; the count below then
    // fails instead of the test hanging.
    while (ScreenFader::Instance().GetAlpha() > 0.0f && fading < 20)
    {
        Frame(0.5f);
        ++fading;
    }
    EXPECT_EQ(fading, 4) << "black over 2 s";
    int black = 0;
    while (beam.GetState() == BalanceFrontTrigger::STATE_FINISH && black < 20)
    {
        Frame(0.5f);
        ++black;
    }
    EXPECT_EQ(black, 3) << "counted 1.0 and 1.5; past 1 s the third black frame fades back";
    // 0 is sent at the start, 2 for the fall and 1 for the end of the game, which comes only after
    // the black time.
    EXPECT_EQ(beam.codes, (Codes{0, 2, 1}));
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_TRUE(player->footsteps->shouldMakeFootsteps);
    EXPECT_FALSE(beam.IsSyncListener());
    // Only the fader is moved on: half of the 1 s fade brings the alpha from 0 to 0.5.
    ScreenFader::Instance().Update(0.5f);
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 0.5f) << "in again over 1 s";
}

// At 0.6 the wind does nothing, at 0.8 it pushes with half of windFactor, 0.125 a second, and from
// 1.0 on with all of it, so 1.5 adds no more. Direction 0 pushes to the positive side, 1 to the
// negative and 2 not at all.
TEST_F(BalanceFrontTest, TheWindPushesOnlyAboveItsThresholdAndInItsDirection)
{
    struct Case
    {
        float strength;
        int direction;
        float perSecond;
    };
    for (const Case& c : {Case{0.6f, 0, 0.0f}, Case{0.8f, 0, 0.125f}, Case{1.0f, 0, 0.25f}, Case{1.5f, 0, 0.25f},
                          Case{1.0f, 1, -0.25f}, Case{1.0f, 2, 0.0f}})
    {
        Restart();
        beam.windDirection = c.direction;
        WindSystem::Instance().currentWindStrength = c.strength;
        // Restart() ran its frames under the previous case's wind, so the imbalance is cleared
        // just before the measured frame.
        beam.imbalance = 0.0f;
        Frame(0.5f);
        EXPECT_NEAR(beam.imbalance, 0.5f * c.perSecond, 1e-5f) << c.strength << " " << c.direction;
    }
}

TEST_F(BalanceFrontTest, NoToppleInTheSafeStretch)
{
    beam.safeAreaBeginning = 0.3f;
    struct Case
    {
        float z;
        float imbalance;
    };
    // The stretch is the first 30 % of the squared distance: 30 of 100.
    for (const Case& c : {Case{5.0f, 0.9f}, Case{5.4f, 0.9f}, Case{5.6f, 1.2f}})
    {
        Restart();
        player->ForcePosition(Vector3(0, 0, c.z));
        beam.imbalance = 1.2f;
        Frame(0.25f);
        EXPECT_FLOAT_EQ(beam.imbalance, c.imbalance) << c.z;
    }
}

// The steps come in a fixed order: sideways, level, forward. Start() is not used, since the level
// frame it adds belongs to the steps being checked.
TEST_F(BalanceFrontTest, TheTutorialAsksForEachTiltOnceInTurn)
{
    beam.tutorialMode = true;
    Frame(0.25f, 0.0f, 0.0f, true);
    beam.imbalanceGainRatio = 0.0f;
    // Neither tilt counts yet: 0.2 to the side is too little, and the forward one is not asked for
    // until the other two steps are done.
    Frame(0.25f, 0.5f, 0.2f);
    EXPECT_TRUE(beam.tutorial.empty());
    EXPECT_FALSE(beam.wasInNeutralOnce) << "no walking before the sideways tilt";
    // The negative side counts as well, and 0.4 is enough.
    Frame(0.25f, 0.0f, -0.4f);
    EXPECT_EQ(beam.tutorial, Codes{BalanceFrontTrigger::TUTORIAL_TILTED_SIDEWAYS});
    // The tilt has moved the imbalance; back at 0 and without growth, it cannot topple him during
    // the level frames that follow.
    beam.imbalance = 0.0f;
    // Eight frames make exactly 2 s, which is not enough; the ninth, at 2.25 s, completes the
    // step.
    for (int frame = 0; frame < 8; ++frame)
        Frame(0.25f);
    EXPECT_EQ(beam.tutorial.size(), 1u) << "level for 2 s";
    Frame(0.25f);
    EXPECT_EQ(beam.tutorial,
              (Codes{BalanceFrontTrigger::TUTORIAL_TILTED_SIDEWAYS, BalanceFrontTrigger::TUTORIAL_HELD_LEVEL}));
    // Holding 0.3 for 2 s does not complete the step: it is the size of the tilt that counts, and
    // only the later frame at 0.5 reaches it.
    for (int frame = 0; frame < 8; ++frame)
        Frame(0.25f, 0.3f);
    Frame(0.25f, 0.2f);
    EXPECT_EQ(beam.tutorial.size(), 2u) << "a forward tilt below 0.5";
    Frame(0.25f, 0.3f);
    Frame(0.25f, 0.5f);
    EXPECT_EQ(beam.tutorial, (Codes{BalanceFrontTrigger::TUTORIAL_TILTED_SIDEWAYS,
                                    BalanceFrontTrigger::TUTORIAL_HELD_LEVEL,
                                    BalanceFrontTrigger::TUTORIAL_TILTED_FORWARD}));
    Frame(0.25f, 0.0f, 1.0f);
    Frame(0.25f, 0.5f);
    EXPECT_EQ(beam.tutorial.size(), 3u) << "each once";
}

// Arrival is judged by the squared distance from the start, not by closeness to the target. At z =
// 9.9 it is 98.01, short of 100. At (0.5, 0, 9.99) it is 0.25 + 99.80 = 100.05 and he has arrived,
// although z is still below 10; he is then put exactly on the target.
TEST_F(BalanceFrontTest, ReachingTheTargetsDistancePlacesThePlayerOnTheTarget)
{
    Start();
    player->ForcePosition(Vector3(0, 0, 9.9f));
    Frame(0.25f);
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION);
    player->ForcePosition(Vector3(0.5f, 0, 9.99f));
    Frame(0.25f);
    EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_IDLE);
    // 3 marks the arrival where a fall sends 2; the end, 1, follows in both cases.
    EXPECT_EQ(beam.codes, (Codes{0, 3, 1}));
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 10));
    EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), Math::GetAngleY(beam.targetRotation)), 0.0f,
                1e-5f);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_EQ(player->isInMinigame, 0);
    CameraManager& cameras = CameraManager::Instance();
    // The beam's camera leaves the stack and the view blends back over 0.5 s, as long as the blend
    // at the start.
    EXPECT_FALSE(cameras.IsCameraOnStack(BalanceFrontTrigger::balanceFrontCamera->GetCamera()));
    ASSERT_TRUE(cameras.IsAnimating());
    EXPECT_FLOAT_EQ(cameras.GetAnimationController()->interpolationTime, 0.5f);
}

// Start() has switched the usual growth off, so the doubling comes from the missing life alone. It
// goes by frames and not by time: even 0.01 s doubles the value.
TEST_F(BalanceFrontTest, WithoutLifeTheImbalanceDoublesEveryFrame)
{
    Start();
    player->currentLife = 0.0f;
    beam.imbalance = 0.1f;
    Frame(0.01f);
    EXPECT_FLOAT_EQ(beam.imbalance, 0.2f);
    Frame(0.01f);
    EXPECT_FLOAT_EQ(beam.imbalance, 0.4f);
}

// The beam on the player's figure, whose library clips are its model's tracks.
class BalanceFrontFigureTest : public MinigameFigureTest
{
protected:
    // Without extra clips the model lacks the beam's tracks, which the first test relies on; the
    // derived fixtures pass in the clips they need.
    explicit BalanceFrontFigureTest(const std::vector<MinigameFigure::Clip>& extraClips = {})
        : MinigameFigureTest(extraClips)
    {
        Hud::Instance().Init();
        beam.SetScale(Vector3(2, 2, 2));
        beam.targetPosition = Vector3(0, 0, 10);
        player->ForcePosition(Vector3(9, 0, 0));
        beam.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
        player->ForcePosition(Vector3::ZERO);
        // He has to face along the beam, or the press would not start the walk.
        player->direction = Vector3::Z_AXIS;
    }
    ~BalanceFrontFigureTest() override { beam.Reset(); }
    // One frame of 1/30 s. As in the other fixture, the input is set and read before the beam
    // moves on, so it takes effect in the same frame.
    void Frame(float forwardTilt = 0.0f, bool a = false)
    {
        controllers.Remote(0.0f, 0.0f, forwardTilt);
        if (a)
            controllers.TapA();
        controllers.Read(1.0f / 30.0f);
        Advance(beam, 1.0f / 30.0f);
    }

    MinigameInput::WiiControllers controllers;
    RecordingBeam beam;
};

TEST_F(BalanceFrontFigureTest, LeaningTracksTheModelLacksAreSkippedWithAWarning)
{
    {
        // The capture must surround the starting frame, because that is when the missing tracks
        // are reported.
        ScopedReportCapture reports;
        Frame(0.0f, true);
        ASSERT_EQ(beam.codes, Codes{0});
        for (const char* track : {"Mini_balance_front_left", "Mini_balance_front_right", "Mini_balance_front_idle_left",
                                  "Mini_balance_front_idle_right", "Mini_balance_front_loop", "Mini_balance_front_idle"})
            EXPECT_TRUE(reports.Contains(track)) << track;
    }
    EXPECT_EQ(beam.balanceRight, nullptr);
    // A lean to either side and none at all, each for five frames: with the track pointers null
    // the beam must carry on without using them.
    for (float lean : {0.5f, -0.5f, 0.0f})
    {
        beam.imbalance = lean;
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION) << lean;
    }
}

// The player's model with the beam's leaning and weighted tracks.
class BalanceFrontTracksTest : public BalanceFrontFigureTest
{
protected:
    // With these clips in the model the beam finds its tracks, so the pointers that stay null in
    // the test above are set here.
    BalanceFrontTracksTest()
        : BalanceFrontFigureTest({{"Mini_balance_front_left", 1.0f, true},
                                  {"Mini_balance_front_right", 1.0f, true},
                                  {"Mini_balance_front_idle_left", 1.0f, true},
                                  {"Mini_balance_front_idle_right", 1.0f, true},
                                  {"Mini_balance_front_loop", 1.0f, true, 1.0f},
                                  {"Mini_balance_front_idle", 1.0f, true}})
    {
    }
    // A missing track counts as not running, so a false result alone does not tell a stopped track
    // from an absent one.
    static bool Runs(const AnimationTracker* track) { return track != nullptr && track->IsActive(); }
};

TEST_F(BalanceFrontTracksTest, TheLeanRunsOnItsSidesTrackWeightedByTheImbalanceAndTheWalkOrStandTakesTheRest)
{
    Frame(0.0f, true);
    ASSERT_EQ(beam.codes, Codes{0});
    Frame(); // held level once: a forward tilt walks
    ASSERT_NE(beam.balanceRight, nullptr);
    ASSERT_NE(beam.loopTrack, nullptr);
    ASSERT_NE(beam.idleTrack, nullptr);
    // With no growth and a level sideways tilt the imbalance keeps its value, so the weights can
    // be compared exactly.
    beam.imbalanceGainRatio = 0.0f;

    // Walking and leaning right: the right lean at the imbalance, the walk at the rest.
    beam.imbalance = 0.4f;
    // A tilt of 0.6 makes him walk. The two weights share out the whole: 0.4 for the lean and 1 -
    // 0.4 = 0.6 for the walk.
    Frame(0.6f);
    EXPECT_TRUE(Runs(beam.balanceRight));
    EXPECT_FLOAT_EQ(beam.balanceRight->GetWeight(), 0.4f);
    EXPECT_FLOAT_EQ(beam.loopTrack->GetWeight(), 0.6f);
    EXPECT_FALSE(Runs(beam.balanceRightIdle));
    EXPECT_FALSE(Runs(beam.balanceLeft));

    // Standing and leaning right: the standing lean instead.
    beam.imbalance = 0.25f;
    // The level remote ends the walk at once, so the lean changes from the walking to the standing
    // track within this frame, with 0.25 and 0.75 as the weights.
    Frame(0.0f);
    EXPECT_FALSE(Runs(beam.balanceRight));
    EXPECT_TRUE(Runs(beam.balanceRightIdle));
    EXPECT_FLOAT_EQ(beam.balanceRightIdle->GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(beam.idleTrack->GetWeight(), 0.75f);

    // Leaning left: the right tracks stop; the left lean leaves the stand's weight as it was.
    beam.imbalance = -0.3f;
    Frame(0.0f);
    EXPECT_FALSE(Runs(beam.balanceRightIdle));
    EXPECT_TRUE(Runs(beam.balanceLeftIdle));
    // The weight is the size of the imbalance without its sign: -0.3 gives 0.3.
    EXPECT_FLOAT_EQ(beam.balanceLeftIdle->GetWeight(), 0.3f);
    EXPECT_FLOAT_EQ(beam.idleTrack->GetWeight(), 0.75f);

    // Level again: every lean stops.
    beam.imbalance = 0.0f;
    Frame(0.0f);
    for (const AnimationTracker* lean : {beam.balanceLeft, beam.balanceRight, beam.balanceLeftIdle, beam.balanceRightIdle})
        EXPECT_FALSE(Runs(lean));
}

// The beam's own clips besides the weighted tracks.
class BalanceFrontAnimationsTest : public BalanceFrontFigureTest
{
protected:
    // Two kinds of clip are needed: the names beginning with "Mini_" are the tracks weighted by
    // the lean, the others are the clips checked as the player's current animation.
    BalanceFrontAnimationsTest()
        : BalanceFrontFigureTest({{"Mini_balance_front_left", 1.0f, true},
                                  {"Mini_balance_front_right", 1.0f, true},
                                  {"Mini_balance_front_idle_left", 1.0f, true},
                                  {"Mini_balance_front_idle_right", 1.0f, true},
                                  {"Mini_balance_front_loop", 1.0f, true, 1.0f},
                                  {"Mini_balance_front_idle", 1.0f, true},
                                  {"balance_front_idle", 1.0f, true},
                                  {"balance_front_loop", 1.0f, true, 1.0f},
                                  {"balance_front_left_fall", 1.0f, false},
                                  {"balance_front_right_fall", 1.0f, false},
                                  {"balance_front_topple_left", 1.0f, true},
                                  {"balance_front_topple_right", 1.0f, true}})
    {
    }
    // Pressed A, held the remote level once, no growth of its own.
    void Begin()
    {
        // The counterpart of Start() for this fixture; the growth is switched off last, after the
        // frame that shows the level remote.
        Frame(0.0f, true);
        ASSERT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION);
        Frame();
        beam.imbalanceGainRatio = 0.0f;
    }
};

// First the clip of each state is checked within one walk, then a fall to each side, each followed
// by a fresh start.
TEST_F(BalanceFrontAnimationsTest, TheWalkTheStandAndEachSidesToppleAndFallPlayTheirOwnClips)
{
    using Anim = PlayerAnimationController;
    Begin();
    const struct
    {
        const char* what;
        float imbalance;
        float forwardTilt;
        Anim::AnimationId expected;
    } cases[] = {
        {"walking, leaning right", 0.3f, 0.6f, Anim::ANIM_BALANCE_FRONT_LOOP},
        {"walking slowly, leaning right", 0.3f, 0.3f, Anim::ANIM_BALANCE_FRONT_LOOP},
        {"standing, leaning right", 0.3f, 0.0f, Anim::ANIM_BALANCE_FRONT_IDLE},
        {"toppling right", 1.1f, 0.0f, Anim::ANIM_BALANCE_FRONT_RIGHT_TOPPLE},
        {"walking, leaning left", -0.3f, 0.6f, Anim::ANIM_BALANCE_FRONT_LOOP},
        {"toppling left", -1.1f, 0.0f, Anim::ANIM_BALANCE_FRONT_LEFT_TOPPLE},
        {"standing, leaning left", -0.3f, 0.0f, Anim::ANIM_BALANCE_FRONT_IDLE},
    };
    // The rows share one walk, so their order matters. A toppling row lasts two frames of 1/30 s,
    // far too short for a fall, and the row after it is within the limit and ends the topple.
    for (const auto& c : cases)
    {
        beam.imbalance = c.imbalance;
        Frame(c.forwardTilt);
        // Set again so that the second frame starts from the same lean as the first.
        beam.imbalance = c.imbalance;
        Frame(c.forwardTilt);
        EXPECT_EQ(Playing(), c.expected) << c.what;
        EXPECT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_ACTION) << c.what;
        if (c.expected == Anim::ANIM_BALANCE_FRONT_LOOP)
        {
            // The walk runs at the forward command: twice the tilt, at most 1.
            const AnimationSequence* walk = AnimationSystem::Instance().GetActiveSequence(player->GetModel());
            ASSERT_NE(walk, nullptr) << c.what;
            // A tilt of 0.6 gives 1.2, cut to 1; the slow walk at 0.3 runs at 0.6.
            EXPECT_FLOAT_EQ(walk->GetSpeed(), std::min(2.0f * c.forwardTilt, 1.0f)) << c.what;
        }
    }

    for (const float side : {1.0f, -1.0f})
    {
        // Once is enough, as nothing else moves the imbalance here. The loop allows up to 60
        // frames, 2 s, and stops as soon as he falls.
        beam.imbalance = 1.1f * side;
        for (int frame = 0; frame < 60 && beam.GetState() == BalanceFrontTrigger::STATE_ACTION; ++frame)
            Frame();
        ASSERT_EQ(beam.GetState(), BalanceFrontTrigger::STATE_FINISH) << side;
        EXPECT_EQ(Playing(),
                  side > 0.0f ? Anim::ANIM_BALANCE_FRONT_RIGHT_FALL : Anim::ANIM_BALANCE_FRONT_LEFT_FALL)
            << side;
        // Again from the start: a reset empties the volume's watch list.
        beam.Reset();
        player->ForcePosition(Vector3(9, 0, 0));
        beam.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
        player->ForcePosition(Vector3::ZERO);
        // Turned along the beam again, since Begin() needs the press to be accepted.
        player->direction = Vector3::Z_AXIS;
        Begin();
    }
}

} // namespace
