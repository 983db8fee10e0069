// The flying bosses' sweep through the air, their shove and their recharge,
// run by a boss whose decisions are only counted.
#include "Game/Enemy/EnemyStates/EnemyBossStates.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace BossStateTests
{
using M = EnemyStateMachine;

// A boss of the type that only counts what it is asked to decide and keeps its game events.
template <EnemySettings::EnemyType TYPE> class CountingBoss : public Enemy
{
public:
    CountingBoss() : Enemy(TYPE)
    {
        // A plain enemy does not create these three states itself, so they are added before a test
        // can enter them.
        for (const M::State state : {M::STATE_BOSSDRIVEBY, M::STATE_PUSH, M::STATE_RECHARGE})
            stateMachine->CreateState(state, this);
    }
    bool CheckStartMove() override
    {
        // Returning false means no move was started, so the boss stays in its state and the tests
        // can count the question and decide for themselves when to leave.
        ++startMoves;
        return false;
    }
    bool CheckAfterAttackAction(State ended, bool succeeded) override
    {
        // Answers true without switching states, so after a sweep a test has to send the boss to
        // idle itself.
        afterAttacks.emplace_back(ended, succeeded);
        return true;
    }
    void OnEvent(const GameEvent& event) override
    {
        // Recorded first and then passed on, so the enemy's normal reaction to its events still
        // takes place.
        events.push_back(event.type);
        Enemy::OnEvent(event);
    }
    int startMoves = 0;
    std::vector<std::pair<State, bool>> afterAttacks;
    std::vector<GameEvent::Type> events;
};
using PassBossStandIn = CountingBoss<EnemySettings::ENEMY_PASSBOSS>;
using WallBossStandIn = CountingBoss<EnemySettings::ENEMY_WALLBOSS>;

class BossStateTest : public EnemyArena
{
protected:
    template <class S> static S& StateOf(Enemy* enemy, M::State which)
    {
        // The cast is unchecked: S must be the class that the given state value creates.
        return *static_cast<S*>(enemy->stateMachine->GetStateImplementation(which));
    }
    template <class B> static void Enter(B* boss, M::State which, EnemyStateSwitchInfo* info = nullptr)
    {
        // This only leaves a request. The tests follow it with a frame of zero length, which makes
        // the switch without using up any of the new state's time.
        boss->stateMachine->SetState(which, info);
    }
    // Counts the hits the player was asked to take, each once, with the last one kept.
    int TakeHits(PlayerHitSwitchInfo* last = nullptr)
    {
        const PlayerHitSwitchInfo* hit = PendingHit();
        if (hit == nullptr)
            return 0;
        if (last != nullptr)
            *last = *hit;
        // Sets the pending state back to the current one, so the same hit is not found and counted
        // again after the next frame.
        player->stateMachine->nextState = player->stateMachine->currentState;
        return 1;
    }
};

TEST_F(BossStateTest, TheSweepWaitsForHalfASecondOfUnbrokenSightAndAPlayerBetweenOneAndFifteenMetres)
{
    auto* boss = Spawn<PassBossStandIn>(Vector3(0.0f, 0.0f, 8.0f));
    auto& sweep = StateOf<EnemyBossDrivebyAttackState>(boss, M::STATE_BOSSDRIVEBY);
    boss->playerVisible = true;
    sweep.UpdateCheckStartCondition(0.3f);
    EXPECT_FALSE(sweep.CheckCanStart());
    boss->playerVisible = false;
    sweep.UpdateCheckStartCondition(DT);
    boss->playerVisible = true;
    sweep.UpdateCheckStartCondition(0.3f);
    EXPECT_FALSE(sweep.CheckCanStart()) << "the break started the count anew";
    // The count after the break is 0.3 + 0.2 = 0.5 s, so reaching the limit exactly is enough. Had
    // the break not cleared it, the 0.3 s before would have made 0.6 s and the check above would
    // have passed too early.
    sweep.UpdateCheckStartCondition(0.2f);
    EXPECT_TRUE(sweep.CheckCanStart());

    struct Case
    {
        float distance;
        bool starts;
    };
    // The sight count is already full, so distance alone decides. Both limits are exclusive: 1 m
    // and 15 m themselves are refused. The distances have to be measured again after each move,
    // because the check works from the stored values.
    for (const Case c : {Case{0.9f, false}, Case{1.0f, false}, Case{1.1f, true}, Case{14.9f, true}, Case{15.0f, false},
                         Case{15.5f, false}})
    {
        boss->SetPosition(Vector3(0.0f, 0.0f, c.distance));
        MeasureDistances(boss);
        EXPECT_EQ(sweep.CheckCanStart(), c.starts) << c.distance;
    }
    // At 8 m with full sight the sweep could start, so the refusal comes from switching it off.
    sweep.SetEnabled(false);
    boss->SetPosition(Vector3(0.0f, 0.0f, 8.0f));
    MeasureDistances(boss);
    EXPECT_FALSE(sweep.CheckCanStart());
}

TEST_F(BossStateTest, ThePassBossTurnsThroughTheWindUpTheWallBossOnlyInItsLastSecond)
{
    struct Case
    {
        bool passBoss;
        bool turnedAfterOneSecond;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        // The player stands to the boss's side: it must turn to face him.
        PlacePlayer(Vector3(8.0f, 0.0f, 0.0f));
        Enemy* boss = c.passBoss ? static_cast<Enemy*>(Spawn<PassBossStandIn>(Vector3::ZERO))
                                 : static_cast<Enemy*>(Spawn<WallBossStandIn>(Vector3::ZERO));
        boss->SetRotation(Quaternion::IDENTITY);
        Enter(boss, M::STATE_BOSSDRIVEBY);
        Frame(boss, 0.0f);
        auto& sweep = StateOf<EnemyBossDrivebyAttackState>(boss, M::STATE_BOSSDRIVEBY);
        EXPECT_FLOAT_EQ(sweep.animationStretchFactor, c.passBoss ? 2.0f : 1.5f);
        // One second into a wind-up of 2.5 s there are still 1.5 s left, so the wall boss has not
        // begun to turn, while the pass boss has been turning from the start.
        Frames(boss, 30);
        const float turned = std::fabs(Math::ShiftAngle(boss->GetOrientationAngleY()));
        EXPECT_EQ(turned > 0.01f, c.turnedAfterOneSecond) << c.passBoss;
        // Through the last second of the wind-up both face the player and keep that way to fly.
        while (sweep.subState == EnemyBossDrivebyAttackState::SUBSTATE_PREPARE)
            Frame(boss);
        EXPECT_NEAR(boss->GetOrientationAngleY(), Math::HALF_PI, 1e-3f) << c.passBoss;
        const Vector3 frozen = sweep.flyDirection;
        EXPECT_NEAR(frozen.x, 1.0f, 1e-3f);
        // Moves the player a quarter turn away, so a direction that still followed him would swing
        // from +x to +z.
        PlacePlayer(Vector3(0.0f, 0.0f, 8.0f));
        Frames(boss, 5);
        EXPECT_TRUE(sweep.flyDirection.Equals(frozen, 1e-6f)) << "the direction is frozen for the sweep";
        boss->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(BossStateTest, TheSweepRunsItsThreeStepsThenTheBossDecidesAndAWallAheadHandsBackAtOnce)
{
    struct Case
    {
        bool wall;
        int earlyDecisions;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}})
    {
        // Nothing in the loop takes the wall down again, so the open case has to come first.
        if (c.wall)
            AddWallAtZ(-9.0f);
        PlacePlayer(Vector3(0.0f, 0.0f, -6.0f));
        auto* boss = Spawn<WallBossStandIn>(Vector3::ZERO);
        boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
        const float physical = boss->physicalTime;
        Enter(boss, M::STATE_BOSSDRIVEBY);
        Frame(boss, 0.0f);
        auto& sweep = StateOf<EnemyBossDrivebyAttackState>(boss, M::STATE_BOSSDRIVEBY);
        EXPECT_NEAR(boss->physicalTime, physical + 0.2f, 1e-5f);
        int frames = 0;
        while (sweep.subState == EnemyBossDrivebyAttackState::SUBSTATE_PREPARE)
        {
            Frame(boss);
            ++frames;
        }
        EXPECT_NEAR(frames * DT, 2.5f, 2.0f * DT);
        // With the wall ahead the boss is asked for a move at the end of the wind-up. This one
        // answers no, so the sweep flies on and takes the same time as in the open.
        EXPECT_EQ(boss->startMoves, c.earlyDecisions) << c.wall;
        frames = 0;
        // The frame limit keeps a sweep that never ends from hanging the test.
        while (boss->afterAttacks.empty() && frames < 200)
        {
            Frame(boss);
            ++frames;
        }
        EXPECT_NEAR(frames * DT, 2.5f + 1.1f, 2.0f * DT);
        ASSERT_EQ(boss->afterAttacks.size(), 1u);
        EXPECT_EQ(boss->afterAttacks[0].first, M::STATE_BOSSDRIVEBY);
        // The wind-up of 2.5 s and the remaining 3.6 s add up to 6.1 s, just over the 6 s asked
        // for here.
        EXPECT_GT(boss->physicalTime, physical + 6.0f) << "physical through the whole attack";
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
        const std::vector<GameEvent::Type> events = {GameEvent::TYPE_ENEMY_SWEEP_ATTACK_STARTED,
                                                     GameEvent::TYPE_ENEMY_SWEEP_ATTACK_ENDED};
        EXPECT_EQ(boss->events, events);
        // The next sweep winds up from the start again.
        Enter(boss, M::STATE_BOSSDRIVEBY);
        Frame(boss, 0.0f);
        EXPECT_EQ(sweep.subState, EnemyBossDrivebyAttackState::SUBSTATE_PREPARE) << c.wall;
        EXPECT_FALSE(sweep.playerHit);
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

TEST_F(BossStateTest, TheSweepHurtsOnceAndOnlyWithinTheSquaredReach)
{
    struct Case
    {
        float offset;
        int hits;
    };
    // The reach is 0.7 m, held squared: 0.49 m.
    for (const Case c : {Case{0.0f, 1}, Case{0.45f, 1}, Case{0.55f, 0}, Case{0.69f, 0}})
    {
        PlacePlayer(Vector3(c.offset, 0.0f, 3.0f));
        auto* boss = Spawn<PassBossStandIn>(Vector3::ZERO);
        Enter(boss, M::STATE_BOSSDRIVEBY);
        Frame(boss, 0.0f);
        auto& sweep = StateOf<EnemyBossDrivebyAttackState>(boss, M::STATE_BOSSDRIVEBY);
        // Ends the wind-up in a single frame. The fly direction is then set by hand, since aiming
        // at a player off to the side would bend the path and change the distance at which the
        // boss passes him.
        sweep.timer = 0.0f;
        Frame(boss);
        ASSERT_EQ(sweep.subState, EnemyBossDrivebyAttackState::SUBSTATE_DRIVE);
        sweep.flyDirection = Vector3::Z_AXIS;
        int hits = 0;
        PlayerHitSwitchInfo last(Player::HITTYPE_DAMAGE_ONLY, Vector3::ZERO, 0.0f);
        // The boss passes the player along +z and then hovers over him.
        for (int frame = 0; frame < 60 && sweep.subState == EnemyBossDrivebyAttackState::SUBSTATE_DRIVE; ++frame)
        {
            // The boss comes straight up to the player's depth and stays there, so the smallest
            // distance equals the case's offset. Lingering in reach with the hit taken off each
            // frame would expose a second hit. An offset of 0.55 is within 0.7 but above 0.49, and
            // so misses.
            if (boss->GetPosition().z < 3.0f)
                boss->SetPosition(boss->GetPosition() + Vector3(0.0f, 0.0f, 0.1f));
            Frame(boss);
            hits += TakeHits(&last);
        }
        EXPECT_EQ(hits, c.hits) << c.offset;
        EXPECT_EQ(sweep.playerHit, c.hits > 0);
        if (hits > 0)
        {
            EXPECT_EQ(last.hitType, Player::HITTYPE_MONK_DRIVEBY);
            EXPECT_FLOAT_EQ(last.damage, 0.3f);
            EXPECT_TRUE(last.hitDirection.Equals(Vector3::Z_AXIS, 1e-6f));
        }
        boss->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(BossStateTest, ThePushHitsAPlayerInFrontWithinFiveMetresAfterASecondAndRunsItsTimeAnyway)
{
    struct Case
    {
        const char* name;
        Vector3 playerAt;
        int relative;
        int hits;
    };
    const Case cases[] = {
        {"in front, near", Vector3(0.0f, 0.0f, 3.0f), Enemy::PLAYER_POSITION_IN_FRONT, 1},
        {"in front, too far", Vector3(0.0f, 0.0f, 5.5f), Enemy::PLAYER_POSITION_IN_FRONT, 0},
        {"behind", Vector3(0.0f, 0.0f, -3.0f), Enemy::PLAYER_POSITION_BEHIND, 0},
    };
    for (const Case& c : cases)
    {
        PlacePlayer(c.playerAt);
        auto* boss = Spawn<PassBossStandIn>(Vector3::ZERO);
        boss->playerPositionRelative = c.relative;
        // Starting looks at distance alone: a player 3 m behind lets the push begin, although the
        // shove itself then misses him.
        EXPECT_EQ(StateOf<EnemyPushState>(boss, M::STATE_PUSH).CheckCanStart(), c.playerAt.Length() < 5.0f) << c.name;
        Enter(boss, M::STATE_PUSH);
        Frame(boss, 0.0f);
        boss->playerPositionRelative = c.relative;
        int hits = 0;
        int hitFrame = -1;
        PlayerHitSwitchInfo last(Player::HITTYPE_DAMAGE_ONLY, Vector3::ZERO, 0.0f);
        int frame = 0;
        for (; frame < 90 && boss->startMoves == 0; ++frame)
        {
            // Written again before each frame so that the shove finds the case's value, whatever
            // the frame before left there.
            boss->playerPositionRelative = c.relative;
            Frame(boss);
            if (TakeHits(&last) > 0)
            {
                ++hits;
                // The loop counts from 0, so the hit came after frame + 1 steps.
                hitFrame = frame + 1;
            }
        }
        EXPECT_EQ(hits, c.hits) << c.name;
        if (hits > 0)
        {
            EXPECT_NEAR(hitFrame * DT, 1.0f, DT) << c.name;
            EXPECT_EQ(last.hitType, Player::HITTYPE_PUSHED);
            EXPECT_FLOAT_EQ(last.damage, 0.2f);
            const Vector3 away = c.playerAt * (1.0f / c.playerAt.Length());
            EXPECT_TRUE(last.hitDirection.Equals(away, 1e-4f));
        }
        // One second of wind-up and 0.7 s of shove give 1.7 s, whether or not the player was hit.
        EXPECT_NEAR(frame * DT, 1.7f, 2.0f * DT) << c.name << ": the shove runs to its end";
        boss->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(BossStateTest, TheRechargeTellsTheBossPrepareStartAndEndAndTakesTheRecordsDefaultsWithoutOne)
{
    struct Case
    {
        const char* name;
        bool withRecord;
        float recharge;
        float end;
    };
    for (const Case c : {Case{"given", true, 1.0f, 0.5f}, Case{"no record", false, 3.0f, 3.0f}})
    {
        auto* boss = Spawn<WallBossStandIn>(Vector3(0.0f, 0.0f, 6.0f));
        EnemyRechargeSwitchInfo* info = nullptr;
        if (c.withRecord)
        {
            info = new EnemyRechargeSwitchInfo;
            info->rechargeTime = c.recharge;
            info->endRechargeTime = c.end;
        }
        Enter(boss, M::STATE_RECHARGE, info);
        Frame(boss, 0.0f);
        auto& recharge = StateOf<EnemyRechargeState>(boss, M::STATE_RECHARGE);
        // Without a record both times fall back to 3 s, so that case lasts 6 s against 1.5 s for
        // the given one.
        EXPECT_FLOAT_EQ(recharge.rechargeTime, c.recharge) << c.name;
        EXPECT_FLOAT_EQ(recharge.endRechargeTime, c.end) << c.name;
        // The first frame left at once for the healing.
        const std::vector<GameEvent::Type> started = {GameEvent::TYPE_ENEMY_RECHARGE_PREPARE,
                                                      GameEvent::TYPE_ENEMY_RECHARGE_STARTED};
        EXPECT_EQ(boss->events, started) << c.name;
        EXPECT_EQ(recharge.subState, EnemyRechargeState::SUBSTATE_RECHARGE);
        int frames = 0;
        // Waits for the third event, the end of the recharge, after the two sent on entering.
        while (boss->events.size() < 3 && frames < 400)
        {
            Frame(boss);
            ++frames;
        }
        ASSERT_EQ(boss->events.size(), 3u) << c.name;
        EXPECT_EQ(boss->events.back(), GameEvent::TYPE_ENEMY_RECHARGE_ENDED);
        EXPECT_NEAR(frames * DT, c.recharge + c.end, 3.0f * DT) << c.name;
        EXPECT_EQ(boss->startMoves, 1) << "the boss decides once the end timer is below 0";
        boss->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(BossStateTest, AnEndTimerLandingOnZeroSendsTheEndTwice)
{
    auto* boss = Spawn<WallBossStandIn>(Vector3(0.0f, 0.0f, 6.0f));
    auto* info = new EnemyRechargeSwitchInfo;
    info->rechargeTime = 0.5f;
    info->endRechargeTime = 0.5f;
    Enter(boss, M::STATE_RECHARGE, info);
    Frame(boss, 0.0f);
    auto& recharge = StateOf<EnemyRechargeState>(boss, M::STATE_RECHARGE);
    // Halves are exact in binary, so each timer lands on 0 and not just beside it. A recharge
    // timer of 0 already moves on to the end step; there the event goes out at 0 and again at
    // -0.25, while the boss is asked only below 0.
    Frame(boss, 0.5f);
    ASSERT_EQ(recharge.subState, EnemyRechargeState::SUBSTATE_END_RECHARGE);
    boss->events.clear();
    Frame(boss, 0.5f);
    EXPECT_EQ(boss->events.size(), 1u);
    EXPECT_EQ(boss->startMoves, 0) << "a timer of exactly 0 is not below 0";
    Frame(boss, 0.25f);
    EXPECT_EQ(boss->events.size(), 2u);
    EXPECT_EQ(boss->startMoves, 1);
}

TEST_F(BossStateTest, ThePushTurnsByEachFrameWhileItWindsUpAndHoldsStillForTheShove)
{
    // The player stands square to the boss's side: a quarter turn away, more than a second's turn.
    PlacePlayer(Vector3(3.0f, 0.0f, 0.0f));
    auto* boss = Spawn<PassBossStandIn>(Vector3::ZERO);
    boss->SetRotation(Quaternion::IDENTITY);
    const float rate = EnemySettings::Instance().GetClassParameters(boss)->GetFloat(PARAM_TURN_ANGLE_PER_SECOND) *
                       Math::PI / 180.0f;
    // If the boss could cover the quarter turn within the one second of wind-up, it would stop at
    // the player and the angle would no longer grow in proportion to time as checked below.
    ASSERT_LT(rate, Math::HALF_PI);
    Enter(boss, M::STATE_PUSH);
    Frame(boss, 0.0f);
    auto& push = StateOf<EnemyPushState>(boss, M::STATE_PUSH);
    Frames(boss, 15);
    EXPECT_NEAR(boss->GetOrientationAngleY(), 15.0f * DT * rate, 1e-4f);
    while (push.subState == EnemyPushState::SUBSTATE_PREPARE)
        Frame(boss);
    const float shoveAngle = boss->GetOrientationAngleY();
    // The wind-up lasts one second, so the angle equals the turn rate; one frame of tolerance
    // covers the step that ends it.
    EXPECT_NEAR(shoveAngle, 1.0f * rate, DT * rate + 1e-4f);
    for (int frame = 0; frame < 30 && boss->startMoves == 0; ++frame)
    {
        Frame(boss);
        EXPECT_FLOAT_EQ(boss->GetOrientationAngleY(), shoveAngle) << frame;
    }
    EXPECT_EQ(boss->startMoves, 1);
    boss->stateMachine->currentState = M::STATE_IDLE;
}

TEST_F(BossStateTest, APushWhoseTimersLandOnZeroShovesAtOneSecondAndHandsBackSevenTenthsLater)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 3.0f));
    auto* boss = Spawn<PassBossStandIn>(Vector3::ZERO);
    Enter(boss, M::STATE_PUSH);
    Frame(boss, 0.0f);
    boss->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    Frame(boss, 0.5f);
    EXPECT_EQ(TakeHits(), 0);
    boss->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    // The two halves add up to exactly the one second of wind-up, so the shove comes in this frame
    // and not in a later one.
    Frame(boss, 0.5f);
    EXPECT_EQ(TakeHits(), 1) << "a wind-up timer of exactly 0 has run out";
    EXPECT_EQ(boss->startMoves, 0);
    // Unlike the end of a recharge, a push timer of exactly 0 is enough for the boss to be asked.
    Frame(boss, 0.7f);
    EXPECT_EQ(boss->startMoves, 1) << "the shove's timer of exactly 0 has run out";
    boss->stateMachine->currentState = M::STATE_IDLE;
}
} // namespace BossStateTests
