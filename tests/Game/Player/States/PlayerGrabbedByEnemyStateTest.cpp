// Held by a ghost: the power bar falls while the player does not shake both
// controllers at the struggle rate and rises while they do; after 5 s without
// a bite the ghost grows much stronger; crossing the middle flips the paired
// struggle clips; a lost struggle ends in one bite (plain damage in the
// tutorial); each hold takes a hold camera other than the last; a ghost
// without hold clips is reported and nothing is set up.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/States/PlayerGrabbedByEnemyState.h"
#include "Game/Player/States/PlayerHitState.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Random.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Support/ReportCapture.h"

#include <memory>
#include <set>

namespace
{

using State = PlayerStateMachine;
using Hold = PlayerGrabbedByEnemyState;
// The player's frame and the ghost's model are both advanced by this step in ShakeFrame, so the
// power bar and the clip clocks cover the same time.
constexpr float HOLD_DT = 1.0f / 30.0f;
// Slots of mapper.values that ShakeFrame fills with the vertical motion of each controller; a hold
// reads shaking only if they match the actions it listens to.
constexpr int ACTION_REMOTE_Y = 168;
constexpr int ACTION_NUNCHUK_Y = 173;

// The ghost's clips on the player's rig; its suck start says "endAnim" half-way.
void PutGhostClips(AnimationDisc& disc)
{
    {
        // Only the suck start gives a sync time, 0.5 s into a 1 s clip. The others leave it to the
        // default of Clip, and the loop writes a sync point for a time of zero or more.
        const PlayerFigure::Clip clips[] = {{"ghost_idle", 1.0f},
                                            {"ghost_hold_win", 2.0f},
                                            {"ghost_hold_lose", 2.0f},
                                            {"ghost_suck_start", 1.0f, 0.5f, "endAnim"},
                                            {"ghost_suck_right", 1.0f}};
        std::string library = "<AnimationLibrary model=\"dravin_model\">\n";
        for (const PlayerFigure::Clip& clip : clips)
        {
            library += std::string("<Animation name=\"") + clip.name + "\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/" +
                       clip.name + "\"";
            // A clip with a sync point needs an open Animation element around it, the others close
            // at once. For ghost_suck_start the time is written as 0.500000.
            library += clip.syncTime >= 0.0f ? std::string(">\n<AnimationSyncPoint time=\"") +
                                                   std::to_string(clip.syncTime) + "\" type=\"animSync\" parameter=\"" +
                                                   clip.syncParameter + "\"/>\n</Animation>\n"
                                             : std::string("/>\n");
            // The library names the clip without its extension under [CP]/Anims, while the disc
            // holds it with .gr2 under Data/Common/Anims; change both together.
            disc.Put(std::string("Data/Common/Anims/") + clip.name + ".gr2",
                     PlayerFigure::StillClip(clip.name, clip.duration));
        }
        library += "</AnimationLibrary>\n";
        disc.Put("Data/Common/Characters/Enemies/Libraries/Ghost.xml",
                 std::vector<uint8_t>(library.begin(), library.end()));
    }
}

// Sets up a ghost that can hold the player without any enemy update running: it wears the player's
// model, has its own clip library and sits in the list of active enemies. Tests start a hold with
// Seize, drive it with ShakeFrame or Struggle and read the state's members through hold.
class GrabbedByEnemyTest : public PlayerFigureTest
{
protected:
    GrabbedByEnemyTest()
    {
        // A fixed seed makes whatever is drawn from Random during a hold repeat from run to run.
        Random::Seed(7);
        EnemySettings::Instance().OneTimeInit();
        CastManager& casts = CastManager::Instance();
        // The cast is created only when none exists, and global stays null otherwise, so the
        // destructor destroys only a cast made here. The hold cameras are added after this point.
        if (!casts.GetCast(String("Global")))
            global = casts.CreateCast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
        Hold::AddHoldCamerasToCast();
        player->ForcePosition(Vector3::ZERO);
        ghost.type = EnemySettings::ENEMY_UNKNOWN;
        ghost.SetPosition(Vector3(0.0f, 0.0f, 1.0f));
        PutGhostClips(disc);
        // The clips are built for the player's rig, so the ghost borrows the player's model
        // instead of one of its own.
        ghost.SetModel(AssetManager::Instance().CreateGrannyModel("<CP>/Characters/PC/Meshes/dravin_model.gr2",
                                                                  nullptr, 0),
                       false);
        GiveHoldClips();
        // The list holds a plain pointer to a member of this fixture; the destructor clears it
        // before the ghost goes away.
        EnemyManager::Instance().activeEnemies = {&ghost};
    }
    ~GrabbedByEnemyTest() override
    {
        // The state machine is reset first, while the ghost, its controller and the hold cameras a
        // running hold may refer to still exist.
        player->stateMachine->Reset();
        EnemyManager::Instance().activeEnemies.clear();
        ghost.animationController = nullptr; // the fixture's, not the ghost's
        controller.reset();
        ghost.SetModel(nullptr, true);
        Hold::RemoveHoldCameras();
        if (global)
            CastManager::Instance().DestroyCast(String("Global"));
        EnemySettings::Instance().OneTimeExit();
        // Forgets the camera of the last hold, so that the next one has no camera to avoid.
        hold.lastCamera = Hold::NO_CAMERA;
    }

    // The fixture owns the controller and the ghost gets a plain pointer to it, which is why tests
    // may take it away or lend it to another ghost. The clip names must match those PutGhostClips
    // writes into the library.
    void GiveHoldClips()
    {
        controller = std::make_unique<EnemyAnimationController>(&ghost, "Ghost");
        using Anim = EnemyAnimationController;
        controller->AddAnimationMapping(Anim::ANIM_IDLE, "ghost_idle", 1.0f);
        controller->AddAnimationMapping(Anim::ANIM_HOLD_WINNING, "ghost_hold_win", 1.0f);
        controller->AddAnimationMapping(Anim::ANIM_HOLD_LOSING, "ghost_hold_lose", 1.0f);
        controller->AddAnimationMapping(Anim::ANIM_HOLD_SUCK_START, "ghost_suck_start", 1.0f);
        controller->AddAnimationMapping(Anim::ANIM_HOLD_SUCK_RIGHT, "ghost_suck_right", 1.0f);
        ghost.animationController = controller.get();
    }
    // The ghost has the type ENEMY_UNKNOWN, so values set in this table apply to it. Tests set the
    // bar's start value before the hold begins, because it is taken when the hold is set up.
    EnemyClassParameters& Table() { return *EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_UNKNOWN); }

    // Asks for the state and runs the one frame in which the switch happens. The ASSERTs return
    // from this helper only, not from the test that calls it.
    void Seize(bool tutorial = false)
    {
        player->EnterGrabbedByEnemyState(&ghost, tutorial);
        Frame(HOLD_DT);
        ASSERT_EQ(Current(), State::STATE_GRABBED_BY_ENEMY);
        ASSERT_TRUE(hold.initSuccessfull);
    }
    // One frame shaking the Wii Remote and/or the Nunchuk up and down, a peak every frame.
    void ShakeFrame(bool remote, bool nunchuk)
    {
        // The sign survives between calls, so successive frames alternate between -2 and 2 and
        // each is a peak. A controller that is not shaken is written as 0, which clears what an
        // earlier frame left there.
        shakeSign = -shakeSign;
        mapper.values[ACTION_REMOTE_Y] = remote ? 2.0f * shakeSign : 0.0f;
        mapper.values[ACTION_NUNCHUK_Y] = nunchuk ? 2.0f * shakeSign : 0.0f;
        // The ghost's figure runs its clips as its own update would.
        ghost.GetModel()->Update(HOLD_DT);
        Frame(HOLD_DT);
    }
    // Seconds until the struggle phase ends (at most limit).
    float Struggle(bool remote, bool nunchuk, float limit)
    {
        float t = 0.0f;
        // The time is compared before each frame, so a struggle that reaches the limit can return
        // up to one step more than it. The loop also stops when the player leaves the hold
        // altogether.
        while (hold.currentState == Hold::STATE_STRUGGLE && Current() == State::STATE_GRABBED_BY_ENEMY && t < limit)
        {
            ShakeFrame(remote, nunchuk);
            t += HOLD_DT;
        }
        return t;
    }

    Cast* global = nullptr;
    SphereEnemy ghost;
    std::unique_ptr<EnemyAnimationController> controller;
    // Bound once to the state inside the player's state machine; it stays the same object through
    // all the holds of a test.
    Hold& hold = *player->stateMachine->grabbedByEnemyState;
    float shakeSign = 1.0f;
};

TEST_F(GrabbedByEnemyTest, UnshakenAHoldFromPointFourIsLostInAboutASecond)
{
    Table().SetValue(PARAM_HOLD_POWERBAR_START_VALUE, 0.4f);
    Seize();
    EXPECT_FLOAT_EQ(hold.enemyStrength, 0.2f);
    EXPECT_FLOAT_EQ(hold.playerStrength, 0.3f);
    EXPECT_FLOAT_EQ(ghost.movementFactor, 0.0f);
    EXPECT_NEAR((ghost.GetPosition() - player->GetPosition()).Length(), hold.distance, 1e-4f);
    const float lost = Struggle(false, false, 5.0f);
    EXPECT_EQ(hold.currentState, Hold::STATE_PREPARE_GRABBED);
    // The bounds allow an average fall of between 0.25 and about 0.57 a second: 0.4 / 1.6 and 0.4
    // / 0.7.
    EXPECT_GT(lost, 0.7f);
    EXPECT_LT(lost, 1.6f);

    // New tuning reaches the running hold.
    player->parameters.SetValue(PlayerParameters::PARAM_HOLD_PLAYER_STRENGTH, 0.25f);
    // The hold keeps its strength in a member of its own, so a changed parameter has to be
    // announced to reach a hold that is already running.
    player->stateMachine->OnParametersChanged();
    EXPECT_FLOAT_EQ(hold.playerStrength, 0.25f);
}

TEST_F(GrabbedByEnemyTest, OnlyBothControllersShakenRaiseTheBar)
{
    const struct
    {
        bool remote, nunchuk, escapes;
    } rows[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& row : rows)
    {
        Seize();
        const float life = player->currentLife;
        // 4.9 s stays below the 5 s after which the ghost gains strength, so the outcome depends
        // on the shaking alone.
        Struggle(row.remote, row.nunchuk, 4.9f);
        if (row.escapes)
        {
            EXPECT_EQ(hold.currentState, Hold::STATE_END);
            // The struggle ends in STATE_END while the player is still held; one more frame
            // carries out the switch to movement.
            ShakeFrame(false, false);
            EXPECT_EQ(Current(), State::STATE_MOVEMENT);
            EXPECT_FLOAT_EQ(player->currentLife, life) << "escaped unharmed";
            EXPECT_EQ(ghost.EventsHeard(), 1u) << "the ghost's state hears the hold ended";
        }
        else
            EXPECT_EQ(hold.currentState, Hold::STATE_PREPARE_GRABBED) << row.remote << row.nunchuk;
        // Each row starts from a player who is not held and a ghost that has heard nothing;
        // otherwise the count of one event in the last row would include those of the rows before
        // it.
        player->stateMachine->Reset();
        ghost.ForgetEvents();
    }
}

TEST_F(GrabbedByEnemyTest, AfterFiveSecondsTheGhostGainsTenAndWins)
{
    // A player exactly as strong as the ghost keeps the bar up.
    player->parameters.SetValue(PlayerParameters::PARAM_HOLD_PLAYER_STRENGTH, 0.2f);
    Seize();
    // Stops just short of 5 s to show that the strength is still 0.2; the next 0.2 s carry the
    // hold past that point, where it becomes 0.2 + 10 = 10.2.
    const float held = Struggle(true, true, 4.9f);
    ASSERT_EQ(hold.currentState, Hold::STATE_STRUGGLE) << held;
    EXPECT_FLOAT_EQ(hold.enemyStrength, 0.2f);
    Struggle(true, true, 0.2f);
    EXPECT_FLOAT_EQ(hold.enemyStrength, 10.2f);
    const float bar = hold.playerEnemyPowerBar;
    const float lost = Struggle(true, true, 2.0f);
    EXPECT_EQ(hold.currentState, Hold::STATE_PREPARE_GRABBED);
    // At 1 a second the time to lose equals the bar's height: a bar of 0.5 would last 0.5 s. Two
    // frames of tolerance cover the stepping.
    EXPECT_NEAR(lost, bar, 2.0f * HOLD_DT) << "falling at the bar's limit of 1 a second";
}

TEST_F(GrabbedByEnemyTest, CrossingTheMiddleFlipsThePairedClips)
{
    // At the middle the player-winning pair shows both poses at their start.
    Table().SetValue(PARAM_HOLD_POWERBAR_START_VALUE, 0.5f);
    PlayerGrabbedByEnemySwitchInfo info(&ghost, false);
    // Init is called directly so that the clips can be checked before any frame moves the bar. The
    // state machine knows nothing of this hold, so Exit must be called by hand before Seize starts
    // a real one.
    hold.Init({State::STATE_MOVEMENT, &info});
    ASSERT_TRUE(hold.initSuccessfull);
    EXPECT_EQ(hold.currentAnimationPair, &hold.playerWinningAnimations);
    ASSERT_NE(hold.playerWinningAnimations.enemyAnimation, nullptr);
    ASSERT_NE(hold.playerWinningAnimations.playerAnimation, nullptr);
    EXPECT_FLOAT_EQ(hold.playerWinningAnimations.enemyAnimation->GetLocalClock(), 0.0f);
    EXPECT_FLOAT_EQ(hold.playerWinningAnimations.playerAnimation->GetLocalClock(), 0.0f);
    hold.Exit({State::STATE_MOVEMENT, nullptr});

    // From 0.6 the unshaken bar falls through the middle.
    Table().SetValue(PARAM_HOLD_POWERBAR_START_VALUE, 0.6f);
    Seize();
    EXPECT_EQ(hold.currentAnimationPair, &hold.playerWinningAnimations);
    // Ends on the frame in which the bar drops below 0.5; the frame after the loop gives the hold
    // the chance to change pairs.
    while (hold.playerEnemyPowerBar >= 0.5f && hold.currentState == Hold::STATE_STRUGGLE)
        ShakeFrame(false, false);
    ShakeFrame(false, false);
    EXPECT_EQ(hold.currentAnimationPair, &hold.enemyWinningAnimations);
    EXPECT_EQ(hold.currentAnimationPair->type, Hold::ANIM_PAIR_ENEMY_WINNING);
    // The distance from the middle is mapped onto the 2 s clip: a bar at 0.4 gives 0.1 / 0.5 * 2 =
    // 0.4 s, and an empty bar the clip's end. The tolerance of 0.1 s equals 0.025 of the bar.
    const float expected = (0.5f - hold.playerEnemyPowerBar) / 0.5f * 2.0f;
    EXPECT_NEAR(hold.currentAnimationPair->enemyAnimation->GetLocalClock(), expected, 0.1f);
}

TEST_F(GrabbedByEnemyTest, ABarRisingThroughTheMiddleFlipsToThePlayersPairOnItsHoldCameraOfImportanceSixty)
{
    Table().SetValue(PARAM_HOLD_POWERBAR_START_VALUE, 0.45f);
    Seize();
    ASSERT_NE(hold.holdCameraElement, nullptr);
    const std::vector<CameraManager::CameraInfo>& stack = CameraManager::Instance().GetCameraStack();
    // Without this flag the loop would pass silently if the hold camera were not on the stack at
    // all.
    bool stacked = false;
    for (const CameraManager::CameraInfo& entry : stack)
        if (entry.camera == hold.holdCameraElement->GetCamera())
        {
            stacked = true;
            EXPECT_EQ(entry.importance, 60);
        }
    EXPECT_TRUE(stacked);
    EXPECT_EQ(hold.currentAnimationPair, &hold.enemyWinningAnimations);
    // 147 frames are 4.9 s, so the bar has to rise through the middle before the ghost gains its
    // extra strength.
    for (int frame = 0; frame < 147 && hold.playerEnemyPowerBar <= 0.5f && hold.currentState == Hold::STATE_STRUGGLE;
         ++frame)
        ShakeFrame(true, true);
    ShakeFrame(true, true);
    ASSERT_GT(hold.playerEnemyPowerBar, 0.5f);
    EXPECT_EQ(hold.currentAnimationPair, &hold.playerWinningAnimations);
    EXPECT_EQ(hold.currentAnimationPair->type, Hold::ANIM_PAIR_PLAYER_WINNING);
}

TEST_F(GrabbedByEnemyTest, TheBiteHitsThePlayerFromBehindItsFacing)
{
    // The bite costs 0.25, so with 0.5 the player survives it and ends in the hit state, where the
    // direction can be read.
    player->currentLife = 0.5f;
    player->ForceAngleY(0.0f);
    Seize();
    // Read once the hold is set up, so the comparison uses the heading the player has while held.
    const Vector3 facing = PlayerBaseState::GetPlayerDirection();
    Struggle(false, false, 10.0f);
    ASSERT_EQ(hold.currentState, Hold::STATE_PREPARE_GRABBED);
    for (int i = 0; i < 30 && Current() == State::STATE_GRABBED_BY_ENEMY; ++i)
        ShakeFrame(false, false);
    Frame(HOLD_DT);
    // The hit pushes along its direction, so minus the facing drives the player backwards: a
    // facing of (0, 0, 1) would need (0, 0, -1).
    ASSERT_EQ(Current(), State::STATE_HIT);
    EXPECT_TRUE(player->stateMachine->hitState->hitDirection.Equals(-facing, 1e-5f))
        << player->stateMachine->hitState->hitDirection.x << " " << player->stateMachine->hitState->hitDirection.z;
}

TEST_F(GrabbedByEnemyTest, ALostStruggleEndsInOneBitePlainDamageInTheTutorial)
{
    for (bool tutorial : {false, true})
    {
        player->currentLife = 0.5f;
        Seize(tutorial);
        if (tutorial)
        {
            // The tutorial has strengths of its own, 0.35 against 0.1, where a normal hold has 0.3
            // against 0.2.
            EXPECT_FLOAT_EQ(hold.playerStrength, 0.35f);
            EXPECT_FLOAT_EQ(hold.enemyStrength, 0.1f);
        }
        Struggle(false, false, 10.0f);
        ASSERT_EQ(hold.currentState, Hold::STATE_PREPARE_GRABBED);
        // The ghost's suck start at double speed says "endAnim" after 0.25 s.
        for (int i = 0; i < 30 && Current() == State::STATE_GRABBED_BY_ENEMY; ++i)
            ShakeFrame(false, false);
        EXPECT_TRUE(hold.playerHasBeenHitOnce) << tutorial;
        EXPECT_NEAR(player->currentLife, 0.25f, 1e-5f) << tutorial;
        // Both rounds cost the player the same 0.25 of life, so it is the ghost's parameter that
        // tells them apart here.
        EXPECT_FLOAT_EQ(ghost.GetParameters()->GetFloat(Hold::BITE_PARAMETER), tutorial ? 0.5f : 0.25f);
        Frame(HOLD_DT);
        // The normal bite goes on into a hit reaction, while the tutorial's damage leaves the
        // player in movement.
        EXPECT_EQ(Current(), tutorial ? State::STATE_MOVEMENT : State::STATE_HIT) << tutorial;
        player->stateMachine->Reset();
    }
}

TEST_F(GrabbedByEnemyTest, TwoSuccessiveHoldsNeverShareACamera)
{
    // Starting from NO_CAMERA, the first round only checks that a real camera was taken.
    int last = Hold::NO_CAMERA;
    std::set<int> used;
    for (int round = 0; round < 12; ++round)
    {
        Seize();
        ASSERT_NE(hold.holdCameraElement, nullptr);
        EXPECT_NE(hold.lastCamera, last);
        EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), hold.holdCameraElement->GetCamera());
        last = hold.lastCamera;
        used.insert(last);
        // A ghost that dies ends the hold.
        ghost.stateMachine->currentState = EnemyStateMachine::STATE_DEATH;
        Frame(HOLD_DT);
        EXPECT_EQ(Current(), State::STATE_MOVEMENT);
        EXPECT_EQ(hold.holdCameraElement, nullptr);
        // The ghost must be alive again before the next Seize, or its death state would end that
        // hold too.
        ghost.stateMachine->currentState = EnemyStateMachine::STATE_IDLE;
    }
    // Two cameras taken in turn would satisfy the check on neighbouring rounds; more than two
    // rules that out.
    EXPECT_GT(used.size(), 2u);
}

TEST_F(GrabbedByEnemyTest, AGhostWithoutHoldClipsIsReportedAndNothingIsSetUp)
{
    ghost.animationController = nullptr;
    ScopedReportCapture reports;
    // Seize cannot be used, since it asserts that the setup succeeded. The first frame enters the
    // state and reports, the second leaves it for movement.
    player->EnterGrabbedByEnemyState(&ghost, false);
    Frame(HOLD_DT);
    EXPECT_TRUE(reports.Contains(Hold::HOLD_ANIMS_MISSING));
    EXPECT_FALSE(hold.initSuccessfull);
    EXPECT_EQ(hold.shakeMotionWrY, nullptr);
    EXPECT_EQ(hold.holdCameraElement, nullptr);
    EXPECT_FALSE(VisualFxSensing::Instance().enableManualFading);
    Frame(HOLD_DT);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_EQ(ghost.EventsHeard(), 1u) << "the ghost still hears the hold ended";
}

TEST_F(GrabbedByEnemyTest, AGhostDeletedDuringTheHoldIsLetGo)
{
    auto doomed = std::make_unique<SphereEnemy>();
    doomed->type = EnemySettings::ENEMY_UNKNOWN;
    // The second ghost borrows the model and controller of the first, which is why both are
    // detached again before it is deleted.
    doomed->SetModel(ghost.GetModel(), false);
    doomed->animationController = controller.get();
    player->EnterGrabbedByEnemyState(doomed.get(), false);
    Frame(HOLD_DT);
    ASSERT_TRUE(hold.initSuccessfull);
    // Model and controller are the fixture's: the deleted ghost must not take them along.
    doomed->animationController = nullptr;
    doomed->SetModel(nullptr, false);
    doomed.reset();
    // Checked before another frame runs: deleting the ghost alone must clear the hold's reference,
    // so that the next frame finds no enemy and lets the player go.
    EXPECT_EQ(hold.GetEnemy(), nullptr);
    Frame(HOLD_DT);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
}

} // namespace
