// Walking against the wind: the lean and drag by the wind vector's length,
// leaving for shelter, fights and a calm, the screen shake by strength, cold
// damage spread over time, the run button's reduced meaning and the idle on
// release.
#include "Game/Enemy/EnemySettings.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerWindAffectionState.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <cmath>

namespace
{

// Puts the player into the wind state before each test by writing the wind system's fields
// directly. A test then changes the wind, the stick or the enemies, steps the player and reads the
// outcome from the player, the state or the shake fader in the image space. The wind system, the
// image space and PlayerBaseState outlive a test, so the destructor has to undo what was written
// there.
class PlayerWindAffectionTest : public PlayerTest
{
protected:
    PlayerWindAffectionTest()
    {
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        // GetParameters is null until the image space is initialised. The flag remembers whether
        // this fixture did that, so that the destructor shuts down its own image space and leaves
        // one that was already there.
        createdImageSpace = imageSpace.GetParameters() == nullptr;
        if (createdImageSpace)
            imageSpace.Init();
        ImageSpaceParameters& p = *imageSpace.GetParameters();
        savedMaxShake = p.global->maxShakeStrength;
        // With a maximum of 1 the shake equals the wind strength, which lets a test compare it
        // with 0.85 directly.
        p.global->maxShakeStrength = 1.0f;
        p.local->shakeStrength.SetFade(0.0f);
        // A fight an earlier test left behind would end the state at once.
        PlayerBaseState::enemyActiveNoWindblow = false;
        // The wind has to push before the state is entered, because the state ends by itself in a
        // calm. Strength 0.9 lies above the influence strength of 0.8 that the destructor puts
        // back.
        Blow(1.0f, 0.9f);
        player->currentLife = 1.0f;
        player->EnterWindAffectionState();
        // A step of no length carries out the requested state change without any time passing, so
        // tests start with fresh timers.
        Step(0.0f);
    }
    ~PlayerWindAffectionTest() override
    {
        WindSystem& wind = WindSystem::Instance();
        wind.OnLevelExit();
        // The shake test lowers this value to 0.5. Left that way, weaker winds would push the
        // player in later tests.
        wind.windInfluenceStrength = 0.8f;
        ImageSpaceParameters& p = *VisualFxImageSpace::Instance().GetParameters();
        // Written back before the Exit below, while the parameters still exist.
        p.global->maxShakeStrength = savedMaxShake;
        p.local->shakeStrength.SetFade(0.0f);
        if (createdImageSpace)
            VisualFxImageSpace::Instance().Exit();
        PlayerBaseState::enemyActiveNoWindblow = false;
    }

    // A wind along +x of that vector length and strength that pushes the player.
    static void Blow(float length, float strength, bool damages = false)
    {
        WindSystem& wind = WindSystem::Instance();
        wind.currentProfile.influencePlayer = true;
        // Off unless asked for, so that the player's life stays put in tests about something else.
        wind.currentProfile.damagePlayer = damages;
        wind.currentWindStrength = strength;
        // Length and strength are set independently: the length decides lean and drag, the
        // strength decides pushing and shaking. The direction below stays a unit vector whatever
        // the length.
        wind.windVector = Vector2(length, 0.0f);
        wind.windDirectionAsVector3 = Vector3::X_AXIS;
    }
    PlayerStateMachine::State Current() const { return player->stateMachine->currentState; }
    const Fader& Shake() const { return VisualFxImageSpace::Instance().GetParameters()->local->shakeStrength; }

    PlayerWindAffectionState& state = *player->stateMachine->windAffectionState;
    bool createdImageSpace = false;
    float savedMaxShake = 0.0f;
};

TEST_F(PlayerWindAffectionTest, TheWindLeansFrom055AtHalfLengthAndDragsFullyFrom095)
{
    ASSERT_EQ(Current(), PlayerStateMachine::STATE_WIND_AFFECTION);
    const struct
    {
        float length, drag;
        // The drag grows evenly from 0 at length 0.55 to 1 at 0.95 and is capped there: 0.75 gives
        // (0.75 - 0.55) / 0.4 = 0.5, and 3.0 still gives 1. The row at exactly 0.55 shows that the
        // lean needs a length beyond the limit.
        bool leans;
    } cases[] = {{0.5f, 0.0f, false}, {0.55f, 0.0f, false}, {0.75f, 0.5f, true}, {0.95f, 1.0f, true}, {3.0f, 1.0f, true}};
    for (const auto& c : cases)
    {
        Blow(c.length, 0.9f);
        Step(0.1f);
        ASSERT_EQ(Current(), PlayerStateMachine::STATE_WIND_AFFECTION) << "a pushing wind keeps the state";
        const Vector2 lean = player->animationController->targetWindLean;
        // The lean is all or nothing: half a unit long as soon as the limit is passed, at 0.75
        // just as at 3.0.
        EXPECT_NEAR(lean.GetLength(), c.leans ? 0.5f : 0.0f, 1e-5f) << c.length;
        if (c.leans)
        {
            // The wind blows toward +x, so a negative x points against it.
            EXPECT_LT(lean.x, 0.0f) << "into the wind";
        }
        // The drag is the share times the step, for example 0.5 * 0.1 = 0.05. It holds one frame's
        // worth and doesn't add up: after the 0.75 row the 0.95 row expects 0.1, not 0.15.
        EXPECT_NEAR(state.drag.x, c.drag * 0.1f, 1e-5f) << "along the wind, " << c.length;
        EXPECT_FLOAT_EQ(player->speedFactor, 0.7f);
    }

    // Behind a wind barrier the drag goes along the barrier's direction instead.
    WindSystem& wind = WindSystem::Instance();
    wind.windBarrierActive = true;
    wind.windBarrierDirectionAsVector3 = Vector3::Z_AXIS;
    // Blow still sets the wind along +x, so a drag of 0 in x and 0.05 in z can only come from the
    // barrier's direction.
    Blow(0.75f, 0.9f);
    Step(0.1f);
    // Cleared before the checks, so that the lean test further down runs in open wind again.
    wind.windBarrierActive = false;
    wind.windBarrierDirectionAsVector3 = Vector3::ZERO;
    EXPECT_NEAR(state.drag.x, 0.0f, 1e-6f);
    EXPECT_NEAR(state.drag.z, 0.5f * 0.1f, 1e-5f);

    // Facing along the wind the lean points backwards, still half long.
    PlayerBaseState::ForceAngleY(Math::PI / 2.0f);
    // 0.6 is just past the limit and still gives the full half length. The lean is measured
    // relative to the player's facing: the same wind showed up in x before the quarter turn and
    // shows up in y after it.
    Blow(0.6f, 0.9f);
    Step(0.1f);
    const Vector2 lean = player->animationController->targetWindLean;
    EXPECT_NEAR(lean.GetLength(), 0.5f, 1e-5f);
    EXPECT_NEAR(lean.y, -0.5f, 1e-4f);
}

TEST_F(PlayerWindAffectionTest, AShelterEndsTheStateInTheSameFrameAtFullSpeedWithoutShake)
{
    Blow(1.0f, 0.9f);
    Step(0.1f);
    // Makes sure that there is a shake to cut off, otherwise the zero below would prove nothing.
    EXPECT_GT(Shake().GetValue(), 0.0f);
    player->EnterWindProtection();
    Step(0.1f);
    EXPECT_EQ(Current(), PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_FLOAT_EQ(player->speedFactor, 1.0f);
    EXPECT_FLOAT_EQ(Shake().GetValue(), 0.0f);
    // The shelter cuts the shake instead of fading it out, unlike a gust that merely weakens.
    EXPECT_FALSE(Shake().IsFading());
    EXPECT_FLOAT_EQ(player->animationController->targetWindLean.GetLength(), 0.0f);
    player->LeaveWindProtection();
}

TEST_F(PlayerWindAffectionTest, AnOrdinaryEnemyEndsTheStateButTheSummitBossAndTheFirstFarmerDoNot)
{
    // The enemy that ends the state has to come last, since nothing in the loop enters the state
    // again.
    const struct
    {
        EnemySettings::EnemyType type;
        bool ends;
    } cases[] = {{EnemySettings::ENEMY_SUMMITBOSS, false}, {EnemySettings::ENEMY_FARMER1, false},
                 {EnemySettings::ENEMY_UNKNOWN, true}};
    SphereEnemy enemy;
    // Fifty units away, yet the ordinary enemy still ends the state: being active is enough at
    // this distance.
    enemy.SetPosition(Vector3(50.0f, 0.0f, 0.0f));
    for (const auto& c : cases)
    {
        enemy.type = c.type;
        EnemyManager::Instance().activeEnemies = {&enemy};
        // Three updates give the state several chances to end, so the two exempt enemies are shown
        // to be tolerated for longer than a single frame.
        Step(0.1f, 3);
        EXPECT_EQ(Current() == PlayerStateMachine::STATE_MOVEMENT, c.ends) << c.type;
    }
}

TEST_F(PlayerWindAffectionTest, TheShakeFollowsStrongGustsAtOnceAndFadesOutBelow08)
{
    Blow(1.0f, 0.85f);
    Step(0.1f);
    // Strength 0.85 times the maximum of 1, reached within one step and without a fade.
    EXPECT_FLOAT_EQ(Shake().GetValue(), 0.85f) << "at once, times the maximum";
    // With the usual 0.8 a strength of 0.6 wouldn't push, and the state would end before the fade
    // could be seen. Lowering the limit separates the weak shake from the end of the state.
    WindSystem::Instance().windInfluenceStrength = 0.5f; // a weaker wind that still pushes
    Blow(1.0f, 0.6f);
    Step(0.1f);
    EXPECT_EQ(Current(), PlayerStateMachine::STATE_WIND_AFFECTION);
    EXPECT_FLOAT_EQ(Shake().GetRequestedValue(), 0.0f);
    // The fade is checked by its rate: from 0.85 to 0 in 0.5 s makes -1.7 per second.
    EXPECT_NEAR(Shake().GetDeltaFade(), -0.85f / 0.5f, 1e-4f) << "over half a second";
}

TEST_F(PlayerWindAffectionTest, ColdWindCostsOneLifeIn30SecondsAtAnyFrameRate)
{
    for (float dt : {1.0f / 60.0f, 1.0f / 25.0f, 0.125f})
    {
        // The fixture starts with one life, which this wind would use up entirely. Two lives,
        // refilled in each round, leave one at the end.
        player->currentMaximumLife = 2.0f;
        player->currentLife = 2.0f;
        Blow(1.0f, 0.97f, true);
        // 30 s are 1800 frames at 1/60, 750 at 1/25 and 240 at 0.125. Rounding to the nearest
        // keeps a quotient slightly below a whole number from losing a frame.
        const int frames = static_cast<int>(std::lround(30.0f / dt));
        Step(dt, frames);
        // The tolerance takes up the rounding error of adding small losses over as many as 1800
        // frames.
        EXPECT_NEAR(player->currentLife, 1.0f, 1e-3f) << dt;
    }
    const float frequency = WindProfile::damageFrequency;
    // The period is static and shared by all wind profiles, so it is saved above and put back at
    // the end. At zero the state must skip the damage altogether, although the wind still blows
    // with damage switched on.
    WindProfile::damageFrequency = 0.0f;
    const float life = player->currentLife;
    Step(0.1f, 5);
    EXPECT_FLOAT_EQ(player->currentLife, life) << "no period, no cold damage";
    WindProfile::damageFrequency = frequency;
}

TEST_F(PlayerWindAffectionTest, TheRunButtonPicksTheRunAnimationButTheModeStaysWalking)
{
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 1.0f;
    mapper.values[PlayerBaseState::ACTION_RUN] = 1.0f;
    Step(0.1f);
    // Full stick and run button together would be the strongest request there is, and the mode
    // still stops at fast walking.
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_WALK_FAST);
    // The limit itself counts as fast. The 0.5 further down falls below it and gives slow walking,
    // even with the run button held.
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.7f; // "Walk fast min movement" itself
    Step(0.1f);
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_WALK_FAST);
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.5f;
    Step(0.1f);
    EXPECT_EQ(PlayerBaseState::movementMode, PlayerBaseState::MOVEMENT_WALK_SLOW);
    EXPECT_EQ(state.GetRunAnimation(0.0f, false), PlayerAnimationController::ANIM_RUN);
    EXPECT_EQ(state.GetRunAnimation(25.0f, false), PlayerAnimationController::ANIM_RUN_20_30_UP);
    EXPECT_EQ(state.GetRunAnimation(25.0f, true), PlayerAnimationController::ANIM_RUN_HURT);
    // Walking backwards has no clips for slopes, so -25 degrees gives the same clip as level
    // ground.
    EXPECT_EQ(state.GetWalkBackAnimation(-25.0f, false), PlayerAnimationController::ANIM_WALK_BACK);

    // Every choice by slope (strictly beyond 20 degrees) and health, hurt first.
    using A = PlayerAnimationController;
    // Exactly 20 degrees up or down still counts as level, 21 doesn't. The two hurt rows use steep
    // slopes to show that health is looked at before the slope.
    const struct
    {
        float slope;
        bool hurt;
        A::AnimationId run, walk, back, idle;
    } choices[] = {
        {0.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {20.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {-20.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {21.0f, false, A::ANIM_RUN_20_30_UP, A::ANIM_WALK_20_30_UP, A::ANIM_WALK_BACK, A::ANIM_IDLE_20_30_UP},
        {-21.0f, false, A::ANIM_RUN_20_30_DOWN, A::ANIM_WALK_20_30_DOWN, A::ANIM_WALK_BACK, A::ANIM_IDLE_20_30_DOWN},
        {25.0f, true, A::ANIM_RUN_HURT, A::ANIM_WALK_HURT, A::ANIM_WALK_HURT_BACK, A::ANIM_IDLE_HURT},
        {-25.0f, true, A::ANIM_RUN_HURT, A::ANIM_WALK_HURT, A::ANIM_WALK_HURT_BACK, A::ANIM_IDLE_HURT},
    };
    for (const auto& c : choices)
    {
        SCOPED_TRACE(testing::Message() << c.slope << (c.hurt ? " hurt" : ""));
        EXPECT_EQ(state.GetRunAnimation(c.slope, c.hurt), c.run);
        EXPECT_EQ(state.GetWalkAnimation(c.slope, c.hurt), c.walk);
        EXPECT_EQ(state.GetWalkBackAnimation(c.slope, c.hurt), c.back);
        EXPECT_EQ(state.GetIdleAnimation(c.slope, c.hurt), c.idle);
    }

    // Releasing the stick: the idle for slope and health, no lean.
    player->animationController->SetLeaning(0.8f);
    // Releases the run button along with the stick.
    mapper.values.clear();
    Step(0.1f, 2);
    EXPECT_FLOAT_EQ(player->animationController->leanTarget, 0.0f);
    EXPECT_EQ(state.GetIdleAnimation(-25.0f, false), PlayerAnimationController::ANIM_IDLE_20_30_DOWN);
    EXPECT_EQ(state.GetIdleAnimation(-25.0f, true), PlayerAnimationController::ANIM_IDLE_HURT);
}

TEST_F(PlayerWindAffectionTest, TheWindHalvesTheWalkingTurnRateAndAStepTurnsTwice)
{
    const struct
    {
        bool run;
        // The wind halves the walking rate only: 6.5 becomes 3.25, while the running rate stays at
        // 7.5.
        float rate; // "Rotation Speed" halved, or "Rotation Speed run"
    } rows[] = {{false, 6.5f * 0.5f}, {true, 7.5f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.run);
        // Each row starts from angle 0, so the target angle read below is the turn of this row
        // alone.
        PlayerBaseState::ForceAngleY(0.0f);
        // About 63 degrees off the facing: a step, not a turn on the spot.
        mapper.values[PlayerBaseState::ACTION_STICK_X] = 0.6f;
        mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.3f;
        mapper.values[PlayerBaseState::ACTION_RUN] = row.run ? 1.0f : 0.0f;
        Step(0.1f);
        ASSERT_EQ(Current(), PlayerStateMachine::STATE_WIND_AFFECTION);
        // The largest turn of an update to the right, scaled by the stick's length.
        const float turn = PlayerBaseState::playerControls.movementData.deltaAngle;
        // The stick's length is sqrt(0.6² + 0.3²) = sqrt(0.45), about 0.671, which makes the turn
        // about 0.537.
        EXPECT_NEAR(turn, 0.8f * std::sqrt(0.45f), 1e-4f);
        // The factor of 2 stands for the turn being applied twice in one update. Walking gives 2 *
        // 0.537 * 0.1 * 3.25, about 0.349, and running gives about 0.805.
        EXPECT_NEAR(player->GetTargetAngleY(), 2.0f * turn * 0.1f * row.rate, 1e-5f);
    }
}

TEST_F(PlayerWindAffectionTest, TheClipsFollowTheSlopeBeyondTwentyDegreesAndAHurtPlayerComesFirst)
{
    using A = PlayerAnimationController;
    const PlayerWindAffectionState& wind = *player->stateMachine->windAffectionState;
    // The table below describes the clips off snow, so the test stops here if the state believes
    // that it is on snow.
    ASSERT_FALSE(wind.IsOnSnow());
    // Checks the limit from closer by than the run button's test does: 20 is level and 20.5 is a
    // slope, in both directions. It also covers a hurt player on level ground.
    const struct
    {
        float slope;
        bool hurt;
        A::AnimationId run, walk, back, idle;
    } rows[] = {
        {0.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {20.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {20.5f, false, A::ANIM_RUN_20_30_UP, A::ANIM_WALK_20_30_UP, A::ANIM_WALK_BACK, A::ANIM_IDLE_20_30_UP},
        {-20.0f, false, A::ANIM_RUN, A::ANIM_WALK, A::ANIM_WALK_BACK, A::ANIM_IDLE},
        {-20.5f, false, A::ANIM_RUN_20_30_DOWN, A::ANIM_WALK_20_30_DOWN, A::ANIM_WALK_BACK, A::ANIM_IDLE_20_30_DOWN},
        {0.0f, true, A::ANIM_RUN_HURT, A::ANIM_WALK_HURT, A::ANIM_WALK_HURT_BACK, A::ANIM_IDLE_HURT},
        {25.0f, true, A::ANIM_RUN_HURT, A::ANIM_WALK_HURT, A::ANIM_WALK_HURT_BACK, A::ANIM_IDLE_HURT},
        {-25.0f, true, A::ANIM_RUN_HURT, A::ANIM_WALK_HURT, A::ANIM_WALK_HURT_BACK, A::ANIM_IDLE_HURT},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(wind.GetRunAnimation(row.slope, row.hurt), row.run) << row.slope << " " << row.hurt;
        EXPECT_EQ(wind.GetWalkAnimation(row.slope, row.hurt), row.walk) << row.slope << " " << row.hurt;
        EXPECT_EQ(wind.GetWalkBackAnimation(row.slope, row.hurt), row.back) << row.slope << " " << row.hurt;
        EXPECT_EQ(wind.GetIdleAnimation(row.slope, row.hurt), row.idle) << row.slope << " " << row.hurt;
    }
}

} // namespace
