/*
 * Runs the enemy's movement states against a test enemy that records what it is asked for: path
 * walking, the direct approach, circling while another enemy attacks, keeping a distance and
 * retreating to a portal. A test places player and enemy, enters a state with a first time step,
 * then overwrites timers or positions, runs frames and checks the state's fields and the enemy's
 * counters. The derived fixtures add what their state reads, such as a path, an attacker or walk
 * areas. Enemies they hand to the shared EnemyManager are bare pointers, so TearDown clears those
 * before destroying the enemies.
 */
#include "Game/Enemy/EnemyStates/EnemyMoveBaseState.h"

#include "Game/Enemy/EnemyStates/EnemyFadeState.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Anim = EnemyAnimationController;

float Degrees(float radians)
{
    return radians * 180.0f / Math::PI;
}

class EnemyWanderaroundStateTest : public EnemyStateFixture
{
protected:
    void Attach(std::initializer_list<Vector3> positions)
    {
        path.points.clear();
        for (const Vector3& at : positions)
            path.points.push_back(EnemyPath::EnemyPathPoint{at});
        // Both steps are needed: a path without the attachment parameter is not followed, and the
        // parameter without a path is cleared. The active waypoint is not reset here, so a test
        // that swaps paths does it itself.
        enemy->enemyPath = &path;
        enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, true);
    }
    // Puts the enemy on the point it walks to, as its walk would.
    void Arrive()
    {
        // A goal must exist by now: the index is cast to unsigned, so -1, which stands for no
        // goal, would become a huge one.
        enemy->SetPosition(path.GetSubPosition(static_cast<unsigned>(enemy->activeWayPoint)));
        Frame(0.1f);
    }
    EnemyPath path;
};

TEST_F(EnemyWanderaroundStateTest, APingPongPathSendsEachReachedIndexAndASinglePointNone)
{
    Place(Vector3(50, 0, 0), Vector3(0.2f, 0, 0));
    Attach({Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(10, 0, 0)});
    auto& wander = Enter<EnemyWanderaroundState>(M::STATE_WANDERAROUND);
    EXPECT_STREQ(wander.GetStateName(), "EnemyWanderAroundState");
    // The enemy stands 0.2 from point 0, near enough to have reached it on entry, so index 0 is
    // sent at once and point 1 becomes the goal.
    EXPECT_EQ(enemy->pathNodes, std::vector<int>{0}) << "standing on the nearest point";
    EXPECT_EQ(enemy->activeWayPoint, 1);
    // The four arrivals are at 1, 2, 1 and 0: the walk turns at the last point and comes back
    // without sending it twice.
    for (int leg = 0; leg < 4; ++leg)
        Arrive();
    EXPECT_EQ(enemy->pathNodes, (std::vector<int>{0, 1, 2, 1, 0}));
    EXPECT_EQ(enemy->startMoves, 0);

    enemy->pathNodes.clear();
    Attach({Vector3(3, 0, 3)});
    // The index left from the old path could lie past the single new point; -1 makes the next
    // frame pick the nearest, which is 0.
    enemy->activeWayPoint = -1;
    Frame(0.1f);
    for (int frame = 0; frame < 4; ++frame)
        Arrive();
    EXPECT_TRUE(enemy->pathNodes.empty());
    EXPECT_EQ(enemy->activeWayPoint, 0);
}

TEST_F(EnemyWanderaroundStateTest, WithoutAPathOrAttachmentTheEnemyIsAskedForItsNextMove)
{
    Place(Vector3(50, 0, 0), Vector3::ZERO);
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_WANDERAROUND)) << "no path";
    enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, true);
    Enter<EnemyWanderaroundState>(M::STATE_WANDERAROUND);
    EXPECT_FALSE(enemy->parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH)) << "cleared without a path";
    EXPECT_GE(enemy->startMoves, 1);

    Attach({Vector3(0, 0, 0), Vector3(5, 0, 0)});
    EXPECT_TRUE(Machine().CheckCanStart(M::STATE_WANDERAROUND));
    Enter<EnemyWanderaroundState>(M::STATE_WANDERAROUND);
    enemy->startMoves = 0;
    Frames(0.1f, 2);
    EXPECT_EQ(enemy->startMoves, 0);
    enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, false);
    Frames(0.1f, 2);
    EXPECT_EQ(enemy->startMoves, 2) << "every frame once detached";
}

// Walking back to the first point from nearer the second, the first stays
// its goal: only a missing goal is replaced by the nearest point.
TEST_F(EnemyWanderaroundStateTest, OnItsWayBackToTheFirstPointThatPointStaysItsGoal)
{
    // At x = 4 the enemy is 1 from point 1 and 4 from point 0, so picking the nearest point again
    // would change the goal to 1.
    Place(Vector3(50, 0, 0), Vector3(4, 0, 0));
    Attach({Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(10, 0, 0)});
    Enter<EnemyWanderaroundState>(M::STATE_WANDERAROUND);
    enemy->pathNodes.clear();
    enemy->activeWayPoint = 0;
    enemy->enemyPathWalkForward = false;
    Frames(0.1f, 3);
    EXPECT_EQ(enemy->activeWayPoint, 0);
    EXPECT_TRUE(enemy->pathNodes.empty());
}

class EnemyMoveDirectStateTest : public EnemyStateFixture
{
};

TEST_F(EnemyMoveDirectStateTest, TheApproachWeavesBy20DegreesExceptCloseToThePlayer)
{
    struct Case
    {
        float seconds;
        float playerDistance;
        float degrees;
    };
    // The angle is 20 * sin(t * pi / 2) degrees, a swing of 4 s: 0.5 s gives 20 * sin(45 degrees),
    // about 14.1, and 3 s gives -20. By its time the last case would have the full 20, but at 1.4
    // from the player the angle is held at 0.
    const Case cases[] = {
        {0.0f, 6.0f, 0.0f},   {1.0f, 6.0f, 20.0f}, {0.5f, 6.0f, 20.0f * std::sin(0.25f * Math::PI)},
        {2.0f, 6.0f, 0.0f},   {3.0f, 6.0f, -20.0f}, {1.0f, 1.4f, 0.0f},
    };
    Place(Vector3(6, 0, 0), Vector3::ZERO);
    auto& direct = Enter<EnemyMoveDirectState>(M::STATE_MOVE_DIRECT);
    EXPECT_FLOAT_EQ(direct.offsetAngleTimer, 0.0f);
    for (const Case& c : cases)
    {
        Place(Vector3(c.playerDistance, 0, 0), Vector3::ZERO);
        direct.offsetAngleTimer = c.seconds;
        EXPECT_NEAR(Degrees(direct.OffsetAngle()), c.degrees, 1e-3f) << c.seconds << " s at " << c.playerDistance;
    }
}

TEST_F(EnemyMoveDirectStateTest, AMoverChecksForAnAttackEveryFrameEvenWhenItCannotWalk)
{
    for (const bool canWalk : {true, false})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, canWalk);
        Place(Vector3(6, 0, 0), Vector3::ZERO);
        Enter<EnemyMoveDirectState>(M::STATE_MOVE_DIRECT, nullptr, 0.1f);
        Frames(0.1f, 2);
        // The entry with 0.1 s counts as a frame, so with the two that follow there are three
        // checks, and the timer reaches 0.3 s.
        EXPECT_EQ(enemy->startAttacks, 3) << canWalk;
        EXPECT_NEAR(StateOf<EnemyMoveDirectState>(M::STATE_MOVE_DIRECT).offsetAngleTimer, 0.3f, 1e-5f);
        EXPECT_EQ(enemy->Requested(Anim::ANIM_IDLE), !canWalk) << "a mover that cannot walk stands";
    }
}

TEST_F(EnemyMoveDirectStateTest, AMoverWithoutAWalkSlidesTowardThePlayerOneWhoseWalkingIsOffStands)
{
    for (const bool walkingEnabled : {true, false})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN); // no animations: nothing to walk with
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, walkingEnabled);
        Place(Vector3(6, 0, 0), Vector3::ZERO);
        enemy->direction = Vector3::X_AXIS;
        // Entered with no time, so the 0.5 s frame below accounts for the whole slide.
        Enter<EnemyMoveDirectState>(M::STATE_MOVE_DIRECT, nullptr, 0.0f);
        const float speed = EnemySettings::Instance().GetClassParameters(enemy.get())->GetFloat(PARAM_ANIMATION_SPEED);
        // At speed 0 the slide would have no length and the two cases could not be told apart.
        ASSERT_GT(speed, 0.0f);
        Frame(0.5f);
        const Vector3 at = enemy->GetPosition();
        if (walkingEnabled)
        {
            EXPECT_NEAR(at.x, speed * 0.5f, 1e-4f) << "slid along its facing toward the player";
            EXPECT_NEAR(at.z, 0.0f, 1e-4f);
        }
        else
            EXPECT_EQ(at, Vector3::ZERO) << "walking switched off: it stands";
    }
}

// Gives the manager another enemy as the active one, so that the enemy under test has a reason to
// stay passive. The enemy under test must not be forced active, or it would take the attack over
// as soon as it runs the state.
class EnemyMovePassiveStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        attacker = std::make_unique<DecidingEnemy>();
        attacker->SetRadii(100.0f, 100.0f);
        // The attacker counts as aware while the player is near enough for its radii: a squared
        // distance of 1 is well inside 100.
        attacker->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, 1.0f);
        enemy->forcedActiveEnemy = false;
        EnemyManager::Instance().activeEnemy = attacker.get();
    }
    void TearDown() override
    {
        // The manager holds a bare pointer, so it is cleared before the attacker is destroyed.
        EnemyManager::Instance().activeEnemy = nullptr;
        attacker.reset();
        EnemyStateFixture::TearDown();
    }
    std::unique_ptr<DecidingEnemy> attacker;
};

TEST_F(EnemyMovePassiveStateTest, WalksLastAtMostFiveSecondsAndStandsThree)
{
    Place(Vector3(6, 0, 0), Vector3::ZERO);
    auto& passive = Enter<EnemyMovePassiveState>(M::STATE_MOVE_PASSIVE, nullptr, 0.1f);
    int walks = 0;
    int stands = 0;
    EnemyMovePassiveState::PassiveState behaviour = passive.passiveState;
    float lastTimer = passive.passiveTimer;
    // The 400 frames make 40 s. With no behaviour longer than about 5.1 s, that is room for at
    // least seven of them, so that both kinds can turn up.
    for (int frame = 0; frame < 400; ++frame)
    {
        Frame(0.1f);
        // The timer counts up and is set back when a behaviour ends, so a fall marks the change.
        // lastTimer then still holds how long the old one ran.
        if (passive.passiveTimer < lastTimer)
        {
            // A new behaviour was drawn: the last one ran just past its limit.
            const bool stood = behaviour == EnemyMovePassiveState::PASSIVE_STATE_STAND;
            const float limit = stood ? 3.0f : 5.0f;
            EXPECT_GT(lastTimer, limit) << behaviour;
            // The limit is checked once a frame, so a walk may run one frame of 0.1 s over its 5
            // s; the extra 0.001 allows for rounding.
            EXPECT_LE(lastTimer, limit + 0.101f) << behaviour;
            ++(stood ? stands : walks);
        }
        // NONE is passed over so that behaviour keeps the last real one, whose limit applies when
        // the timer falls.
        if (passive.passiveState != EnemyMovePassiveState::PASSIVE_STATE_NONE)
            behaviour = passive.passiveState;
        lastTimer = passive.passiveTimer;
    }
    EXPECT_GT(walks, 0);
    EXPECT_GT(stands, 0);
    EXPECT_EQ(enemy->startMoves, 0);
    EXPECT_EQ(EnemyManager::Instance().activeEnemy, attacker.get());
}

TEST_F(EnemyMovePassiveStateTest, TakesTheAttackOverWhenThereIsNoAwareAttacker)
{
    struct Case
    {
        const char* name;
        bool attackerPresent;
        bool attackerAware;
        bool forced;
        bool takesOver;
    };
    const Case cases[] = {
        {"aware attacker", true, true, false, false},
        {"no attacker", false, true, false, true},
        {"attacker unaware", true, false, false, true},
        {"forced active", true, true, true, true},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->forcedActiveEnemy = c.forced;
        // The slot holds a squared distance: 1e6 is 1000 away, far outside the radii of 100, while
        // 1 is close by.
        attacker->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, c.attackerAware ? 1.0f : 1e6f);
        EnemyManager::Instance().activeEnemy = c.attackerPresent ? attacker.get() : nullptr;
        Place(Vector3(6, 0, 0), Vector3::ZERO);
        Enter<EnemyMovePassiveState>(M::STATE_MOVE_PASSIVE, nullptr, 0.1f);
        EXPECT_EQ(EnemyManager::Instance().activeEnemy == enemy.get(), c.takesOver) << c.name;
        EXPECT_EQ(enemy->startMoves, c.takesOver ? 1 : 0) << c.name;
        // The next MakeEnemy replaces an enemy the manager may still point to, so the pointer is
        // cleared first.
        EnemyManager::Instance().activeEnemy = nullptr;
    }
}

// A walk right heads along (-d.z, 0, d.x), a walk left along (d.z, 0, -d.x),
// d pointing from the player to the enemy: it circles the player at its
// distance, one way or the other.
TEST_F(EnemyMovePassiveStateTest, AWalkRightCirclesOneWayAWalkLeftTheOther)
{
    // With d = (-6, 0, -2) a walk right heads along (2, 0, -6), whose length is sqrt(40); the unit
    // vector is about (0.316, 0, -0.949).
    const Vector3 right = Vector3(2, 0, -6) * (1.0f / std::sqrt(40.0f));
    for (const auto walk : {EnemyMovePassiveState::PASSIVE_STATE_WALK_RIGHT, EnemyMovePassiveState::PASSIVE_STATE_WALK_LEFT})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->forcedActiveEnemy = false;
        Place(Vector3(6, 0, 2), Vector3::ZERO); // d = (-6, 0, -2)
        auto& passive = Enter<EnemyMovePassiveState>(M::STATE_MOVE_PASSIVE, nullptr, 0.0f);
        // The drawn behaviour is overwritten to fix the side. No time passed on entry, so the 4.5
        // s of frames stay below the walk's 5 s and no new behaviour is drawn before the facing is
        // read.
        passive.passiveState = walk;
        Frames(0.1f, 45); // turned round, within the walk's 5 s
        ASSERT_EQ(passive.passiveState, walk);
        const Vector3 facing = enemy->GetRotation().Rotate(Vector3(0, 0, 1));
        const Vector3 heading = walk == EnemyMovePassiveState::PASSIVE_STATE_WALK_RIGHT ? right : right * -1.0f;
        EXPECT_TRUE(facing.Equals(heading, 0.02f)) << walk << ": facing " << facing.x << ", " << facing.z;
    }
}

class EnemyHoldDistanceStateTest : public EnemyStateFixture
{
protected:
    EnemyHoldDistanceState& EnterZone(EnemyHoldDistanceSwitchInfo::HoldDistanceType type, float dt = 0.0f)
    {
        auto* info = new EnemyHoldDistanceSwitchInfo;
        info->holdDistanceType = type;
        return Enter<EnemyHoldDistanceState>(M::STATE_HOLD_DISTANCE, info, dt);
    }
    void AddActive(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            others.push_back(std::make_unique<DecidingEnemy>());
            EnemyManager::Instance().activeEnemies.push_back(others.back().get());
        }
    }
    // The manager's list holds bare pointers to the enemies in others, so it is emptied before
    // they are destroyed.
    void TearDown() override
    {
        EnemyManager::Instance().activeEnemies.clear();
        others.clear();
        EnemyStateFixture::TearDown();
    }
    std::vector<std::unique_ptr<DecidingEnemy>> others;
};

TEST_F(EnemyHoldDistanceStateTest, TheAttackZoneWaitIsTheDrawnPauseScaledForMonksLessTheDodgeTime)
{
    struct Case
    {
        const char* name;
        EnemySettings::EnemyType type;
        int active;
        float dodgeTime;
        float factor;
    };
    const Case cases[] = {
        {"farmer, three active", EnemySettings::ENEMY_FARMER1, 3, 0.0f, 1.0f},
        {"monk, one active", EnemySettings::ENEMY_MONK1, 1, 0.0f, 1.0f},
        {"monk, two active", EnemySettings::ENEMY_MONK2, 2, 0.0f, 1.2f},
        {"monk, three active", EnemySettings::ENEMY_MONK3, 3, 0.0f, 1.8f},
        {"after a dodge", EnemySettings::ENEMY_FARMER1, 1, 0.4f, 1.0f},
        {"after a long dodge", EnemySettings::ENEMY_FARMER1, 1, 10.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(c.type);
        AddActive(c.active);
        Place(Vector3(3, 0, 0), Vector3::ZERO);
        StateOf<EnemyHoldDistanceState>(M::STATE_HOLD_DISTANCE).comingFromDodgeMinusTime = c.dodgeTime;
        Machine().currentState = M::STATE_DODGE_AIM; // the time counts while dodging
        // Seeding, drawing and seeding again gives the test the same number the state will draw on
        // entry.
        Random::Seed(5);
        const float r = Random::Unit();
        Random::Seed(5);
        EnemyHoldDistanceState& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
        const EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(enemy.get());
        const float pause = tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_PAUSE_TIME) +
                            r * (tuning->GetFloat(PARAM_ATTACK_ZONE_MAX_PAUSE_TIME) -
                                 tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_PAUSE_TIME));
        // The factor applies to the pause before the dodge time is taken off, and the result stops
        // at 0. With a pause of 2 s, a monk with three active waits 3.6 s and a farmer after 0.4 s
        // of dodging waits 1.6 s; 10 s of dodging leaves no wait at all.
        EXPECT_NEAR(hold.timer, std::max(pause * c.factor - c.dodgeTime, 0.0f), 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(hold.minimumSupposedDistance, tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_DISTANCE));
        EXPECT_FLOAT_EQ(hold.maximumSupposedDistance, tuning->GetFloat(PARAM_ATTACK_ZONE_MAX_DISTANCE));
        EnemyManager::Instance().activeEnemies.clear();
        others.clear();
    }
}

TEST_F(EnemyHoldDistanceStateTest, AClampedWaitLetsTheEnemyAdvanceOnItsFirstUpdate)
{
    MakeEnemy(EnemySettings::ENEMY_FARMER1);
    Place(Vector3(3, 0, 0), Vector3::ZERO);
    // Ten seconds are more than the drawn pause, so the wait is clamped to 0 and the 0.1 s of the
    // entry is enough to ask for the advance.
    StateOf<EnemyHoldDistanceState>(M::STATE_HOLD_DISTANCE).comingFromDodgeMinusTime = 10.0f;
    Machine().currentState = M::STATE_DODGE_AIM;
    EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE, 0.1f);
    EXPECT_EQ(enemy->advances, 1);
}

TEST_F(EnemyHoldDistanceStateTest, TimeInDodgeOrHoldAddsUpAndAnyOtherStateClearsIt)
{
    auto& hold = StateOf<EnemyHoldDistanceState>(M::STATE_HOLD_DISTANCE);
    // The machine's state is set directly, since the update looks at which state is running: 0.5 s
    // in the hold and 0.25 s in the dodge make 0.75 s, and one update in idle wipes it.
    Machine().currentState = M::STATE_HOLD_DISTANCE;
    hold.UpdateCheckStartCondition(0.5f);
    Machine().currentState = M::STATE_DODGE_AIM;
    hold.UpdateCheckStartCondition(0.25f);
    EXPECT_FLOAT_EQ(hold.comingFromDodgeMinusTime, 0.75f);
    Machine().currentState = M::STATE_IDLE;
    hold.UpdateCheckStartCondition(0.25f);
    EXPECT_FLOAT_EQ(hold.comingFromDodgeMinusTime, 0.0f);
}

TEST_F(EnemyHoldDistanceStateTest, StrafePointsLieOnTheMiddleCircleTenDegreesFurtherRound)
{
    Place(Vector3(2, 0, 1), Vector3(2, 0, 5));
    auto& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    const float middle = (hold.minimumSupposedDistance + hold.maximumSupposedDistance) * 0.5f;
    const Vector3 playerAt = player->GetPosition();
    // The sign picks the way round; the size, 0.3, does not enter the step, which is 10 degrees
    // either way.
    for (const float sign : {0.3f, -0.3f})
    {
        hold.walkpointSign = sign;
        hold.SetNewStrafePoint();
        const Vector3 offset = hold.targetWalkpoint - playerAt;
        EXPECT_NEAR(offset.Length(), middle, 1e-4f);
        EXPECT_NEAR(offset.y, 0.0f, 1e-5f);
        // The angle is taken round the player, from the enemy's place to the new point. Going
        // through GetAngleDifference keeps a step across the wrap of the angle from reading as
        // nearly a full turn.
        const float step = Degrees(Math::GetAngleDifference(Math::GetAngleY(enemy->GetPosition() - playerAt),
                                                            Math::GetAngleY(offset)));
        EXPECT_NEAR(step, sign > 0.0f ? 10.0f : -10.0f, 1e-3f);
    }
}

TEST_F(EnemyHoldDistanceStateTest, TooCloseItBacksAwayUnlessAWallIsBehindThenFacesThePlayer)
{
    // Player at the origin, enemy 1 away along +Z: inside the inner radius.
    for (const bool wall : {false, true})
    {
        MakeEnemy(EnemySettings::ENEMY_FARMER1);
        if (wall)
            AddMesh(PhysicsTest::WallAcrossZ(1.5f));
        // The enemy backs away along +z, so a wall at 1.5 stands half a unit behind it.
        Place(Vector3::ZERO, Vector3(0, 0, 1));
        auto& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
        ASSERT_EQ(hold.state, EnemyHoldDistanceState::INNER);
        // Requests made on entry are dropped, so the check below sees those of the next frame
        // alone.
        enemy->animations.clear();
        Frame(0.1f);
        EXPECT_EQ(hold.state, EnemyHoldDistanceState::INNER);
        EXPECT_EQ(enemy->Requested(Anim::ANIM_IDLE), wall) << (wall ? "stops at the wall" : "walks back");
        if (wall)
        {
            Frames(0.1f, 60);
            const Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
            EXPECT_NEAR(Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::GetAngleY(toPlayer)), 0.0f,
                        1e-3f);
        }
    }
}

TEST_F(EnemyHoldDistanceStateTest, OutsideTheZoneItWalksToTheMiddleCircleThenWaitsInside)
{
    MakeEnemy(EnemySettings::ENEMY_FARMER1);
    Place(Vector3::ZERO, Vector3(0, 0, 10));
    auto& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    EXPECT_EQ(hold.state, EnemyHoldDistanceState::OUTER);
    // Strafing is switched off so that the enemy holds the zone in the plain waiting state,
    // INSIDE.
    hold.doStrafe = false;
    Place(Vector3::ZERO, Vector3(0, 0, 2.4f));
    Frame(0.1f);
    EXPECT_EQ(hold.state, EnemyHoldDistanceState::INSIDE);
    enemy->animations.clear();
    Frame(0.1f);
    EXPECT_TRUE(enemy->Requested(Anim::ANIM_IDLE));
    Place(Vector3::ZERO, Vector3(0, 0, 1.0f));
    Frame(0.1f);
    EXPECT_EQ(hold.state, EnemyHoldDistanceState::INNER);
    EXPECT_LE(hold.timer, 0.0f) << "closing in makes it ready to advance";
}

// The waiting zone's radii are the enemy's own two slots; its wait is the one
// left from before, and when it runs out the enemy is asked to advance to the
// attack zone, not to the hit zone.
TEST_F(EnemyHoldDistanceStateTest, TheWaitingZoneTakesTheEnemysRadiiKeepsItsWaitAndAdvancesToTheAttackZone)
{
    struct Case
    {
        float distance;
        EnemyHoldDistanceState::AreaState state;
    };
    const Case cases[] = {{2.5f, EnemyHoldDistanceState::INNER},
                          {5.0f, EnemyHoldDistanceState::INSIDE},
                          {7.5f, EnemyHoldDistanceState::OUTER}};
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_FARMER1);
        enemy->parameters->SetValue(ENEMY_PARAM_WAITING_ZONE_MIN, 3.0f);
        // The outer radius is read from this slot, so the 7 set here returns as
        // maximumSupposedDistance.
        enemy->parameters->SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, 7.0f);
        Place(Vector3::ZERO, Vector3(0, 0, c.distance));
        auto& hold = StateOf<EnemyHoldDistanceState>(M::STATE_HOLD_DISTANCE);
        // The wait is set before the entry, because this zone, unlike the attack zone, draws no
        // pause of its own.
        hold.timer = 0.35f;
        EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_WAITING_ZONE);
        EXPECT_FLOAT_EQ(hold.minimumSupposedDistance, 3.0f) << c.distance;
        EXPECT_FLOAT_EQ(hold.maximumSupposedDistance, 7.0f) << c.distance;
        EXPECT_EQ(hold.state, c.state) << c.distance;
        EXPECT_FLOAT_EQ(hold.timer, 0.35f) << c.distance;
        hold.state = EnemyHoldDistanceState::STRAFING; // holds still while the wait runs
        // Three frames take 0.3 s off the 0.35 s and leave 0.05 s; the fourth brings the wait
        // below 0 and asks for the advance.
        Frames(0.1f, 3);
        EXPECT_EQ(enemy->attackZoneAdvances, 0) << c.distance;
        Frame(0.1f);
        EXPECT_EQ(enemy->attackZoneAdvances, 1) << c.distance;
        // An advance to the attack zone shows up in both counters, so equal counts of 1 rule out
        // an advance of the other kind.
        EXPECT_EQ(enemy->advances, 1) << c.distance << ": and nothing else";
    }
}

// Strafing inside the zone: a new point once within a unit of the old one,
// walked to; and a first entry from inside waits the strafe time.
TEST_F(EnemyHoldDistanceStateTest, AStrafingEnemyWalksItsPointAndTakesTheNextOnceWithinAUnit)
{
    MakeEnemy(EnemySettings::ENEMY_FARMER1);
    Place(Vector3::ZERO, Vector3(0, 0, 2.5f));
    auto& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    ASSERT_EQ(hold.state, EnemyHoldDistanceState::INSIDE);
    hold.doStrafe = true;
    hold.walkpointSign = 0.2f;
    // The point is 0.9 from the enemy, just inside the limit of 1; the one set later is 1.1 from
    // where the enemy was placed.
    hold.targetWalkpoint = Vector3(0.9f, 0, 2.5f);
    Frame(0.1f);
    EXPECT_FALSE(hold.targetWalkpoint.Equals(Vector3(0.9f, 0, 2.5f), 1e-4f)) << "within a unit: the next point";
    EXPECT_NEAR((hold.targetWalkpoint - player->GetPosition()).Length(), 2.5f, 1e-4f);
    hold.targetWalkpoint = Vector3(1.1f, 0, 2.5f);
    Frame(0.1f);
    EXPECT_TRUE(hold.targetWalkpoint.Equals(Vector3(1.1f, 0, 2.5f), 1e-4f)) << "beyond a unit: kept";

    // Backing out of the inner ring into the zone waits the strafe time.
    EnemySettings::Instance().GetClassParameters(enemy.get())->SetValue(PARAM_ATTACK_ZONE_STRAFE_TIME, 1.7f);
    Place(Vector3::ZERO, Vector3(0, 0, 1.0f));
    auto& again = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    ASSERT_EQ(again.state, EnemyHoldDistanceState::INNER);
    // Moving from 1.0 to 2.6 crosses the inner radius, and that crossing replaces the wait with
    // the strafe time.
    Place(Vector3::ZERO, Vector3(0, 0, 2.6f));
    Frame(0.1f);
    EXPECT_EQ(again.state, EnemyHoldDistanceState::INSIDE);
    EXPECT_FLOAT_EQ(again.timer, 1.7f);
}

// Backing away from a player in front, it turns at its turn rate (towards
// the mirror of its walk point, then towards the point as it walks there
// backwards), never at once: a frame of no time turns it not at all.
TEST_F(EnemyHoldDistanceStateTest, BackingAwayItTurnsAtItsTurnRateNeverAtOnce)
{
    MakeEnemy(EnemySettings::ENEMY_FARMER1);
    Place(Vector3::ZERO, Vector3(0, 0, 1));
    // Half a turn about y makes the enemy face -z, towards the player at the origin.
    enemy->SetRotation(Quaternion(Vector3(0, 1, 0), Math::PI)); // facing the player
    enemy->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    const float before = enemy->GetOrientationAngleY();
    auto& hold = EnterZone(EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    ASSERT_EQ(hold.state, EnemyHoldDistanceState::INNER);
    const Vector3 at = enemy->GetPosition();
    // The mirror is the walk point reflected through the enemy: from (0, 0, 1) a point at (0, 0,
    // 2.5) would give (0, 0, -0.5).
    const Vector3 mirror = at + (at - hold.targetWalkpoint);
    // A turn of more than 0.1 radians must be due, or the check that no time means no turn would
    // prove nothing.
    ASSERT_GT(std::fabs(Math::ShiftAngle(Math::GetAngleY(mirror - at) - before)), 0.1f);
    EXPECT_NEAR(Math::ShiftAngle(enemy->GetOrientationAngleY() - before), 0.0f, 1e-5f);
    const float rate = EnemySettings::Instance().GetClassParameters(enemy.get())->GetFloat(PARAM_TURN_ANGLE_PER_SECOND);
    Frame(0.01f);
    // Two turns may happen in the frame, to the mirror and to the point, hence the factor of 2. At
    // 360 degrees a second, 0.01 s would allow 7.2 degrees, about 0.126 radians.
    EXPECT_LE(std::fabs(Math::ShiftAngle(enemy->GetOrientationAngleY() - before)),
              2.0f * rate * 0.01f * Math::PI / 180.0f + 1e-5f);
}

class EnemyRetreatStateTest : public EnemyStateFixture
{
protected:
    // Walk areas of a 20 m cube around the origin with a portal box in it.
    void GivePortal(const Vector3& at)
    {
        areas.subareas[0].extent = Vector3(10, 10, 10);
        portal.SetType(TriggerShape::TYPE_BOX);
        portal.SetPosition(at);
        portal.helperType = EnemyHelper::TYPE_PORTAL;
        portal.UpdateShape();
        // The enemy is given the areas and not the portal, so the state has to find the portal for
        // itself.
        enemy->enemyWalkGroup = GameElementPointer(&areas);
    }
    EnemyWalkAreas areas;
    EnemyHelper portal;
};

TEST_F(EnemyRetreatStateTest, WithAPortalItFadesOutInsideItOrWhenItCannotWalkThere)
{
    struct Case
    {
        const char* name;
        Vector3 enemyAt;
        bool walkingEnabled;
        bool fades;
    };
    // The test enemy has no walk clip, so it cannot walk; walking switched
    // off is a pause instead: it stands and keeps retreating.
    const Case cases[] = {
        {"cannot walk to the portal", Vector3(0, 0, 6), true, true},
        {"walking paused away from it", Vector3(0, 0, 6), false, false},
        {"walking paused inside it", Vector3::ZERO, false, true},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        GivePortal(Vector3::ZERO);
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, c.walkingEnabled);
        Place(Vector3(0, 0, 12), c.enemyAt);
        enemy->fader.SetFade(1.0f);
        enemy->fadedIn = true;
        auto& retreat = Enter<EnemyRetreatState>(M::STATE_RETREAT, nullptr, 0.1f);
        EXPECT_TRUE(retreat.portalsFound) << c.name;
        EXPECT_EQ(retreat.retreatHelper, &portal) << c.name;
        Frame(0.1f);
        EXPECT_EQ(Machine().currentState, c.fades ? M::STATE_FADE : M::STATE_RETREAT) << c.name;
    }
}

TEST_F(EnemyRetreatStateTest, WithoutWalkAreasOrAPortalItFadesOutAtOnce)
{
    // GivePortal is not called, so the enemy has no walk areas to search and the entry's own frame
    // already switches to the fade.
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    enemy->fader.SetFade(1.0f);
    enemy->fadedIn = true;
    auto& retreat = Enter<EnemyRetreatState>(M::STATE_RETREAT, nullptr, 0.1f);
    EXPECT_FALSE(retreat.portalsFound);
    ASSERT_EQ(Machine().currentState, M::STATE_FADE);
    const auto& fade = StateOf<EnemyFadeState>(M::STATE_FADE);
    EXPECT_EQ(fade.fadeMode, FADE_OUT);
    // The fade out also teleports the enemy, with the teleport animations, and not to its origin.
    EXPECT_TRUE(fade.teleportOnFadeOut && fade.useTeleportAnims && !fade.teleportToOrigin);
}
} // namespace
