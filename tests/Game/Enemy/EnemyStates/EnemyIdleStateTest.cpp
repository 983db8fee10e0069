/*
 * Checks when an idle enemy appears, waits or asks for a move, and how a passive enemy picks its
 * targets and hurts a player it walks through. The idle tests place player and enemy, run a few
 * frames and read the state that the machine has been asked to enter next. The passive tests build
 * path points owned by the fixture, enter the state and look at its target position or at the
 * player's life. Placement comes before the frames, since the outcomes hang on distances between
 * player, enemy and the enemy's centre.
 */
#include "Game/Enemy/EnemyStates/EnemyIdleState.h"

#include "Game/Enemy/EnemyStates/EnemyFadeState.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/GameElements/EnemyPathPoint.h"
#include "Game/Player/PlayerStateMachine.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Anim = EnemyAnimationController;

class EnemyIdleStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        // The reach comes first, then the awareness. An enemy made anew inside a test does not
        // have these radii, so tests that depend on them set them again.
        enemy->SetRadii(20.0f, 10.0f);
    }
    // The switch requested and not yet applied.
    M::State Requested() const { return enemy->stateMachine->nextState; }
};

TEST_F(EnemyIdleStateTest, AnInactiveOrDisabledEnemyNeverAppearsTurnsOrDecides)
{
    struct Case
    {
        const char* name;
        bool active;
        bool enabled;
        bool visible;
    };
    const Case cases[] = {
        {"inactive and hidden", false, true, false},
        {"disabled and hidden", true, false, false},
        {"inactive and visible", false, true, true},
        {"disabled and visible", true, false, true},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->SetRadii(20.0f, 10.0f);
        const float facing = enemy->GetOrientationAngleY();
        if (c.visible)
            Show();
        // Four units away is inside both radii, so an active and enabled enemy would react here;
        // its stillness is down to the cleared status.
        Place(Vector3(4.0f, 0.0f, 0.0f), Vector3::ZERO);
        if (!c.active)
            enemy->ClearStatus(GameElement::STATUS_ACTIVE, true);
        if (!c.enabled)
            enemy->ClearStatus(GameElement::STATUS_ENABLED, true);
        Frames(0.1f, 5);
        EXPECT_EQ(Requested(), M::STATE_IDLE) << c.name;
        EXPECT_EQ(enemy->startMoves, 0) << c.name;
        EXPECT_TRUE(enemy->animations.empty()) << c.name;
        EXPECT_FLOAT_EQ(enemy->GetOrientationAngleY(), facing) << c.name;
    }
}

TEST_F(EnemyIdleStateTest, AVisibleEnemyStandsForItsIdleTimeThenAsksForAMoveEveryFrame)
{
    struct Case
    {
        float idleTime;
        // Frames that must pass without a request: 2 s is eight quarters, so seven are quiet and
        // the eighth asks. A time of zero or below means no wait.
        int quietFrames; // of a quarter second
    };
    for (const Case c : {Case{-1.0f, 0}, Case{0.0f, 0}, Case{2.0f, 7}})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        Show();
        Place(Vector3(4.0f, 0.0f, 0.0f), Vector3::ZERO);
        auto* info = new EnemyIdleSwitchInfo;
        info->idleTime = c.idleTime;
        info->facePlayer = true;
        const float facing = enemy->GetOrientationAngleY();
        Enter<EnemyIdleState>(M::STATE_IDLE, info);
        // Entering can already run a frame and ask for a move, so the count starts again from
        // here.
        enemy->startMoves = 0;
        Frames(0.25f, c.quietFrames);
        EXPECT_EQ(enemy->startMoves, 0) << c.idleTime;
        Frames(0.25f, 3);
        // One request per frame: the state does not remember having asked and repeats itself for
        // as long as the enemy stays in it.
        EXPECT_EQ(enemy->startMoves, 3) << c.idleTime;
        EXPECT_TRUE(enemy->Requested(Anim::ANIM_IDLE));
        EXPECT_NE(enemy->GetOrientationAngleY(), facing) << "it turns towards the player";
    }
}

// Without sensing, awareness and reach are both measured from the centre: at 5 units a reach of 4
// is too short, at 3 it is enough, though the enemy itself is 15 away. With sensing, awareness is
// skipped and the reach counts from the enemy: a player at z = 24 is 9 from it and is noticed, one
// at z = 36 is 21 away and is not.
TEST_F(EnemyIdleStateTest, AHiddenEnemyAppearsWhenThePlayerComesNearOrSensesIt)
{
    struct Case
    {
        const char* name;
        Vector3 player;
        bool startOnOrigin;
        bool throughSensing;
        bool sensing;
        M::State expected;
        // The default lets most rows leave the reach out.
        float reach = 20.0f;
    };
    // Awareness 10, reach 20 unless a row says, centre at the origin, enemy at (0, 0, 15).
    const Case cases[] = {
        {"near: teleports", Vector3(5, 0, 0), false, false, false, M::STATE_TELEPORT},
        {"near, start on origin: fades in in place", Vector3(5, 0, 0), true, false, false, M::STATE_FADE},
        {"beyond awareness", Vector3(12, 0, 0), false, false, false, M::STATE_IDLE},
        {"beyond awareness, sensed", Vector3(0, 0, 24), false, true, true, M::STATE_TELEPORT},
        {"beyond awareness, sensing not allowed", Vector3(0, 0, 24), false, false, true, M::STATE_IDLE},
        {"beyond awareness, not sensing", Vector3(0, 0, 24), false, true, false, M::STATE_IDLE},
        {"sensing beyond reach of the enemy", Vector3(0, 0, 36), false, true, true, M::STATE_IDLE},
        {"within awareness beyond a shorter reach", Vector3(5, 0, 0), false, false, false, M::STATE_IDLE, 4.0f},
        {"within awareness and a shorter reach", Vector3(3, 0, 0), false, false, false, M::STATE_TELEPORT, 4.0f},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->SetRadii(c.reach, 10.0f);
        enemy->parameters->SetValue(ENEMY_PARAM_START_ON_ORIGIN, c.startOnOrigin);
        enemy->parameters->SetValue(ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING, c.throughSensing);
        // Sensing is read from the player's state, and aiming stands for it here. The state is
        // written directly, without a transition, and set back after the loop.
        player->stateMachine->currentState =
            c.sensing ? PlayerStateMachine::STATE_AIMING : PlayerStateMachine::STATE_MOVEMENT;
        Place(c.player, Vector3(0, 0, 15));
        Frame(0.1f);
        EXPECT_EQ(Requested(), c.expected) << c.name;
        EXPECT_EQ(enemy->startMoves, 0) << c.name;
        if (c.expected == M::STATE_TELEPORT)
        {
            const auto& teleport = StateOf<EnemyTeleportState>(M::STATE_TELEPORT);
            // A plain appearance: none of the flags that would tie the destination to the player
            // or the origin may be set.
            EXPECT_FALSE(teleport.stayInAttackRange || teleport.teleportInFrontOfPlayer || teleport.teleportToOrigin)
                << c.name;
        }
    }
    player->stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;
}

TEST_F(EnemyIdleStateTest, LeavingWhileHiddenIsReportedExceptForAFade)
{
    for (const M::State next : {M::STATE_HIT, M::STATE_FADE})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->SetName("stalker");
        // Far outside both radii, so the idle state asks for nothing itself and the change below
        // is the one that takes effect.
        Place(Vector3(100, 0, 0), Vector3::ZERO);
        ScopedReportCapture reports;
        Machine().SetState(next, nullptr);
        // SetState leaves the change pending; this frame carries it out, and the report comes from
        // leaving the idle state.
        Frame(0.1f);
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "ghost stalker leaving idle state but is not faded in\n"),
                  next != M::STATE_FADE)
            << Machine().GetStateName(next);
    }
}

class EnemyPassiveStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        enemy->SetRadii(10.0f, 10.0f);
    }
    // The points are not passed to the enemy: the state finds them by itself, so creating one is
    // enough. Holding them by pointer keeps a returned reference valid when the vector grows.
    EnemyPathPoint& AddPoint(const Vector3& at)
    {
        points.push_back(std::make_unique<EnemyPathPoint>());
        points.back()->SetPosition(at);
        return *points.back();
    }
    void TearDown() override
    {
        // The points go before the base fixture is taken down.
        points.clear();
        EnemyStateFixture::TearDown();
    }
    std::vector<std::unique_ptr<EnemyPathPoint>> points;
};

TEST_F(EnemyPassiveStateTest, WalkingThroughThePlayerHurtsAtMostOncePerCooldown)
{
    const float damage = EnemySettings::Instance().GetClassParameters(enemy.get())->GetFloat(
        PARAM_INVISIBLE_WALKTHROUGH_DAMAGE);
    // Stops the test if the damage is not the expected one; with a damage of zero the life checks
    // below would prove nothing.
    ASSERT_FLOAT_EQ(damage, 0.05f);
    const float life = player->currentLife;
    Place(Vector3(1.4f, 0, 0), Vector3::ZERO);
    // The frame run on entering already hurts, as 1.4 is inside the range of 1.5, and starts the
    // cooldown. Eleven quarters make 2.75 s and the twelfth completes the 3 s.
    Enter<EnemyPassiveState>(M::STATE_PASSIVE, nullptr, 0.25f);
    EXPECT_NEAR(player->currentLife, life - damage, 1e-5f);
    Frames(0.25f, 11); // 2.75 s after the first
    EXPECT_NEAR(player->currentLife, life - damage, 1e-5f) << "within the 3 s cooldown";
    Frame(0.25f);
    EXPECT_NEAR(player->currentLife, life - 2.0f * damage, 1e-5f);

    player->currentLife = life;
    Place(Vector3(1.6f, 0, 0), Vector3::ZERO);
    // With the cooldown cleared, distance is the one thing left that can hold the damage back.
    StateOf<EnemyPassiveState>(M::STATE_PASSIVE).damageCooldownTimer = 0.0f;
    Frames(0.1f, 5);
    EXPECT_FLOAT_EQ(player->currentLife, life) << "beyond 1.5";
}

// A failed search returns false and leaves the target as it was. At (3, 0, 3) the enemy is about
// 4.2 from its centre and stays passive; at 10.5 it is past the reach of 10 and goes idle.
TEST_F(EnemyPassiveStateTest, WithoutPathPointsTheTargetStaysUntilTheEnemyStraysAndIdles)
{
    AddPoint(Vector3(30, 0, 0)); // beyond the reach of 10 from the origin
    Place(Vector3(50, 0, 0), Vector3(3, 0, 3));
    auto& passive = Enter<EnemyPassiveState>(M::STATE_PASSIVE, nullptr, 0.1f);
    EXPECT_FALSE(passive.SetNearestPosition());
    EXPECT_FALSE(passive.SetNextPosition());
    EXPECT_TRUE(passive.targetPosition.Equals(Vector3::ZERO, 0.0f));
    EXPECT_EQ(Machine().nextState, M::STATE_PASSIVE);
    Place(Vector3(50, 0, 0), Vector3(10.5f, 0, 0));
    Frame(0.1f);
    EXPECT_EQ(Machine().nextState, M::STATE_IDLE) << "farther than the reach from its centre";
}

TEST_F(EnemyPassiveStateTest, TargetsAreTheNearestPointFirstThenFreeRandomPicks)
{
    AddPoint(Vector3(6, 0, 0));
    AddPoint(Vector3(2, 0, 0));
    AddPoint(Vector3(0, 0, 5));
    enemy->origin = Vector3::ZERO;
    // The enemy stands nearest to (0, 0, 5), about 4.1 away, so picking (2, 0, 0) shows that the
    // distance is taken from the origin and not from the enemy.
    Place(Vector3(50, 0, 0), Vector3(4, 0, 4));
    auto& passive = Enter<EnemyPassiveState>(M::STATE_PASSIVE, nullptr, 0.1f);
    EXPECT_TRUE(passive.targetPosition.Equals(Vector3(2, 0, 0), 0.0f)) << "nearest to the origin";

    // A wall between (2, 0, 0) and (0, 0, 5) leaves only picks with a free line.
    AddMesh(PhysicsTest::WallAcrossZ(2.0f));
    bool movedAway = false;
    // The picks are random, so many are made: the blocked point must not come up once, and the
    // free one at (6, 0, 0) has to come up at least once.
    for (int pick = 0; pick < 40; ++pick)
    {
        passive.SetNextPosition();
        EXPECT_FALSE(passive.targetPosition.Equals(Vector3(0, 0, 5), 0.0f)) << "blocked pick";
        movedAway = movedAway || passive.targetPosition.Equals(Vector3(6, 0, 0), 0.0f);
    }
    EXPECT_TRUE(movedAway);
}
// The nearest point is measured from the origin wherever that is, and a
// target counts as reached within a unit, not beyond.
TEST_F(EnemyPassiveStateTest, TheFirstTargetIsTheNearestToAnOriginAwayFromZeroAndIsReachedWithinAUnit)
{
    AddPoint(Vector3(6, 0, 0));
    AddPoint(Vector3(2, 0, 0));
    AddPoint(Vector3(0, 0, 5));
    // From here (6, 0, 0) is about 1.4 away and (2, 0, 0) about 3.2, the reverse of their order as
    // seen from zero.
    enemy->origin = Vector3(5, 0, 1);
    Place(Vector3(50, 0, 0), Vector3(4, 0, 4));
    auto& passive = Enter<EnemyPassiveState>(M::STATE_PASSIVE, nullptr, 0.1f);
    EXPECT_TRUE(passive.targetPosition.Equals(Vector3(6, 0, 0), 0.0f)) << "nearest to the origin at (5, 0, 1)";

    struct Case
    {
        float away;
        bool next;
    };
    for (const Case c : {Case{1.1f, false}, Case{0.9f, true}})
    {
        // From (6, 0, 0) the only other point in reach with a free line is (2, 0, 0).
        passive.targetPosition = Vector3(6, 0, 0);
        Place(Vector3(50, 0, 0), Vector3(6, 0, c.away));
        bool moved = false;
        // A new pick is random and may not show at once, so several frames are allowed before the
        // target counts as unchanged.
        for (int frame = 0; frame < 20 && !moved; ++frame)
        {
            passive.targetPosition = Vector3(6, 0, 0);
            // Target and position are set back before each try, and the frame takes no time, so
            // the distance tested remains exactly the row's value.
            enemy->SetPosition(Vector3(6, 0, c.away));
            Frame(0.0f);
            moved = !passive.targetPosition.Equals(Vector3(6, 0, 0), 0.0f);
        }
        EXPECT_EQ(moved, c.next) << c.away;
    }
}

} // namespace
