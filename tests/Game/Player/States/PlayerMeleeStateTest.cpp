// The ice-pick combo: each strike's preparation, action and after-phase come
// from its own length; a press during the action queues the next strike, a
// fourth does nothing; each enemy hit stops the figure 0.2 s and lengthens
// the phase by as much, and is hit once a strike; a wall ahead makes the pick
// recoil, one far to the side does not; at rest the strike turns to the
// enemy most nearly ahead within reach.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Player/HitEffect.h"
#include "Game/Player/States/PlayerMeleeState.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <cmath>

namespace
{

using State = PlayerStateMachine;
using Melee = PlayerMeleeState;
constexpr float MELEE_DT = 1.0f / 64.0f;

class MeleeTest : public PlayerFigureTest
{
protected:
    MeleeTest()
    {
        player->ForcePosition(Vector3::ZERO);
        player->ForceAngleY(0.0f);
        PlayerBaseState::hitWall = false;
        PlayerBaseState::canMeleeAgainTimer = 0.0f;
    }
    ~MeleeTest() override { EnemyManager::Instance().activeEnemies.clear(); }

    void Start()
    {
        player->stateMachine->SetState(State::STATE_MELEE, nullptr);
        Frame(MELEE_DT);
        ASSERT_EQ(Current(), State::STATE_MELEE);
    }
    // Frames until the phase changes (at most 3 s); the phase's time as set.
    float NextPhase()
    {
        const Melee::SubState from = melee.subState;
        for (int i = 0; i < 192 && melee.subState == from && Current() == State::STATE_MELEE; ++i)
            Frame(MELEE_DT);
        return melee.timer;
    }
    void PressMelee()
    {
        mapper.values[PlayerBaseState::ACTION_MELEE] = 1.0f;
        Frame(MELEE_DT);
        mapper.values[PlayerBaseState::ACTION_MELEE] = 0.0f;
    }
    // An enemy with a sphere of 0.3 m.
    std::unique_ptr<SphereEnemy> MakeEnemy(const Vector3& at)
    {
        auto enemy = std::make_unique<SphereEnemy>();
        enemy->SetPosition(at);
        enemy->radius = 0.3f;
        EnemyManager::Instance().activeEnemies.push_back(enemy.get());
        return enemy;
    }
    // A wall across the ground-level line ahead of the player, 0.5 m away.
    void WallAhead()
    {
        TriangleAABBCollector& collector = player->icePick->triangleCollector;
        Vector3 a(-2.0f, -1.0f, 0.5f), b(2.0f, -1.0f, 0.5f), c(0.0f, 3.0f, 0.5f);
        collector.ProcessTriangle(&a, &b, &c);
    }

    Melee& melee = *player->stateMachine->meleeState;
};

TEST_F(MeleeTest, EachStrikeIsTimedFromItsOwnLengthAndAFourthPressDoesNothing)
{
    const struct
    {
        int strikes;
        float phases[3][2]; // preparation, action of each strike
        float after;        // of the last
    } rows[] = {
        {1, {{0.375f, 0.435f}}, 0.19f},
        {2, {{0.375f, 0.435f}, {0.15f, 0.84f}}, 0.01f},
        {3, {{0.375f, 0.435f}, {0.15f, 0.84f}, {0.18f, 1.008f}}, 0.112f},
    };
    for (const auto& row : rows)
    {
        Start();
        for (int strike = 0; strike < row.strikes; ++strike)
        {
            if (strike > 0)
            {
                ASSERT_EQ(melee.subState, Melee::SUBSTATE_INIT_ACTION);
                NextPhase();
            }
            ASSERT_EQ(melee.subState, Melee::SUBSTATE_PREACTION) << row.strikes;
            EXPECT_NEAR(melee.timer, row.phases[strike][0], 1e-5f) << row.strikes << " strike " << strike;
            EXPECT_NEAR(NextPhase(), row.phases[strike][1], 1e-5f) << row.strikes << " strike " << strike;
            ASSERT_EQ(melee.subState, Melee::SUBSTATE_ACTION);
            // Pressed during the action: the next strike is queued (never a fourth).
            if (strike + 1 < row.strikes || strike == 2)
                PressMelee();
            EXPECT_EQ(melee.shouldHitAgain, strike + 1 < row.strikes) << row.strikes << " strike " << strike;
            NextPhase();
        }
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_POSTACTION) << row.strikes;
        EXPECT_NEAR(melee.timer, row.after, 1e-5f) << row.strikes;
        EXPECT_EQ(melee.hitCounter, static_cast<unsigned>(row.strikes));
        NextPhase();
        Frame(MELEE_DT);
        EXPECT_EQ(Current(), State::STATE_MOVEMENT) << row.strikes;
        EXPECT_FLOAT_EQ(player->speedFactor, 1.0f);
    }
}

TEST_F(MeleeTest, EachEnemyHitStopsTheFigureAndLengthensThePhaseOncePerStrike)
{
    // Both on the line from the player toward the pick's tip, 1 m up.
    auto near = MakeEnemy(Vector3(0.0f, 1.0f, 0.6f));
    auto far = MakeEnemy(Vector3(0.0f, 1.0f, 1.2f));
    Start();
    NextPhase();
    ASSERT_EQ(melee.subState, Melee::SUBSTATE_ACTION);
    EXPECT_NEAR(melee.timer, 0.435f + 0.4f, 1e-5f) << "two hits in the first frame of the action";
    EXPECT_NEAR(melee.hitHoldTimer, 0.4f - MELEE_DT, 1e-5f);
    EXPECT_FLOAT_EQ(player->speedFactor, 0.0f);
    EXPECT_TRUE(melee.hitEnemy);
    EXPECT_FLOAT_EQ(near->currentLife, 0.7f);
    EXPECT_FLOAT_EQ(far->currentLife, 0.7f);

    PressMelee();
    EXPECT_FLOAT_EQ(near->currentLife, 0.7f) << "one strike hits an enemy once";
    Frame(MELEE_DT, 30);
    EXPECT_NE(player->speedFactor, 0.0f) << "the hit-stop is over";
    NextPhase(); // the second strike
    NextPhase();
    NextPhase();
    ASSERT_EQ(melee.subState, Melee::SUBSTATE_ACTION);
    EXPECT_FLOAT_EQ(near->currentLife, 0.4f) << "the follow-up strike hits again";
}

TEST_F(MeleeTest, EachStrikeDealsItsOwnDamageKnockbackAndFlashAndTheHitStopGivesItsSpeedBack)
{
    // Damages set apart, so that a strike dealing another's shows.
    player->parameters.SetValue(PlayerParameters::PARAM_MELEE_DAMAGE_FIRST, 0.1f);
    player->parameters.SetValue(PlayerParameters::PARAM_MELEE_DAMAGE_SECOND, 0.2f);
    player->parameters.SetValue(PlayerParameters::PARAM_MELEE_DAMAGE_THIRD, 0.3f);
    auto enemy = MakeEnemy(Vector3(0.0f, 1.0f, 0.6f));
    const struct
    {
        float life;      // after the strike
        float knockback; // of the strike's row
        float flash;     // the hit effect's size: weak, normal, strong
        float speed;     // the clip over the strike's length
    } strikes[] = {{0.9f, 1.5f, 0.75f, 0.5f / 1.5f}, {0.7f, 2.0f, 1.0f, 0.75f / 1.5f}, {0.4f, 2.5f, 1.25f, 0.9f / 1.8f}};
    Start();
    for (int strike = 0; strike < 3; ++strike)
    {
        SCOPED_TRACE(strike);
        if (strike > 0)
            NextPhase();
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_PREACTION);
        EXPECT_FLOAT_EQ(player->speedFactor, strikes[strike].speed);
        NextPhase();
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_ACTION);
        EXPECT_NEAR(enemy->currentLife, strikes[strike].life, 1e-5f);
        const auto* hit = dynamic_cast<const EnemyHitSwitchInfo*>(enemy->stateMachine->nextSwitchInfo);
        ASSERT_NE(hit, nullptr);
        EXPECT_FLOAT_EQ(hit->knockbackDistance, strikes[strike].knockback);
        EXPECT_FLOAT_EQ(player->hitEffect->currentSize, strikes[strike].flash);
        // The 0.2 s hit-stop: still after 12 frames of 1/64 s, the strike's speed back on the 13th.
        Frame(MELEE_DT, 11);
        EXPECT_FLOAT_EQ(player->speedFactor, 0.0f);
        Frame(MELEE_DT);
        EXPECT_FLOAT_EQ(player->speedFactor, strikes[strike].speed);
        if (strike < 2)
            PressMelee();
        NextPhase();
    }
}

TEST_F(MeleeTest, AfterTheActionAPressStrikesAtOnceAndTheStickOrSensingEndsTheState)
{
    const struct
    {
        int action;
        float value;
        bool leaves;  // for movement
        bool strikes; // the left slash at once
    } rows[] = {{PlayerBaseState::ACTION_MELEE, 1.0f, false, true},
                {PlayerBaseState::ACTION_STICK_X, 0.95f, true, false},
                {PlayerBaseState::ACTION_STICK_Y, -0.95f, true, false},
                {PlayerBaseState::ACTION_STICK_X, 0.85f, false, false},
                {PlayerBaseState::ACTION_SENSE, 1.0f, true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.action << " " << row.value);
        Start();
        NextPhase();
        NextPhase();
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_POSTACTION);
        mapper.values[row.action] = row.value;
        Frame(MELEE_DT);
        mapper.values[row.action] = 0.0f;
        EXPECT_EQ(melee.subState, row.strikes ? Melee::SUBSTATE_INIT_ACTION : Melee::SUBSTATE_POSTACTION);
        EXPECT_EQ(melee.leftSlash, row.strikes);
        Frame(MELEE_DT);
        EXPECT_EQ(Current(), row.leaves ? State::STATE_MOVEMENT : State::STATE_MELEE);
        if (row.strikes)
        {
            EXPECT_EQ(melee.hitCounter, 2u);
            EXPECT_NEAR(melee.timer, 0.15f, 1e-5f) << "the left slash's preparation";
        }
        for (int i = 0; i < 200 && Current() == State::STATE_MELEE; ++i)
            Frame(MELEE_DT);
    }
}

TEST_F(MeleeTest, DuringThePreparationSensingOrARunLeavesOnlyAfterATenthOfASecond)
{
    const struct
    {
        bool sense;
        bool press; // the run button pressed in the preparation's first frame
        bool hold;  // the run button held with the stick pushed, from that frame or the next
        bool leaves;
    } rows[] = {{true, false, false, true},
                {false, true, true, true},
                {false, false, true, false},
                {false, true, false, true},
                {false, false, false, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.sense << row.press << row.hold);
        player->icePick->SetVisible(false);
        Start();
        EXPECT_TRUE(player->icePick->IsVisible()) << "the pick is out on entry";
        mapper.values[PlayerBaseState::ACTION_SENSE] = row.sense ? 1.0f : 0.0f;
        mapper.values[Melee::ACTION_RUN_PRESSED] = row.press ? 1.0f : 0.0f;
        mapper.values[PlayerBaseState::ACTION_RUN] = row.hold ? 1.0f : 0.0f;
        mapper.values[PlayerBaseState::ACTION_STICK_Y] = row.hold ? 1.0f : 0.0f;
        Frame(MELEE_DT);
        mapper.values[Melee::ACTION_RUN_PRESSED] = 0.0f;
        if (row.press && !row.hold)
        {
            // Held and pushed only after the press: the press still counts.
            mapper.values[PlayerBaseState::ACTION_RUN] = 1.0f;
            mapper.values[PlayerBaseState::ACTION_STICK_Y] = 1.0f;
        }
        // The strike started in Start's frame: 0.1 s is 6.4 frames more.
        Frame(MELEE_DT, 5);
        EXPECT_EQ(Current(), State::STATE_MELEE);
        Frame(MELEE_DT, 2);
        EXPECT_EQ(Current(), row.leaves ? State::STATE_MOVEMENT : State::STATE_MELEE);
        mapper.values[PlayerBaseState::ACTION_SENSE] = 0.0f;
        mapper.values[PlayerBaseState::ACTION_RUN] = 0.0f;
        mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.0f;
        for (int i = 0; i < 200 && Current() == State::STATE_MELEE; ++i)
            Frame(MELEE_DT);
    }
}

TEST_F(MeleeTest, WithTheStickPushedThePreparationTurnsAtMostHalfATurnASecond)
{
    // The camera looks along +x and the stick points straight ahead: the heading sought is +x.
    Camera* camera = CameraOf(Player::CAMERA_DEFAULT);
    camera->position = Vector3(-5.0f, 1.0f, 0.0f);
    camera->direction = Vector3::X_AXIS;
    CameraManager::Instance().PushCameraAndSetActive(camera, false, 0.0f, 100, 360.0f);
    mapper.values[PlayerBaseState::ACTION_STICK_Y] = 0.5f;
    Start();
    EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, Math::PI / 64.0f, 1e-4f);
    Frame(MELEE_DT, 10);
    EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, 11.0f * Math::PI / 64.0f, 1e-4f);
}

TEST_F(MeleeTest, EachStrikeRecoilsWithItsOwnClip)
{
    // The recoil clips of the first strike, the left and the right slash last 0.4, 0.2 and 0.32 s:
    // over the 0.8 s recoil each gives its own speed.
    const struct
    {
        int strikesBefore;
        float speed;
    } rows[] = {{0, 0.5f}, {1, 0.25f}, {2, 0.4f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.strikesBefore);
        player->icePick->triangleCollector.ClearStoredTriangles(false);
        PlayerBaseState::hitWall = false;
        Start();
        for (int strike = 0; strike < row.strikesBefore; ++strike)
        {
            NextPhase();
            PressMelee();
            NextPhase();
            NextPhase();
        }
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_PREACTION);
        WallAhead();
        NextPhase();
        ASSERT_EQ(melee.subState, Melee::SUBSTATE_RECOILED);
        EXPECT_FLOAT_EQ(player->speedFactor, row.speed);
        EXPECT_FLOAT_EQ(melee.timer, 0.8f);
        NextPhase();
        Frame(MELEE_DT);
        ASSERT_EQ(Current(), State::STATE_MOVEMENT);
    }
}

TEST_F(MeleeTest, AWallAheadMakesThePickRecoilButNotAWallFarToTheSide)
{
    WallAhead();
    Start();
    NextPhase();
    EXPECT_EQ(melee.subState, Melee::SUBSTATE_RECOILED);
    EXPECT_FLOAT_EQ(melee.timer, 0.8f);
    EXPECT_TRUE(PlayerBaseState::hitWall);
    EXPECT_FLOAT_EQ(player->speedFactor, 0.5f) << "the 0.4 s recoil clip over 0.8 s";
    NextPhase();
    Frame(MELEE_DT);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);

    // Facing 30 degrees off the line to the tip: the wall is beside the pick.
    PlayerBaseState::hitWall = false;
    player->ForceAngleY(30.0f * Math::PI / 180.0f);
    Frame(MELEE_DT);
    Start();
    NextPhase();
    EXPECT_EQ(melee.subState, Melee::SUBSTATE_ACTION);
    NextPhase();
    EXPECT_EQ(melee.subState, Melee::SUBSTATE_POSTACTION);
    EXPECT_FALSE(PlayerBaseState::hitWall);
}

TEST_F(MeleeTest, AtRestTheStrikeTurnsToThePhysicalEnemyMostNearlyAheadWithinReach)
{
    auto aside = MakeEnemy(Vector3(std::sin(0.7f), 0.0f, std::cos(0.7f)) * 1.2f);
    auto ahead = MakeEnemy(Vector3(std::sin(0.2f), 0.0f, std::cos(0.2f)) * 1.4f);
    auto outOfReach = MakeEnemy(Vector3(0.0f, 0.0f, 2.0f));
    Start();
    EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, 0.2f, 1e-4f);

    // Only one beside the player (95 degrees off): no turn.
    EnemyManager::Instance().activeEnemies.clear();
    const float beside = 95.0f * Math::PI / 180.0f;
    auto right = MakeEnemy(Vector3(std::sin(beside), 0.0f, std::cos(beside)));
    player->ForceAngleY(0.0f);
    mapper.values[PlayerBaseState::ACTION_STICK_X] = 0.0f;
    for (int i = 0; i < 200 && Current() == State::STATE_MELEE; ++i)
        Frame(MELEE_DT);
    Start();
    EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, 0.0f, 1e-4f);

    // Ahead but not physical: no turn; physical for a moment longer: the turn.
    const struct
    {
        float physicalTime;
        float angle;
    } rows[] = {{0.0f, 0.0f}, {0.05f, 0.3f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.physicalTime);
        EnemyManager::Instance().activeEnemies.clear();
        auto faint = MakeEnemy(Vector3(std::sin(0.3f), 0.0f, std::cos(0.3f)));
        faint->physicalTime = row.physicalTime;
        player->ForceAngleY(0.0f);
        for (int i = 0; i < 200 && Current() == State::STATE_MELEE; ++i)
            Frame(MELEE_DT);
        Start();
        EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, row.angle, 1e-4f);
    }
}

TEST_F(MeleeTest, AStrikeOrRecoilWithoutLengthKeepsTheSpeedFactorAtOne)
{
    player->parameters.SetValue(PlayerParameters::PARAM_FIRST_MELEE_TIME, 0.0f);
    player->parameters.SetValue(PlayerParameters::PARAM_RECOIL_TIME, -1.0f);
    WallAhead();
    Start();
    EXPECT_FLOAT_EQ(player->speedFactor, 1.0f);
    Frame(MELEE_DT);
    EXPECT_EQ(melee.subState, Melee::SUBSTATE_RECOILED);
    EXPECT_FLOAT_EQ(player->speedFactor, 1.0f);
    EXPECT_TRUE(std::isfinite(melee.timer));
}

} // namespace
