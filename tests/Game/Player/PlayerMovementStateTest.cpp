// The base state's shared step and the movement state: regeneration only up
// to the minimum life and only out of combat, the combat camera and music,
// the minimum run, the locks after a swing, the stick bridged through a
// level camera's cut, the ice pick as the key to aiming and melee, and the
// boost of a sharp running turn.
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/States/PlayerMovementState.h"
#include "Game/Player/States/PlayerWindAffectionState.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"

namespace
{

using State = PlayerStateMachine;

// Steps a whole player and checks the state it leaves behind. Much of that state is static in
// PlayerBaseState or kept in singletons and so outlives the player, which is why the destructor
// puts the combat music and camera flags back for the next test.
class PlayerMovementStateTest : public PlayerTest
{
protected:
    PlayerMovementStateTest()
    {
        // The table is written first and the machine told afterwards, so the states see the
        // changed value.
        player->parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, true);
        player->stateMachine->OnParametersChanged();
        // The inventory is a singleton: an ice pick left in it would break the test that expects
        // neither aiming nor melee without one.
        PlayerInventory::Instance().Reset();
    }
    ~PlayerMovementStateTest() override
    {
        PlayerInventory::Instance().Reset();
        PlayerBaseState::combatMusicPlaying = PlayerBaseState::specialMusicSet = false;
        PlayerBaseState::shouldLeaveCombatMusic = false;
        PlayerBaseState::shouldLeaveCombatMusicTimer = 0.0f;
        PlayerBaseState::combatCamAdded = false;
    }

    // Points into the fixture's player, so a test can set the state's timers and call its Init and
    // Update without going through the machine.
    PlayerMovementState& movement = *player->stateMachine->movementState;
    // The enemy manager is given this object's address, so it has to live as long as the test
    // does.
    SphereEnemy enemy;
};

// Calls the static regeneration directly with a chosen time step, so life and the time since the
// last damage are the inputs and no other state logic runs.
TEST_F(PlayerMovementStateTest, LifeRegeneratesOnlyBelowTheMinimumThreeSecondsAfterDamageAndOutOfCombat)
{
    player->currentMaximumLife = 1.0f;
    player->currentLife = 0.211f; // exactly "Minimum Life"
    player->timeSinceLastDamage = 10.0f;
    PlayerBaseState::DoHealthRegeneration(1.0f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.211f);

    player->currentLife = 0.1f;
    // The step of 1 s would carry the wait past 3 s, yet nothing is healed: the time before the
    // step decides.
    player->timeSinceLastDamage = 2.9f;
    PlayerBaseState::DoHealthRegeneration(1.0f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.1f) << "not yet 3 s";
    player->timeSinceLastDamage = 3.5f;
    PlayerBaseState::DoHealthRegeneration(1.0f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.11f) << "0.01 a second";

    // Life stays at 0.11 although 3.5 s had passed, and the timer goes back to 0, so the three
    // seconds have to run again once the enemy is gone.
    EnemyManager::Instance().activeEnemies = {&enemy};
    PlayerBaseState::DoHealthRegeneration(1.0f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.11f);
    EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.0f) << "an enemy restarts the wait";

    EnemyManager::Instance().activeEnemies.clear();
    // Ten seconds at 0.01 would give 0.305, so the result of 0.211 shows the cap at work within a
    // single large step.
    player->currentLife = 0.205f;
    player->timeSinceLastDamage = 5.0f;
    PlayerBaseState::DoHealthRegeneration(10.0f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.211f) << "never past the minimum";
}

// Three clearly different rates tell which one was used: over 0.02 s they turn the player 0.1,
// 0.14 or 0.8 of the way to a target of 1.
TEST_F(PlayerMovementStateTest, ThePlayerTurnsAtItsRateUnderAPlayerCameraAndAtTheFixedCameraRateUnderALevelCamera)
{
    player->parameters.SetValue(PlayerParameters::PARAM_ROTATION_SPEED, 5.0f);
    player->parameters.SetValue(PlayerParameters::PARAM_ROTATION_SPEED_RUN, 7.0f);
    // With the default of 80 the share would be 80 x 0.02 = 1.6, more than the whole way, and the
    // rate could no longer be read from the angle.
    player->parameters.SetValue(PlayerParameters::PARAM_ROTATION_SPEED_FIX_CAM, 40.0f);
    // No camera is a player camera: the level camera's rate, 40 x 0.02 of the way.
    player->ForceAngleY(0.0f);
    player->SetTargetAngleY(1.0f);
    player->Update(0.02f);
    EXPECT_NEAR(player->GetCurrentAngleY(), 0.8f, 1e-5f);
    EXPECT_NEAR(player->GetDirection().x, std::sin(0.8f), 1e-5f);

    // Under the default player camera the walking rate, 5 x 0.02 of the way.
    RegisterCamera(Player::CAMERA_DEFAULT);
    // Registering the camera is not enough: it has to be the active one before the walking rate
    // applies.
    player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 10);
    player->ForceAngleY(0.0f);
    player->SetTargetAngleY(1.0f);
    player->Update(0.02f);
    EXPECT_NEAR(player->GetCurrentAngleY(), 0.1f, 1e-5f);
    EXPECT_NEAR(player->GetDirection().z, std::cos(0.1f), 1e-5f);
    player->PopCamera(Player::CAMERA_DEFAULT, false, 0.0f);
}

// The default camera stays pushed at importance 10 beneath the combat camera, so there is
// something to return to when the enemy goes.
TEST_F(PlayerMovementStateTest, AnActiveEnemyPushesTheCombatCameraAtImportance50)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_COMBAT);
    player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 10);
    EnemyManager::Instance().activeEnemies = {&enemy};
    Step(0.1f);
    CameraManager& cameras = CameraManager::Instance();
    EXPECT_EQ(cameras.GetActiveCamera(true), CameraOf(Player::CAMERA_COMBAT));
    EXPECT_EQ(cameras.GetActiveCameraImportance(), 50);
    EXPECT_TRUE(PlayerBaseState::enemyActive);
    EnemyManager::Instance().activeEnemies.clear();
    // One short step without enemies is enough to give the view back, unlike the combat music,
    // which waits three seconds.
    Step(0.1f);
    EXPECT_EQ(cameras.GetActiveCamera(true), CameraOf(Player::CAMERA_DEFAULT));
}

// The flags are set by hand, so the wait starts with the first step and no fight is needed to
// start the music.
TEST_F(PlayerMovementStateTest, CombatMusicGoesOnlyAfterThreeSecondsWithoutEnemies)
{
    PlayerBaseState::combatMusicPlaying = true;
    PlayerBaseState::specialMusicSet = true;
    Step(0.5f, 5); // 2.5 s
    EXPECT_TRUE(PlayerBaseState::combatMusicPlaying);
    EnemyManager::Instance().activeEnemies = {&enemy};
    // An enemy after 2.5 s cancels the wait. The count then starts from nothing: 6 x 0.5 s reaches
    // exactly 3 s and still keeps the music, and the seventh step ends it at 3.5 s.
    Step(0.1f);
    EXPECT_FALSE(PlayerBaseState::shouldLeaveCombatMusic) << "an enemy within the wait keeps the music";
    EnemyManager::Instance().activeEnemies.clear();
    Step(0.5f, 6); // 3 s: the wait is not yet over
    EXPECT_TRUE(PlayerBaseState::combatMusicPlaying);
    Step(0.5f);
    EXPECT_FALSE(PlayerBaseState::combatMusicPlaying);
    EXPECT_FALSE(PlayerBaseState::specialMusicSet);
}

// Each case starts a real fight, leaves it in its own way and then steps past the three-second
// wait. If the player still believed combat music was playing, it would tell the music player to
// leave a setting that is no longer there.
TEST_F(PlayerMovementStateTest, CombatMusicStartedBeforeALevelExitOrALoadIsNotLeftAfterIt)
{
    // Left mid-fight: the level's exit resets the music player, a death's
    // load in the same level restarts the player and gives the music player
    // the save's state; either way it then plays the level's own music.
    const struct
    {
        const char* what;
        void (*leave)(Player&);
    } cases[] = {
        {"level exit", [](Player& left) { left.OnLevelExit(); }},
        {"load in the level", [](Player& left) { left.Reset(); }},
    };
    MusicPlayer& music = MusicPlayer::Instance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        music.Reset();
        EnemyManager::Instance().activeEnemies = {&enemy};
        Step(0.1f);
        // Without music from the fight the later checks would pass for nothing, so the case stops
        // here if it did not start.
        ASSERT_TRUE(PlayerBaseState::combatMusicPlaying);
        ASSERT_EQ(music.numSpecialSettingsSet, 1);
        EnemyManager::Instance().activeEnemies.clear();
        c.leave(*player);
        music.Reset();
        constexpr int LEVEL_MUSIC = 7;
        // An arbitrary id that stands for the level's own music; it has to survive the steps that
        // follow.
        music.currentMusicId = LEVEL_MUSIC;
        // 8 x 0.5 s is longer than the three-second wait, so a pending end of the combat music
        // would have come due by now.
        Step(0.5f, 8); // 4 s without an enemy
        EXPECT_FALSE(PlayerBaseState::combatMusicPlaying);
        EXPECT_FALSE(music.shouldLeaveSpecialSetting) << "no combat music to leave: the level's music stays";
        EXPECT_EQ(music.numSpecialSettingsSet, 0);
        EXPECT_EQ(music.currentMusicId, LEVEL_MUSIC);
        // A fight after it still brings its combat music in.
        EnemyManager::Instance().activeEnemies = {&enemy};
        Step(0.1f);
        EXPECT_TRUE(PlayerBaseState::combatMusicPlaying);
        EXPECT_EQ(music.numSpecialSettingsSet, 1);
        EnemyManager::Instance().activeEnemies.clear();
        // The second fight set these again; they are cleared so that the next case starts without
        // combat music.
        PlayerBaseState::combatMusicPlaying = PlayerBaseState::specialMusicSet = false;
    }
    music.Reset();
}

// The stick stays fully forward throughout, so when the run ends the player falls back to fast
// walking and does not stop. The button is down for a single step of 0.05 s.
TEST_F(PlayerMovementStateTest, ATapOnTheRunButtonRunsAtLeast03Seconds)
{
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 1.0f;
    mapper.values[PlayerBaseState::ACTION_RUN] = 1.0f;
    Step(0.05f);
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_RUN);
    mapper.values[PlayerBaseState::ACTION_RUN] = 0.0f;
    Step(0.05f, 4);
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_RUN) << "0.25 s after the tap";
    Step(0.05f, 3);
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_WALK_FAST) << "0.4 s after the tap";
}

TEST_F(PlayerMovementStateTest, AfterASwingWithoutAWallMeleeAndRunningWait)
{
    const struct
    {
        bool hitWall;
        float melee;
        float run;
    } cases[] = {{false, 0.6f, 0.3f}, {true, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // The second case expects 0, so the 0.3 s set by the first must not be carried over into
        // it.
        movement.canRunAgainTimer = 0.0f;
        PlayerBaseState::hitWall = c.hitWall;
        // Init is given the state that was left and no record, just as a switch from melee would,
        // but without running a swing.
        movement.Init({State::STATE_MELEE, nullptr});
        EXPECT_FLOAT_EQ(movement.canMeleeTimer, c.melee) << c.hitWall;
        EXPECT_FLOAT_EQ(movement.canRunAgainTimer, c.run) << c.hitWall;
        // Init uses the flag up, so a wall hit by one swing does not count for the next.
        EXPECT_FALSE(PlayerBaseState::hitWall);
    }
    // Coming from aiming has its own lock: sensing waits 0.3 s.
    movement.Init({State::STATE_AIMING, nullptr});
    EXPECT_FLOAT_EQ(movement.canSenseAgainTimer, 0.3f);
}

TEST_F(PlayerMovementStateTest, UnderALevelCameraAStickThroughTheCentreKeepsWalking)
{
    // No player camera is active: a level camera has the view.
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 1.0f;
    Step(0.02f);
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.0f;
    // A marker the walking code has to overwrite. Without it the fast walk of the step before
    // would still stand there and prove nothing.
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_OTHER;
    Step(0.02f, 3); // 0.06 s in the dead zone
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_WALK_FAST) << "still walking";
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_OTHER;
    // Five steps make 0.1 s in the centre; the marker now stays, so nothing walks any more.
    Step(0.02f, 2); // past 0.08 s
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_OTHER) << "stopped";
}

TEST_F(PlayerMovementStateTest, WithoutTheIcePickThereIsNoAimingOrMelee)
{
    for (int action : {int(PlayerBaseState::ACTION_SENSE), int(PlayerBaseState::ACTION_MELEE)})
    {
        // The whole map is replaced, so no other action is held along with the tested one.
        mapper.values = {{action, 1.0f}};
        Step(0.1f);
        EXPECT_EQ(player->stateMachine->nextState, State::STATE_MOVEMENT) << action;
    }
    PlayerInventory::Instance().SetItemCount(111070, 1, false); // the pick axe
    mapper.values = {{PlayerBaseState::ACTION_SENSE, 1.0f}};
    movement.canSenseAgainTimer = 0.0f;
    // The state is updated directly and not through the machine, so the request can be read from
    // nextState before a switch is made.
    movement.Update(0.1f);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_AIMING);
    // Replaces the request for aiming, so the melee check starts again from movement.
    player->stateMachine->SetState(State::STATE_MOVEMENT, nullptr);
    mapper.values = {{PlayerBaseState::ACTION_MELEE, 1.0f}};
    // Either timer could still hold the swing back, so both are cleared first.
    movement.canMeleeTimer = movement.canRunAgainTimer = 0.0f;
    movement.Update(0.1f);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MELEE);
}

TEST(PlayerMovementTurnBoost, FiveAtRestAbout13AtItsPeakOneWhenDone)
{
    EXPECT_NEAR(PlayerMovementState::TurnBoost(0.0f), 5.0f, 1e-5f);
    EXPECT_NEAR(PlayerMovementState::TurnBoost(0.46f), 13.1f, 0.05f);
    EXPECT_NEAR(PlayerMovementState::TurnBoost(1.0f), 1.0f, 1e-4f);
    // Samples the whole range in steps of 0.02 to show that 0.46 is the peak; the margin of 0.01
    // allows for the rounded peak position and the summed float steps.
    for (float v = 0.0f; v <= 1.0f; v += 0.02f)
        EXPECT_LE(PlayerMovementState::TurnBoost(v), PlayerMovementState::TurnBoost(0.46f) + 0.01f) << v;
}

class FloorFigure : public GrannyModel
{
};

// Deep snow is the ground under the player's feet, and only while he stands:
// both the walking and the wind states pick the snow clips from it.
class PlayerSnowTest : public PhysicsTest::WorldFixture
{
protected:
    // Builds a level square of 20 x 20 units one unit below the origin from two triangles that
    // share a diagonal, and gives it one ground value.
    void Floor(unsigned char ground)
    {
        ColbinMesh floor;
        floor.AddTriangle(floor.AddVertex(-10, -1, -10), floor.AddVertex(-10, -1, 10), floor.AddVertex(10, -1, 10));
        floor.AddTriangle(0, 2, floor.AddVertex(10, -1, -10));
        // The attributes are per vertex, so they are filled after the fourth vertex is added;
        // earlier the count would be too small.
        floor.attributes.assign(floor.VertexCount(), ground);
        floor.models.push_back({"Floor", 0, 1});
        AddMesh(floor);
    }
};

TEST_F(PlayerSnowTest, OnlyStandingInDeepSnowWalksAndRunsTheSnowClips)
{
    using Anim = PlayerAnimationController;
    struct Case
    {
        unsigned char ground;
        bool standing;
        bool snow;
    };
    // Ground 3 is the snow. 31 contains the bits of 3, so testing those bits instead of comparing
    // the value would wrongly pass it. The last case has snow below but a player who does not
    // stand.
    for (const Case& c : {Case{3, true, true}, Case{31, true, false}, Case{224, true, false}, Case{3, false, false}})
    {
        // A new world for each case, or the floors of earlier cases would lie under the player as
        // well. The player of the case before is already destroyed at this point.
        WorldFixture::TearDown();
        WorldFixture::SetUp();
        Floor(c.ground);
        Player player(new FloorFigure());
        player.parameters.InitCharacterController(*player.characterController, Vector3::ZERO);
        player.SetPosition(Vector3::ZERO);
        if (c.standing)
            player.SetToLevelStart();
        // Confirms the setup: SetToLevelStart puts the player on the floor, and without it he is
        // not on the ground.
        ASSERT_EQ(player.characterController->IsOnGround(), c.standing) << int(c.ground);
        const PlayerMovementState& walking = *player.stateMachine->movementState;
        const PlayerWindAffectionState& wind = *player.stateMachine->windAffectionState;
        EXPECT_EQ(walking.IsOnSnow(), c.snow) << int(c.ground);
        EXPECT_EQ(wind.IsOnSnow(), c.snow) << int(c.ground);
        // Comparing two truth values checks both directions: the snow clip is chosen on snow and
        // is not chosen elsewhere.
        EXPECT_EQ(walking.GetWalkAnimation(0.0f, false) == Anim::ANIM_WALK_SNOW, c.snow) << int(c.ground);
        EXPECT_EQ(walking.GetRunAnimation(0.0f, false) == Anim::ANIM_RUN_SNOW, c.snow) << int(c.ground);
        EXPECT_EQ(wind.GetWalkBackAnimation(0.0f, false) == Anim::ANIM_WALK_SNOW_BACK, c.snow) << int(c.ground);
    }
}

} // namespace
