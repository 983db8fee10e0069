// The camp boss: its stages by life, its decisions in each stage, the
// lightning strike on the frozen aim, the minions it lists, counts down for
// and brings back beside it, the box that keeps it out of the player, its
// save data, its reactions to hits and its sync points.
#include "Game/Enemy/CampBoss.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStates/EnemyCampBossStates.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace CampBossTests
{
using M = EnemyStateMachine;
using B = CampBoss;

// A camp boss that keeps the events it sends itself.
class HeardCampBoss : public CampBoss
{
public:
    // The event is stored before the base class handles it, so an event sent from inside that
    // handling would be recorded after the one that caused it.
    void OnEvent(const GameEvent& event) override
    {
        heard.push_back(event);
        CampBoss::OnEvent(event);
    }
    // Counts over the boss's whole life, since the record is not emptied between checks. The tests
    // that expect an exact count therefore make a fresh boss for each case.
    int Count(GameEvent::Type type) const
    {
        int n = 0;
        for (const GameEvent& event : heard)
            n += event.type == type ? 1 : 0;
        return n;
    }
    // Copies in order of arrival, so back() is the latest event. It is undefined on an empty
    // record, which is why the stage test asserts the count before reading it.
    std::vector<GameEvent> heard;
};

// Fixture whose helpers put a boss into a chosen situation by writing its fields and its state
// machine directly. A test can then check one decision without playing the fight up to that point.
class CampBossTest : public EnemyArena
{
protected:
    // The half turn about Y makes the boss look towards -z. The tests place it on the +z axis and
    // the player at or near the origin, so its z is also its distance from him.
    HeardCampBoss* BossAt(const Vector3& at)
    {
        HeardCampBoss* boss = Spawn<HeardCampBoss>(at);
        boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
        return boss;
    }
    // A climber the boss names as its first (or second) minion.
    Climber* Minion(CampBoss* boss, int index, const Vector3& at)
    {
        Climber* minion = Spawn<Climber>(at);
        // The boss finds its minions by name, so the running number keeps the names apart when one
        // test makes several bosses with minions.
        const std::string name = "CampMinion" + std::to_string(minions++);
        minion->SetName(name.c_str());
        (index == 0 ? boss->firstMinion : boss->secondMinion) = String(name.c_str());
        return minion;
    }
    // Writes death as both the current and the next state, so no switch is left pending. It goes
    // round SetState and OnDeath, so none of their effects happen here.
    static void Kill(Enemy* enemy)
    {
        enemy->stateMachine->currentState = M::STATE_DEATH;
        enemy->stateMachine->nextState = M::STATE_DEATH;
    }
    // Makes the machine look as if the state were already running, without entering it. The switch
    // info is left untouched, so a test that looks for a request afterwards must have dropped any
    // older one first.
    static void Running(Enemy* enemy, M::State state)
    {
        enemy->stateMachine->currentState = state;
        enemy->stateMachine->nextState = state;
    }
    // The distances are measured again before the update, so that the boss decides by where it and
    // the player stand now and not by where they stood a frame ago.
    void BossFrame(Enemy* boss, float dt = DT)
    {
        MeasureDistances(boss);
        boss->Update(dt);
    }
    // Gives null both when the request carries no info and when the info is of another type, so
    // one check against null in the tests covers both.
    template <class I> static const I* RequestInfo(const Enemy* enemy)
    {
        return dynamic_cast<const I*>(enemy->stateMachine->nextSwitchInfo);
    }

    // Number of minions named so far in this test, used to build the next name.
    int minions = 0;
};

// Checks the life limits at and just below their values, and that the running states named in the
// title hold a change back.
TEST_F(CampBossTest, StagesFollowTheLifeRatioOutsideMeleeFadeAndTeleport)
{
    struct Case
    {
        int stage;
        float life;
        // The state the machine is in when the life is checked. With 2.0 of 5 left the ratio is
        // 0.4, below both limits, yet a boss in melee or fading stays in its first stage.
        M::State running;
        int stageAfter;
        float idleTime; // of the requested restart, when the stage changed
    };
    // Life out of 5: 4 is exactly 0.8, 2.5 exactly 0.5.
    const Case cases[] = {
        {0, 4.0f, M::STATE_HOLD_DISTANCE, 0, 0.0f},  {0, 3.99f, M::STATE_HOLD_DISTANCE, 1, 1.0f},
        {1, 2.5f, M::STATE_HOLD_DISTANCE, 1, 0.0f},  {1, 2.49f, M::STATE_HOLD_DISTANCE, 2, 0.0f},
        {0, 2.0f, M::STATE_MELEE, 0, 0.0f},          {0, 2.0f, M::STATE_FADE, 0, 0.0f},
        {1, 1.0f, M::STATE_TELEPORT, 1, 0.0f},       {2, 0.1f, M::STATE_HOLD_DISTANCE, 2, 0.0f},
    };
    // Two rows show where a limit lies: 4.0 / 5 = 0.8 keeps stage 0, while 3.99 / 5 = 0.798 moves
    // on to stage 1. The last row shows that stage 2 has no successor, even at 0.1 / 5 = 0.02.
    for (const Case& c : cases)
    {
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
        boss->currentStage = c.stage;
        // A state other than idle, so that the return to STATE_IDLE checked below can be told from
        // a boss that was left alone.
        boss->currentState = B::STATE2_HOLD_DISTANCE;
        boss->maxLife = 5.0f;
        boss->currentLife = c.life;
        Running(boss, c.running);
        boss->CheckForNextStage();
        EXPECT_EQ(boss->currentStage, c.stageAfter) << c.stage << " at " << c.life;
        const bool changed = c.stageAfter != c.stage;
        // An assertion rather than an expectation, because the last recorded event is read below
        // and must exist.
        ASSERT_EQ(boss->Count(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE), changed ? 1 : 0) << c.life;
        // Without a change the running state must still be the next one, so a boss in the middle
        // of an action is not interrupted.
        if (!changed)
        {
            EXPECT_EQ(boss->stateMachine->nextState, c.running);
            continue;
        }
        // The event carries the stage counted from one: a boss that reaches currentStage 1
        // announces 2.
        EXPECT_EQ(boss->heard.back().parameter.GetInt(), c.stageAfter + 1);
        EXPECT_EQ(boss->currentState, B::STATE_IDLE);
        ASSERT_TRUE(Requested(boss, M::STATE_IDLE));
        EXPECT_TRUE(boss->stateMachine->restartIfNecessary) << "the idle starts over";
        const auto* idle = RequestInfo<EnemyIdleSwitchInfo>(boss);
        ASSERT_NE(idle, nullptr);
        // Entering the second stage gives a pause of one second, entering the third gives none.
        EXPECT_FLOAT_EQ(idle->idleTime, c.idleTime);
        EXPECT_TRUE(idle->facePlayer);
        ForgetRequest(boss);
    }
}

// Walks through the boss's decision table. Each row sets stage, previous boss state, distance and
// minions, makes one decision and compares the requested machine state, the new boss state and the
// info handed over with the request.
TEST_F(CampBossTest, EachStageDecidesByItsTable)
{
    struct Case
    {
        const char* name;
        int stage;
        // The decision depends on what the boss did last: at one metre STATE1_MOVE_CLOSER leads to
        // a blow, but STATE1_MELEE leads to fading away.
        B::BossState before;
        float distance;
        // A dead minion still exists and stays listed, so that there is somebody to bring back.
        bool minionAlive;
        bool canRespawn;
        M::State requested; // STATE_UNKNOWN: nothing asked for
        B::BossState after;
        float idleTime = 0.0f;       // of a requested idle
        // Negative means that the generator is not seeded, so the row must come out the same
        // whatever is drawn.
        float draw = -1.0f;          // the next random draw, when the row decides by one
        bool spawnedInThird = false; // the third stage's minions came back already
    };
    const M::State none = M::STATE_UNKNOWN;
    // Rows on both sides of a limit fix where it lies. In the first stage 2.9 m walks while 3.0
    // and 3.1 m teleport; in the third 2.4 m walks while 2.5 m strikes. After fading away a draw
    // of 0.45 holds the distance, and one of 0.55 attacks.
    const Case cases[] = {
        {"first: restart the idle", 0, B::STATE_IDLE, 5.0f, false, false, M::STATE_IDLE, B::STATE1_WAIT, 1.0f},
        {"first: walk up when near", 0, B::STATE1_WAIT, 2.9f, false, false, M::STATE_MOVE_DIRECT,
         B::STATE1_MOVE_CLOSER},
        {"first: teleport up when far", 0, B::STATE1_WAIT, 3.1f, false, false, M::STATE_FADE,
         B::STATE1_TELEPORT_TO_PLAYER},
        {"first: no blow out of reach", 0, B::STATE1_MOVE_CLOSER, 6.0f, false, false, none, B::STATE1_MOVE_CLOSER},
        {"first: walk on after a teleport out of reach", 0, B::STATE1_TELEPORT_TO_PLAYER, 6.0f, false, false,
         M::STATE_MOVE_DIRECT, B::STATE1_MOVE_CLOSER},
        {"first: fade away after the blow", 0, B::STATE1_MELEE, 1.0f, false, false, M::STATE_FADE,
         B::STATE1_TELEPORT_AWAY_FROM_PLAYER},
        {"second: hold distance", 1, B::STATE_IDLE, 5.0f, false, false, M::STATE_HOLD_DISTANCE,
         B::STATE2_HOLD_DISTANCE},
        {"second: minions back when allowed", 1, B::STATE2_HOLD_DISTANCE, 5.0f, false, true,
         M::STATE_RESPAWNMINIONS, B::STATE2_RESPAWN_MINIONS},
        {"second: a living minion, fade away", 1, B::STATE2_HOLD_DISTANCE, 5.0f, true, true, M::STATE_FADE,
         B::STATE2_TELEPORT_AWAY_FROM_PLAYER},
        {"second: no minion and no leave, phase closer", 1, B::STATE2_HOLD_DISTANCE, 5.0f, false, false,
         M::STATE_PHASE, B::STATE2_PHAZE_CLOSER},
        {"second: walk after the phase", 1, B::STATE2_PHAZE_CLOSER, 5.0f, false, false, M::STATE_MOVE_DIRECT,
         B::STATE2_WALK_CLOSER},
        {"second: a living minion keeps it away", 1, B::STATE2_TELEPORT_AWAY_FROM_PLAYER, 5.0f, true, false,
         M::STATE_HOLD_DISTANCE, B::STATE2_HOLD_DISTANCE},
        {"third: minions back at once", 2, B::STATE3_HOLD_DISTANCE, 5.0f, false, false, M::STATE_RESPAWNMINIONS,
         B::STATE3_RESPAWN_MINIONS},
        {"third: a living minion, fade away", 2, B::STATE3_HOLD_DISTANCE, 5.0f, true, false, M::STATE_FADE,
         B::STATE3_TELEPORT_AWAY_FROM_PLAYER},
        {"third: hold after the strike", 2, B::STATE3_LIGHTNING, 5.0f, false, false, M::STATE_HOLD_DISTANCE,
         B::STATE3_HOLD_DISTANCE},
        {"first: teleport up at exactly three metres", 0, B::STATE1_WAIT, 3.0f, false, false, M::STATE_FADE,
         B::STATE1_TELEPORT_TO_PLAYER},
        {"first: the blow once walked into reach", 0, B::STATE1_MOVE_CLOSER, 1.0f, false, false, M::STATE_MELEE,
         B::STATE1_MELEE},
        {"first: the blow at once after a teleport into reach", 0, B::STATE1_TELEPORT_TO_PLAYER, 1.0f, false, false,
         M::STATE_MELEE, B::STATE1_MELEE},
        {"first: two seconds of looking after fading away", 0, B::STATE1_TELEPORT_AWAY_FROM_PLAYER, 5.0f, false,
         false, M::STATE_IDLE, B::STATE1_WAIT, 2.0f},
        {"first: a later stage's state asks nothing", 0, B::STATE2_HOLD_DISTANCE, 5.0f, false, false, none,
         B::STATE2_HOLD_DISTANCE},
        {"second: the blow once walked into reach", 1, B::STATE2_WALK_CLOSER, 1.0f, false, false, M::STATE_MELEE,
         B::STATE2_MELEE},
        {"second: no blow out of reach", 1, B::STATE2_WALK_CLOSER, 6.0f, false, false, none, B::STATE2_WALK_CLOSER},
        {"second: fade away after the blow", 1, B::STATE2_MELEE, 1.0f, false, false, M::STATE_FADE,
         B::STATE2_TELEPORT_AWAY_FROM_PLAYER},
        {"second: hold after the summoning", 1, B::STATE2_RESPAWN_MINIONS, 5.0f, false, false,
         M::STATE_HOLD_DISTANCE, B::STATE2_HOLD_DISTANCE},
        {"second: a low draw holds after fading away", 1, B::STATE2_TELEPORT_AWAY_FROM_PLAYER, 5.0f, false, false,
         M::STATE_HOLD_DISTANCE, B::STATE2_HOLD_DISTANCE, 0.0f, 0.45f},
        {"second: a high draw phases closer after fading away", 1, B::STATE2_TELEPORT_AWAY_FROM_PLAYER, 5.0f, false,
         false, M::STATE_PHASE, B::STATE2_PHAZE_CLOSER, 0.0f, 0.55f},
        {"third: hold distance", 2, B::STATE_IDLE, 5.0f, false, false, M::STATE_HOLD_DISTANCE,
         B::STATE3_HOLD_DISTANCE},
        {"third: walk up when near", 2, B::STATE3_HOLD_DISTANCE, 2.4f, false, false, M::STATE_MOVE_DIRECT,
         B::STATE3_MOVE_CLOSER, 0.0f, -1.0f, true},
        {"third: strike at exactly two and a half metres", 2, B::STATE3_HOLD_DISTANCE, 2.5f, false, false,
         M::STATE_LIGHTNING, B::STATE3_LIGHTNING, 0.0f, -1.0f, true},
        {"third: the blow once walked into reach", 2, B::STATE3_MOVE_CLOSER, 1.0f, false, false, M::STATE_MELEE,
         B::STATE3_MELEE},
        {"third: no blow out of reach", 2, B::STATE3_MOVE_CLOSER, 6.0f, false, false, none, B::STATE3_MOVE_CLOSER},
        {"third: fade away after the blow", 2, B::STATE3_MELEE, 1.0f, false, false, M::STATE_FADE,
         B::STATE3_TELEPORT_AWAY_FROM_PLAYER},
        {"third: a low draw holds after fading away", 2, B::STATE3_TELEPORT_AWAY_FROM_PLAYER, 5.0f, false, false,
         M::STATE_HOLD_DISTANCE, B::STATE3_HOLD_DISTANCE, 0.0f, 0.45f},
        {"third: a high draw strikes after fading away", 2, B::STATE3_TELEPORT_AWAY_FROM_PLAYER, 5.0f, false, false,
         M::STATE_LIGHTNING, B::STATE3_LIGHTNING, 0.0f, 0.55f},
        {"third: hold after the summoning", 2, B::STATE3_RESPAWN_MINIONS, 5.0f, false, false,
         M::STATE_HOLD_DISTANCE, B::STATE3_HOLD_DISTANCE},
    };
    for (const Case& c : cases)
    {
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, c.distance));
        // The minion is made in every row and killed where the row wants it dead. It stands well
        // away from the boss and the player, so it does not get in the way of the distances under
        // test.
        Climber* minion = Minion(boss, 0, Vector3(8.0f, 0.0f, 8.0f));
        if (!c.minionAlive)
            Kill(minion);
        // An update of no length lets the boss look up its named minion and put it on the list
        // without moving any timer. Whatever it requests on the way is dropped, and the row's
        // values are written only afterwards so that the update cannot change them.
        boss->Update(0.0f);
        ForgetRequest(boss);
        boss->currentStage = c.stage;
        boss->currentState = c.before;
        boss->canRespawnEnemies = c.canRespawn;
        boss->climbersSpawnedInStage3 = c.spawnedInThird;
        Running(boss, M::STATE_HOLD_DISTANCE);
        // CheckStartMove is called directly here, without BossFrame, so the distances have to be
        // measured by hand first.
        MeasureDistances(boss);
        // The small range keeps the draw on the intended side of one half: 0.45 to 0.49 for the
        // low rows, 0.55 to 0.59 for the high ones.
        if (c.draw >= 0.0f)
            SeedForDraw(c.draw, c.draw + 0.04f);
        boss->CheckStartMove();
        // Running left STATE_HOLD_DISTANCE as the next state, so an untouched machine looks like
        // one asked to hold. A real request to hold brings its own info, so hold without info
        // counts as nothing asked for.
        const M::State asked = boss->stateMachine->nextState == M::STATE_HOLD_DISTANCE &&
                                       boss->stateMachine->nextSwitchInfo == nullptr
                                   ? none
                                   : boss->stateMachine->nextState;
        EXPECT_EQ(asked, c.requested) << c.name;
        EXPECT_EQ(boss->currentState, c.after) << c.name;
        if (c.requested == M::STATE_PHASE)
        {
            const auto* phase = RequestInfo<EnemyPhaseSwitchInfo>(boss);
            ASSERT_NE(phase, nullptr);
            EXPECT_EQ(phase->type, EnemyPhaseState::MOVE_TO_PLAYER);
            // The phase is to end 1.5 m from the player, after which the table lets the boss walk
            // the rest.
            EXPECT_FLOAT_EQ(phase->targetDistance, 1.5f);
        }
        if (c.requested == M::STATE_HOLD_DISTANCE)
        {
            const auto* hold = RequestInfo<EnemyHoldDistanceSwitchInfo>(boss);
            ASSERT_NE(hold, nullptr);
            EXPECT_EQ(hold->holdDistanceType, EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
        }
        // The restart flag matters here because the boss may be asked to idle while it is idling
        // already.
        if (c.requested == M::STATE_IDLE)
        {
            const auto* idle = RequestInfo<EnemyIdleSwitchInfo>(boss);
            ASSERT_NE(idle, nullptr) << c.name;
            EXPECT_FLOAT_EQ(idle->idleTime, c.idleTime) << c.name;
            EXPECT_TRUE(idle->facePlayer) << c.name;
            EXPECT_TRUE(boss->stateMachine->restartIfNecessary) << c.name;
        }
        if (c.requested == M::STATE_FADE)
        {
            // Up to the player in front of him, or away from him but not home.
            const bool upToPlayer = c.before == B::STATE1_WAIT;
            // Of the fading rows, those that start from STATE1_WAIT are the approach; the others
            // follow a blow or a living minion and lead away.
            const auto* fade = RequestInfo<EnemyFadeSwitchInfo>(boss);
            ASSERT_NE(fade, nullptr) << c.name;
            EXPECT_EQ(fade->fademode, upToPlayer ? FADE_OUT_ATTACK : FADE_OUT) << c.name;
            EXPECT_TRUE(fade->teleportOnFadeOut) << c.name;
            EXPECT_FALSE(fade->teleportToOrigin) << c.name;
            EXPECT_TRUE(fade->useTeleportAnim) << c.name;
            EXPECT_EQ(fade->teleportInFrontOfPlayer, upToPlayer) << c.name;
        }
        if (c.requested == M::STATE_LIGHTNING)
        {
            // The impact ring goes with a strike from holding distance only.
            const auto* strike = RequestInfo<EnemyLightningSwitchInfo>(boss);
            if (c.before == B::STATE3_HOLD_DISTANCE)
            {
                ASSERT_NE(strike, nullptr) << c.name;
                EXPECT_EQ(strike->hitShockwave, boss->lightningWave) << c.name;
            }
            else
            {
                EXPECT_EQ(boss->stateMachine->nextSwitchInfo, nullptr) << c.name;
            }
            // The requested value is read, not the current one, because no time has passed in
            // which the fader could have moved towards it.
            EXPECT_FLOAT_EQ(boss->lightningFx.lightningScreenFader.GetRequestedValue(), boss->lightningFx.maxScreenAlpha)
                << c.name << ": the effect starts with the request";
        }
        // Destroys this row's boss and minion, so the next row starts in an empty arena.
        made.clear();
    }
}

// Follows one minion's death through the countdown and then through repeated decisions, where the
// boss's own flags carry over from one decision to the next.
TEST_F(CampBossTest, MinionsComeBackOnceInTheSecondStageAfterTheCountdownAndOnceInTheThirdAtOnce)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    Climber* minion = Minion(boss, 0, Vector3(6.0f, 0.0f, 6.0f));
    boss->Update(0.0f);
    EnemyRespawnMinionsState* respawn = boss->GetRespawnState();
    ASSERT_NE(respawn, nullptr);
    // The second name was left unset and must not add an empty entry to the list.
    ASSERT_EQ(respawn->toRespawnEnemies.size(), 1u) << "one minion named, one listed";
    EXPECT_EQ(respawn->toRespawnEnemies[0], minion);

    // Its death starts the countdown of 15 s.
    Kill(minion);
    ForgetRequest(boss);
    // Steps of a whole second count the time exactly: after fourteen the permission must still be
    // missing, and the fifteenth must bring it.
    for (int second = 0; second < 14; ++second)
        boss->Update(1.0f);
    EXPECT_FALSE(boss->canRespawnEnemies) << "14 s after";
    boss->Update(1.0f);
    EXPECT_TRUE(boss->canRespawnEnemies) << "15 s after";

    // Makes one decision from the given stage and boss state and returns what the machine was
    // asked for. It leaves canRespawnEnemies alone, so the checks between the calls can see
    // whether a decision used it up. The summoning itself is not run, so the minion stays dead
    // throughout.
    auto decide = [&](int stage, B::BossState from) {
        ForgetRequest(boss);
        Running(boss, M::STATE_HOLD_DISTANCE);
        boss->currentStage = stage;
        boss->currentState = from;
        MeasureDistances(boss);
        boss->CheckStartMove();
        return boss->stateMachine->nextState;
    };
    EXPECT_EQ(decide(1, B::STATE2_HOLD_DISTANCE), M::STATE_RESPAWNMINIONS);
    EXPECT_FALSE(boss->canRespawnEnemies) << "the permission is used";
    // Granted again by hand, so that a refusal now can come only from the stage's own limit of one
    // summoning. With the minion dead the boss phases closer instead.
    boss->canRespawnEnemies = true;
    EXPECT_EQ(decide(1, B::STATE2_HOLD_DISTANCE), M::STATE_PHASE) << "only once in the second stage";

    // Taken away again, to show that the third stage summons without it.
    boss->canRespawnEnemies = false;
    EXPECT_EQ(decide(2, B::STATE3_HOLD_DISTANCE), M::STATE_RESPAWNMINIONS) << "the third stage needs no countdown";
    // The flag set by the first summoning now blocks a second one, and at 5 m, beyond the 2.5 m
    // limit, the boss strikes instead.
    EXPECT_EQ(decide(2, B::STATE3_HOLD_DISTANCE), M::STATE_LIGHTNING) << "and calls them once";
}

// The boss keeps plain pointers to its minions, so a minion that is destroyed has to vanish from
// the list or the next look at it would read freed memory.
TEST_F(CampBossTest, ADeletedMinionLeavesTheListAndCountsAsDead)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    Minion(boss, 0, Vector3(6.0f, 0.0f, 6.0f));
    Climber* second = Minion(boss, 1, Vector3(-6.0f, 0.0f, 6.0f));
    boss->Update(0.0f);
    EnemyRespawnMinionsState* respawn = boss->GetRespawnState();
    ASSERT_EQ(respawn->toRespawnEnemies.size(), 2u);
    EXPECT_EQ(respawn->toRespawnEnemies[1], second);
    EXPECT_TRUE(boss->IsMinionAlive());
    // The boss was made first and stands at the front, so erasing from the second entry on
    // destroys both minions and leaves the boss.
    made.erase(made.begin() + 1, made.end()); // both minions go with the level
    // Checked before any further update: the entries go when the minions are destroyed, not when
    // the boss next looks for them.
    EXPECT_TRUE(respawn->toRespawnEnemies.empty());
    EXPECT_FALSE(boss->IsMinionAlive());
    EXPECT_FALSE(boss->stateMachine->CheckCanStart(M::STATE_RESPAWNMINIONS)) << "nobody to bring back";
    // The boss still holds both names, and an update must cope with finding nobody who bears them.
    boss->Update(DT);
}

// Runs the real summoning state rather than only its request, and checks how long it takes, where
// the minions land and when the boss decides again.
TEST_F(CampBossTest, TheMinionsComeBackBesideTheBossOnTheGroundAlternatelyLeftAndRight)
{
    // The boss hangs a metre up; the player stands towards -z.
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 1.0f, 5.0f));
    // A braced list is evaluated from left to right, so the first minion is made and named before
    // the second.
    std::vector<Climber*> two = {Minion(boss, 0, Vector3(6.0f, 0.0f, 6.0f)),
                                 Minion(boss, 1, Vector3(-6.0f, 0.0f, 6.0f))};
    boss->Update(0.0f);
    for (Climber* minion : two)
        Kill(minion);
    ForgetRequest(boss);
    Running(boss, M::STATE_HOLD_DISTANCE);
    // SetState is used here and not Running, because the state has to be properly entered for its
    // preparation to start. The frame of no length that follows carries out the switch without
    // using up time.
    boss->stateMachine->SetState(M::STATE_RESPAWNMINIONS, nullptr);
    Frame(boss, 0.0f);
    auto& respawn = *boss->GetRespawnState();
    int frames = 0;
    // The limit of 200 frames keeps the test from hanging if the preparation does not end; the
    // time check below then fails.
    while (respawn.subState == EnemyRespawnMinionsState::SUBSTATE_PREPARE && frames < 200)
    {
        Frame(boss);
        ++frames;
    }
    // The frame count turned into seconds may be off by one and a half frames, as the phases end
    // on whole frames.
    EXPECT_NEAR(frames * DT, 1.5f, 1.5f * DT) << "the preparation and the respawn time";
    // The angle of the direction from the boss to the player, against which the side of each
    // minion is measured.
    const float heading = Math::GetAngleY(Vector3(0.0f, 0.0f, -1.0f));
    for (size_t i = 0; i < two.size(); ++i)
    {
        EXPECT_TRUE(two[i]->IsAlive()) << i;
        const Vector3 at = two[i]->GetPosition();
        EXPECT_NEAR(at.y, 0.0f, 1e-3f) << i << ": on the ground";
        Vector3 offset = at - boss->GetPosition();
        // The distance is measured flat. The boss hangs a metre above the minions, so with the
        // height included 1.5 m would come out as about 1.8 m.
        offset.y = 0.0f;
        EXPECT_NEAR(offset.Length(), 1.5f, 1e-3f) << i;
        // The difference of two angles can be off by a full turn, so it is brought into the range
        // from -pi to pi. A difference of two pi minus 0.3, for example, becomes -0.3, which shows
        // the true side.
        float side = Math::GetAngleY(offset) - heading;
        while (side > Math::PI)
            side -= Math::DOUBLE_PI;
        while (side < -Math::PI)
            side += Math::DOUBLE_PI;
        // Entries with an even index must lie on the positive side and odd ones on the negative.
        // Multiplying by the sign lets one pair of limits, 0.2 to 0.5 radians, serve both.
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        EXPECT_GE(side * sign, 0.2f - 1e-4f) << i;
        EXPECT_LE(side * sign, 0.5f + 1e-4f) << i;
    }
    ForgetRequest(boss);
    // The state was started by hand and not by a decision, so the boss's own stage and state are
    // set to what the decision would have left. From these the table leads on to holding the
    // distance.
    boss->currentStage = 1;
    boss->currentState = B::STATE2_RESPAWN_MINIONS;
    frames = 0;
    while (!Requested(boss, M::STATE_HOLD_DISTANCE) && frames < 100)
    {
        Frame(boss);
        ++frames;
    }
    // Counted from the moment the minions appeared, not from the start of the summoning.
    EXPECT_NEAR(frames * DT, 0.5f, 1.5f * DT) << "the boss decides again half a second later";
}

// Holding distance is the counterexample: the same hit there must bring the hit reaction, which
// shows that the summoning and the strike are what suppress it.
TEST_F(CampBossTest, HitsWhileSummoningOrStrikingOnlyShowParticles)
{
    for (const M::State running : {M::STATE_RESPAWNMINIONS, M::STATE_LIGHTNING, M::STATE_HOLD_DISTANCE})
    {
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
        Running(boss, running);
        boss->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss->GetPosition());
        EXPECT_EQ(Requested(boss, M::STATE_HIT), running == M::STATE_HOLD_DISTANCE) << running;
        ForgetRequest(boss);
        made.clear();
    }
}

// The boss remembers its last free position and is put back there when its box would overlap the
// player.
TEST_F(CampBossTest, TheBoxNeverLetsTheBossStepIntoThePlayer)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 3.0f));
    // Paused, so that the boss does not walk by itself and the positions below change only through
    // SetPosition and the box.
    boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
    // The first frame at 3 m gives the boss a free position to fall back on.
    BossFrame(boss);
    const Vector3 kept = boss->GetPosition();
    ASSERT_NEAR((kept - Vector3(0.0f, 0.0f, 3.0f)).Length(), 0.0f, 1e-4f);
    // At 0.6 m the boss's box reaches the player, so the frame must put it back to the kept 3 m.
    boss->SetPosition(Vector3(0.0f, 0.0f, 0.6f));
    BossFrame(boss);
    EXPECT_NEAR((boss->GetPosition() - kept).Length(), 0.0f, 1e-4f) << "stepping into the player is undone";
    // The step back to 2 m shows that the boss is not simply pinned to the old position.
    boss->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
    BossFrame(boss);
    EXPECT_NEAR((boss->GetPosition() - Vector3(0.0f, 0.0f, 2.0f)).Length(), 0.0f, 1e-4f) << "a free step stays";
}

// Writes the save data, changes the fields and reads it back. The respawn time must return from
// the text, while stage, state and timer start afresh.
TEST_F(CampBossTest, SaveDataKeepsTheRespawnTimeAndReadingStartsTheFightOver)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    boss->respawnTime = 7.5f;
    SerializationTest::StringFile saved;
    {
        AsciiSerializer writer(&saved, true);
        boss->SerializeSaveData(&writer, "boss");
    }
    EXPECT_NE(saved.text.find("RespawnTime"), std::string::npos);
    // An opened section that was not closed would leave the counts of braces unequal and spoil the
    // reading of whatever follows.
    EXPECT_EQ(std::count(saved.text.begin(), saved.text.end(), '{'), std::count(saved.text.begin(), saved.text.end(), '}'))
        << "every section is closed";
    // Every field checked below is changed after saving, so the expected values can come only from
    // the reading.
    boss->respawnTime = 15.0f;
    boss->currentStage = 2;
    boss->currentState = B::STATE3_LIGHTNING;
    boss->respawnTimer = 3.0f;
    {
        SerializationTest::StringFile source(saved.text);
        AsciiSerializer reader(&source, false);
        boss->SerializeSaveData(&reader, "boss");
    }
    EXPECT_FLOAT_EQ(boss->respawnTime, 7.5f);
    EXPECT_EQ(boss->currentStage, 0);
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
    EXPECT_FLOAT_EQ(boss->respawnTimer, 0.0f);
}

// Resets, updates and destroys a boss while the player's singleton pointer is null, as can happen
// while a level is loaded or left.
TEST_F(CampBossTest, WithoutAPlayerTheBossResetsUpdatesAndGoes)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    boss->currentStage = 2;
    // The pointer is put back at the end. The checks in between are expectations and not
    // assertions, because an assertion would leave the test early and the pointer null.
    Player* kept = Player::singletonPointer;
    Player::singletonPointer = nullptr;
    boss->Reset();
    EXPECT_EQ(boss->currentStage, 0);
    boss->Update(DT);
    // The boss is destroyed before the pointer returns, so its destruction too has to manage
    // without a player.
    made.clear();
    Player::singletonPointer = kept;
}

TEST_F(CampBossTest, TheLevelKeysNameTheMinionsTheCountdownTheRingsAndTheBolts)
{
    // The named minions are listed first one first.
    Climber* second = Spawn<Climber>(Vector3(-6.0f, 0.0f, 6.0f));
    // The second minion is made before the first, so a list in order of making would fail the
    // check at the end.
    second->SetName("CampSecond");
    Climber* first = Spawn<Climber>(Vector3(6.0f, 0.0f, 6.0f));
    first->SetName("CampFirst");
    HeardCampBoss* written = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    written->firstMinion = String("CampFirst");
    written->secondMinion = String("CampSecond");
    written->respawnTime = 11.5f;
    // The two rings get different radii, so that reading one into the other would show.
    written->lightningWave->parameters.startRadius = 1.25f;
    written->landWave->parameters.startRadius = 2.75f;
    written->lightningFx.maxScreenAlpha = 0.55f;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        written->Serialize(&writer, "boss");
    }
    // The keys are searched for with their quotes and brackets, so a longer key that merely
    // contains one of the names does not pass.
    for (const char* key : {"[CampBoss] \"boss\"", "\"First minion\"", "\"Second minion\"", "\"respawnTime\"",
                            "\"Lightning Shockwave\"", "\"Land Shockwave\"", "[Lightnings]"})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
    EXPECT_EQ(std::count(file.text.begin(), file.text.end(), '{'), std::count(file.text.begin(), file.text.end(), '}'))
        << "every section is closed";

    // A second boss does the reading, so nothing can be left over from the one that wrote.
    HeardCampBoss* read = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    {
        SerializationTest::StringFile source(file.text);
        AsciiSerializer reader(&source, false);
        ScopedReportCapture quiet;
        read->Serialize(&reader, "boss");
    }
    EXPECT_FLOAT_EQ(read->respawnTime, 11.5f);
    EXPECT_FLOAT_EQ(read->lightningWave->parameters.startRadius, 1.25f);
    EXPECT_FLOAT_EQ(read->landWave->parameters.startRadius, 2.75f);
    EXPECT_FLOAT_EQ(read->lightningFx.maxScreenAlpha, 0.55f);
    // Reading brings only the names; the list of climbers is filled by the update that looks them
    // up.
    read->Update(0.0f);
    const std::vector<Enemy*>& listed = read->GetRespawnState()->toRespawnEnemies;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], first);
    EXPECT_EQ(listed[1], second);
}

TEST_F(CampBossTest, ItIsMadeAsTheCampBossWithItsOwnStatesAndNoBodyParticles)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(boss->GetType(), EnemySettings::ENEMY_CAMPBOSS);
    EXPECT_FLOAT_EQ(boss->GetBoundingSphere().radius, 10.0f);
    EXPECT_FALSE(boss->useNormalParticleEffect) << "no haze of particles round the body";
    EXPECT_TRUE(boss->IsUsingSaveData());
    // These are the states the decision table requests beyond the common ones. Without an
    // implementation a request for one of them could not be carried out.
    for (const M::State state : {M::STATE_LIGHTNING, M::STATE_PHASE, M::STATE_RESPAWNMINIONS})
        EXPECT_NE(boss->stateMachine->GetStateImplementation(state), nullptr) << state;
}

// Uses a ray to check that the box is really in the physics world, rather than trusting the
// pointer.
TEST_F(CampBossTest, ItsBoxLeavesTheWorldWithItAndComesBackWhenItIsMadeAgain)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    ASSERT_NE(boss->collisionObject, nullptr);
    // No update runs in this test, so the box is moved to the boss by hand.
    boss->collisionObject->SetPosition(boss->GetPosition());
    // A ray across the box at knee height.
    auto blocked = [] {
        // The ray runs from x = -3 to x = 3 through the boss's place at z = 5. That it is free
        // once the boss is destroyed shows that nothing else stands in its way.
        RaycastResult hit;
        return Physics::Instance().FindFirstIntersection(Vector3(-3.0f, 1.0f, 5.0f), Vector3(3.0f, 1.0f, 5.0f), hit,
                                                         Physics::COLLISION_FILTER_ALL);
    };
    EXPECT_TRUE(blocked());
    boss->Destroy();
    EXPECT_FALSE(blocked());
    {
        ScopedReportCapture quiet;
        boss->Create();
    }
    EXPECT_TRUE(blocked());
}

// Checks that the effect runs on only while the boss is in its striking state and alive; in the
// other rows the clock stands still and the bolts stay off.
TEST_F(CampBossTest, TheStrikesLookRunsWhileTheBossStrikesAliveAimedAtThePlayerAndItsDeathDropsIt)
{
    struct Case
    {
        const char* name;
        B::BossState state;
        // The machine's state, apart from the boss's own. In the last row the boss still believes
        // it is striking while the machine is already in death, and death must win.
        M::State running;
        bool active;
    };
    const Case cases[] = {
        {"striking", B::STATE3_LIGHTNING, M::STATE_HOLD_DISTANCE, true},
        {"holding distance", B::STATE3_HOLD_DISTANCE, M::STATE_HOLD_DISTANCE, false},
        {"dying mid-strike", B::STATE3_LIGHTNING, M::STATE_DEATH, false},
    };
    // Off the axis in both x and z, so that a bolt aimed at the origin or straight ahead of the
    // boss would miss the expected place.
    const Vector3 stand(1.5f, 0.0f, 0.5f);
    for (const Case& c : cases)
    {
        PlacePlayer(stand);
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        boss->currentStage = 2;
        boss->currentState = c.state;
        Running(boss, c.running);
        // The effect is started by hand, because the boss was put into its state without a
        // decision and so nothing has started it.
        boss->lightningFx.OnStart();
        // The right bolt rises to the sky over the target.
        boss->lightningFx.totalLightningTime = 3.6f;
        BossFrame(boss);
        // The clock was set to 3.6 s, so any later time means that the frame moved the effect on.
        EXPECT_EQ(boss->lightningFx.totalLightningTime > 3.6f, c.active) << c.name;
        const Lightning* right = boss->lightningFx.lightnings[LightningAttackFx::RIGHT];
        EXPECT_EQ(right->IsActive(), c.active) << c.name;
        if (c.active)
        {
            // With the player at (1.5, 0, 0.5) the bolt's second point must lie at (1.5, 20, 0.5),
            // straight above him.
            EXPECT_TRUE(right->GetSubPosition(1).Equals(stand + Vector3(0.0f, 20.0f, 0.0f), 1e-4f))
                << c.name << ": no strike running, the player is the target";
            // The boss dies: darkening and light go at once.
            EXPECT_GT(boss->lightningFx.GetEffectFactor(), 0.0f);
            // The darkening was seen above zero just before, so the zeros that follow are the work
            // of the death and not of an effect that had yet to begin.
            boss->OnDeath(false);
            EXPECT_FLOAT_EQ(boss->lightningFx.GetEffectFactor(), 0.0f);
            EXPECT_FLOAT_EQ(boss->lightningFx.lightningScreenFader.GetValue(), 0.0f);
            EXPECT_FALSE(right->IsActive());
        }
        ForgetRequest(boss);
        made.clear();
    }
}

// A sync point reached in a walk or a turn sets the animation to walking, while the other
// animations in the table stay as they are.
TEST_F(CampBossTest, AWalksOrTurnsSyncPointsKeepItWalking)
{
    struct Case
    {
        EnemyAnimationController::AnimationId playing;
        EnemyAnimationController::AnimationId after;
    };
    using A = EnemyAnimationController;
    const Case cases[] = {
        {A::ANIM_WALK, A::ANIM_WALK},          {A::ANIM_TURN_RIGHT_90, A::ANIM_WALK}, {A::ANIM_TURN_LEFT_90, A::ANIM_WALK},
        {A::ANIM_TURN_180, A::ANIM_WALK},      {A::ANIM_IDLE, A::ANIM_IDLE},          {A::ANIM_MELEE_HEAVY, A::ANIM_MELEE_HEAVY},
    };
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 5.0f));
    AnimationSyncPointInfo info;
    // The boss compares the model of a sync point with its own, so the info has to name this
    // boss's figure.
    info.model = boss->GetModel();
    // The name matches neither "step" nor "land", so no sound or ring comes into the test.
    AnimationSyncPoint point(AnimationSyncPoint::ASPT_SOUND_EVENT, 0.5f, "nothing");
    for (const Case& c : cases)
    {
        // Written directly rather than requested, so the check depends on nothing but the sync
        // point.
        boss->currentAnim = c.playing;
        boss->Notify(&point, &info);
        EXPECT_EQ(boss->currentAnim, c.after) << c.playing;
    }
}

// Two bosses with figures share the same kind of sync point; each must answer only to its own
// model.
TEST_F(CampBossTest, AnotherFiguresLandingFiresNoRing)
{
    CampBoss* boss = SpawnFigure<CampBoss>(Vector3(0.0f, 0.0f, 5.0f));
    CampBoss* other = SpawnFigure<CampBoss>(Vector3(4.0f, 0.0f, 5.0f));
    // If both had the same model, or none, the test could not tell the two figures apart.
    ASSERT_NE(other->GetModel(), boss->GetModel());
    AnimationSyncPointInfo info;
    info.model = other->GetModel();
    AnimationSyncPoint land(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.9f, "land");
    boss->Notify(&land, &info);
    EXPECT_FALSE(boss->landWave->IsActive());
    // The very same sync point now fires the ring, so the model alone made the difference.
    info.model = boss->GetModel();
    boss->Notify(&land, &info);
    EXPECT_TRUE(boss->landWave->IsActive());
}

// Uses the real figure and its animation, so the bone names and the sync point inside the
// animation data are checked along with the code.
TEST_F(CampBossTest, ItsFigureFindsItsBonesAndItsLandingFiresTheRing)
{
    CampBoss* boss = SpawnFigure<CampBoss>(Vector3(0.0f, 0.0f, 5.0f));
    ASSERT_NE(boss->GetModel(), nullptr);
    // A bone that was not found would leave a negative index.
    EXPECT_GE(boss->senseBoneIndex, 0) << "bjSpine5";
    EXPECT_EQ(boss->senseCylinderBoneIdx, boss->senseBoneIndex);
    EXPECT_NEAR(boss->GetModel()->GetScale().x, 1.15f, 1e-5f);
    EXPECT_GE(boss->lightningFx.boneIndexClaw[LightningAttackFx::RIGHT], 0) << "bjRightHand";
    EXPECT_GE(boss->lightningFx.boneIndexClaw[LightningAttackFx::LEFT], 0) << "bjLeftHand";
    EXPECT_FLOAT_EQ(boss->lightningFx.hitRadius, 2.0f);
    boss->RequestAnimation(EnemyAnimationController::ANIM_TELEPORT_IN, true);
    // Plays the animation by moving first the model and then the animation system on by one frame,
    // without updating the boss. The ring can therefore come only from the sync point.
    auto frames = [boss](int count) {
        for (int frame = 0; frame < count; ++frame)
        {
            boss->GetModel()->Update(DT);
            AnimationSystem::Instance().Update(DT);
        }
    };
    // The landing has to fall between the 26th and the 35th frame: nothing after 25, the ring
    // after ten more.
    frames(25);
    EXPECT_FALSE(boss->landWave->IsActive()) << "still in the air";
    frames(10);
    EXPECT_TRUE(boss->landWave->IsActive()) << "\"land\" of \"jumpIn\"";
    // The ring starts 0.3 m above the boss's position.
    EXPECT_NEAR((boss->landWave->GetPosition() - Vector3(0.0f, 0.3f, 5.0f)).Length(), 0.0f, 1e-4f);
}

// ---- The strike ---------------------------------------------------------------------------------

class CampStrikeTest : public CampBossTest
{
protected:
    // Opens the image parameters if nobody has yet, and raises the limit on the shaking to 1 for
    // the length of a test. The old limit is kept, since these parameters are shared by the whole
    // program.
    CampStrikeTest()
    {
        VisualFxImageSpace& space = VisualFxImageSpace::Instance();
        ownImageSpace = space.GetParameters() == nullptr;
        if (ownImageSpace)
            space.Init();
        ImageSpaceParameters& image = *space.GetParameters();
        savedMaxShake = image.global->maxShakeStrength;
        image.global->maxShakeStrength = 1.0f;
    }
    // The shared values are put back while the parameters still exist, and the image space is
    // closed only if this fixture opened it. The strike's flash lasts 0.01 + 0.2 + 0.6 = 0.81 s,
    // so the step of two seconds sees it out.
    ~CampStrikeTest() override
    {
        ImageSpaceParameters& image = *VisualFxImageSpace::Instance().GetParameters();
        image.global->maxShakeStrength = savedMaxShake;
        image.SetAdditionalScreenShake(0.0f, 0.0f);
        if (ownImageSpace)
            VisualFxImageSpace::Instance().Exit();
        // The strike's flash and the fader run out.
        ScreenFader::Instance().Update(2.0f);
        ScreenFader::Instance().SetAlpha(1.0f);
    }
    // The screen shake the strike asks for last.
    static float RequestedShake()
    {
        // The requested value shows what was asked for at once, without waiting for the shaking to
        // reach it.
        return VisualFxImageSpace::Instance().GetParameters()->local->shakeAdditionalStrength.GetRequestedValue();
    }
    // A third-stage boss 4 m from the player, deciding to strike.
    HeardCampBoss* Striker()
    {
        // Prepares the request and stops there: the machine enters the strike at the next frame.
        // At 4 m the boss is past the 2.5 m limit, and with its climbers marked as already
        // summoned the decision can only be the strike.
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 4.0f));
        boss->Update(0.0f);
        ForgetRequest(boss);
        boss->currentStage = 2;
        boss->currentState = B::STATE3_HOLD_DISTANCE;
        boss->climbersSpawnedInStage3 = true;
        Running(boss, M::STATE_HOLD_DISTANCE);
        MeasureDistances(boss);
        boss->CheckStartMove();
        // Expectations, because an assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(Requested(boss, M::STATE_LIGHTNING));
        EXPECT_EQ(boss->currentState, B::STATE3_LIGHTNING);
        return boss;
    }
    EnemyLightningState& Strike(Enemy* boss)
    {
        // Taken from the table of states, so it is valid whether or not the strike is the running
        // state.
        return *static_cast<EnemyLightningState*>(boss->stateMachine->enemyStates[M::STATE_LIGHTNING]);
    }
    bool ownImageSpace = false;
    float savedMaxShake = 0.0f;
};

// Follows one whole strike on a single clock: the aim that follows and then freezes, the bolts,
// the hit, the flash, the ring and the return to holding distance.
TEST_F(CampStrikeTest, TheBoltLandsOnTheAimFrozenTwoSecondsIntoThePreparation)
{
    struct Case
    {
        const char* name;
        // The aim freezes at (0, 0, 0.5) and the radius is 2 m. At x = 1.9 the player is still
        // hit, at x = 2.6 he is not.
        Vector3 lateStand; // where the player goes after the aim froze
        bool hit;
    };
    const Case cases[] = {
        {"still inside the radius", Vector3(1.9f, 0.0f, 0.5f), true},
        {"stepped out of the radius", Vector3(2.6f, 0.0f, 0.5f), false},
    };
    for (const Case& c : cases)
    {
        // The case before may have moved and hurt the player, so his place, his pending hit and
        // his life are set back.
        PlacePlayer(Vector3::ZERO);
        ForgetPendingHit();
        player->currentLife = player->currentMaximumLife;
        HeardCampBoss* boss = Striker();
        // A frame of no length enters the strike, so the clock below starts together with the
        // preparation.
        BossFrame(boss, 0.0f);
        ASSERT_EQ(boss->GetCurrentState(), M::STATE_LIGHTNING) << c.name;
        EnemyLightningState& strike = Strike(boss);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_LIGHTNING_PREPARE), 1);
        EXPECT_FLOAT_EQ(strike.hitRadius, 2.0f);
        EXPECT_EQ(strike.hitShockwave, boss->lightningWave) << "the decision's impact ring";
        EXPECT_FLOAT_EQ(RequestedShake(), 3.0f) << "the preparation shakes";

        // Seconds since the strike was entered, moved on by the same step as the boss.
        float t = 0.0f;
        auto frame = [&] {
            BossFrame(boss);
            t += DT;
        };
        auto runTo = [&](float until) {
            // The small margin keeps the rounding summed up in t from adding a frame too many. A
            // time already passed runs nothing.
            while (t < until - 1e-4f)
                frame();
        };
        // The aim follows the player until two seconds in...
        runTo(1.0f);
        PlacePlayer(Vector3(0.0f, 0.0f, 0.5f));
        runTo(1.9f);
        EXPECT_NEAR((strike.aimPosition - Vector3(0.0f, 0.0f, 0.5f)).Length(), 0.0f, 1e-4f) << c.name;
        // ...then stays.
        runTo(2.1f);
        PlacePlayer(c.lateStand);
        runTo(2.9f);
        EXPECT_NEAR((strike.aimPosition - Vector3(0.0f, 0.0f, 0.5f)).Length(), 0.0f, 1e-4f) << c.name;
        EXPECT_EQ(strike.subState, EnemyLightningState::SUBSTATE_PREPARE) << "three seconds of preparation";
        runTo(3.1f);
        EXPECT_NE(strike.subState, EnemyLightningState::SUBSTATE_PREPARE);

        // The effect strikes from 0.4 s into the attack.
        while (strike.subState != EnemyLightningState::SUBSTATE_ATTACK && t < 4.0f)
            frame();
        // The change is seen only after the frame that made it, so the attack began one frame
        // earlier.
        const float attackStart = t - DT;
        // 0.3 s shows no bolt yet and 0.5 s shows one, which encloses the 0.4 s.
        runTo(attackStart + 0.3f);
        EXPECT_FLOAT_EQ(boss->lightningFx.lightningStrikeTime, 0.0f);
        runTo(attackStart + 0.5f);
        EXPECT_GT(boss->lightningFx.lightningStrikeTime, 0.0f);

        // Two seconds into the attack: one hit for a player still inside, a flash and the ring either way.
        const float lifeBefore = player->currentLife;
        while (!strike.strikeDone && t < 8.0f)
            frame();
        EXPECT_NEAR(strike.strikeTime, 2.0f, 1.5f * DT);
        // The hit is read as the request waiting at the player, before he reacts to it.
        const PlayerHitSwitchInfo* hit = PendingHit();
        EXPECT_EQ(hit != nullptr, c.hit) << c.name;
        if (hit != nullptr)
        {
            EXPECT_EQ(hit->hitType, Player::HITTYPE_LIGHTNING);
            // The blow pushes straight up, whatever side the boss stands on.
            EXPECT_NEAR((hit->hitDirection - Vector3::Y_AXIS).Length(), 0.0f, 1e-6f);
            EXPECT_FLOAT_EQ(hit->damage, 0.3f);
        }
        EXPECT_FLOAT_EQ(RequestedShake(), 10.0f) << "the strike shakes harder";
        // A white flash: in over 0.01 s, 0.2 s full, out over 0.6 s.
        ScreenFader& fader = ScreenFader::Instance();
        EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEIN) << c.name;
        // The fader is stepped by hand from here on, because the boss's frames do not move it.
        fader.Update(0.01f);
        EXPECT_NEAR(fader.GetFlashOpacity(), 1.0f, 1e-4f);
        fader.Update(0.19f);
        EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
        // 0.19 + 0.21 s overshoots the 0.2 s of full white by far, but the fade out starts from
        // its beginning: after 0.3 of its 0.6 s the opacity is one half. Had the surplus been
        // carried over, it would be about 0.17.
        fader.Update(0.21f);
        EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEOUT);
        fader.Update(0.3f);
        EXPECT_NEAR(fader.GetFlashOpacity(), 0.5f, 0.01f) << "half way out";
        EXPECT_TRUE(boss->lightningWave->IsActive());
        // The ring lies 0.2 m above the frozen aim, not where the player went afterwards.
        EXPECT_NEAR((boss->lightningWave->GetPosition() - Vector3(0.0f, 0.2f, 0.5f)).Length(), 0.0f, 1e-4f);
        const float lifeAfter = player->currentLife;
        EXPECT_EQ(lifeAfter < lifeBefore, c.hit);
        // Another second inside the same attack shows that the strike does not hit again once
        // strikeDone is set.
        runTo(t + 1.0f);
        EXPECT_FLOAT_EQ(player->currentLife, lifeAfter) << "hit once";

        // The attack ends after 3.5 s: the boss holds its distance again, and
        // the next strike prepares as long as this one took.
        ForgetRequest(boss);
        // While the strike runs it remains the next state, so the loop ends when the boss asks for
        // something else, or at twelve seconds.
        while (boss->stateMachine->nextState == M::STATE_LIGHTNING && t < 12.0f)
            frame();
        EXPECT_NEAR(t - attackStart, 3.5f, 2.0f * DT);
        EXPECT_TRUE(Requested(boss, M::STATE_HOLD_DISTANCE));
        EXPECT_EQ(boss->currentState, B::STATE3_HOLD_DISTANCE);
        EXPECT_NEAR(strike.prepareTime, 3.0f, 1.5f * DT);
        EXPECT_FLOAT_EQ(RequestedShake(), 0.0f) << "the shaking stops with the strike";
        ForgetRequest(boss);
        made.clear();
    }
}

// Checks the decision made as a hit reaction ends. A low draw attacks from the second stage on,
// and in the third the player must also be far enough away.
TEST_F(CampStrikeTest, AfterAHitAFarPlayerMayDrawAStrikeOtherwiseTheBossFadesAway)
{
    struct Case
    {
        int stage;
        float distance;
        float draw;
        M::State requested;
        B::BossState after;
    };
    // With the same draw of 0.2 the third stage strikes at 3.6 m but fades at 3.5 and 3.4 m, so
    // the distance has to be greater than 3.5 m. A draw of 0.7 fades at any stage tried here.
    const Case cases[] = {
        {0, 5.0f, 0.2f, M::STATE_FADE, B::STATE_IDLE},
        {1, 5.0f, 0.2f, M::STATE_PHASE, B::STATE2_PHAZE_CLOSER},
        {1, 5.0f, 0.7f, M::STATE_FADE, B::STATE_IDLE},
        {2, 3.6f, 0.2f, M::STATE_LIGHTNING, B::STATE3_LIGHTNING},
        {2, 3.4f, 0.2f, M::STATE_FADE, B::STATE_IDLE},
        {2, 3.5f, 0.2f, M::STATE_FADE, B::STATE_IDLE},
        {2, 5.0f, 0.7f, M::STATE_FADE, B::STATE_IDLE},
    };
    for (const Case& c : cases)
    {
        HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, c.distance));
        boss->currentStage = c.stage;
        // The decision belongs to the end of a hit, so the machine is shown as running that state.
        Running(boss, M::STATE_HIT);
        MeasureDistances(boss);
        SeedForDraw(c.draw, c.draw + 0.05f);
        // True in all rows: the boss has chosen its next action itself, whichever it was.
        EXPECT_TRUE(boss->CheckAfterHitAction());
        EXPECT_EQ(boss->stateMachine->nextState, c.requested) << c.stage << " at " << c.distance;
        EXPECT_EQ(boss->currentState, c.after);
        if (c.requested == M::STATE_LIGHTNING)
        {
            const auto* info = RequestInfo<EnemyLightningSwitchInfo>(boss);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->hitShockwave, boss->lightningWave);
        }
        if (c.requested == M::STATE_FADE)
        {
            // Away, not home.
            const auto* fade = RequestInfo<EnemyFadeSwitchInfo>(boss);
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->fademode, FADE_OUT);
            EXPECT_TRUE(fade->teleportOnFadeOut);
            EXPECT_FALSE(fade->teleportToOrigin);
            EXPECT_TRUE(fade->useTeleportAnim);
        }
        ForgetRequest(boss);
        made.clear();
    }
}

// ---- Sync points and sounds ---------------------------------------------------------------------

class CampBossSoundTest : public CampBossTest
{
protected:
    // The sounds start in the constructor, before a test makes its boss, because an enemy takes
    // its sound preset when it is made.
    CampBossSoundTest() { StartSounds(); }
    // Counts the instances alive at this moment, so a sound that has already run out is not
    // included.
    static int Playing(int id) { return static_cast<int>(Arena::Sounds::Playing("CampBoss", id).size()); }
};

// Hands the boss its sync points directly, then runs the strike and listens at its two stages.
TEST_F(CampBossSoundTest, AStepStompsALandingFiresTheRingAndTheStrikeSpeaks)
{
    HeardCampBoss* boss = BossAt(Vector3(0.0f, 0.0f, 4.0f));
    ASSERT_NE(boss->soundController, nullptr);
    boss->soundController->Activate();
    AnimationSyncPointInfo info;
    info.model = boss->GetModel();
    AnimationSyncPoint step(AnimationSyncPoint::ASPT_SOUND_EVENT, 0.25f, "step");
    boss->Notify(&step, &info);
    // The sound engine needs a frame of its own before the new sound shows among the live
    // instances.
    SoundTest::SoundFrame();
    EXPECT_EQ(Playing(16), 1) << "en_stomp";

    AnimationSyncPoint land(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.9f, "land");
    EXPECT_FALSE(boss->landWave->IsActive());
    boss->Notify(&land, &info);
    EXPECT_TRUE(boss->landWave->IsActive());
    EXPECT_NEAR((boss->landWave->GetPosition() - Vector3(0.0f, 0.3f, 4.0f)).Length(), 0.0f, 1e-4f);

    // Requested without info, so the strike runs with its own settings and without an impact ring
    // from the decision.
    boss->stateMachine->SetState(M::STATE_LIGHTNING, nullptr);
    Frame(boss, 0.0f);
    SoundTest::SoundFrame();
    EXPECT_EQ(Playing(45), 1) << "en_skill_ligthning_prepare";
    // The running state is the strike only after the frame above has entered it, so the cast must
    // come after that frame.
    auto& strike = *static_cast<EnemyLightningState*>(boss->stateMachine->state);
    int frames = 0;
    while (strike.subState != EnemyLightningState::SUBSTATE_ATTACK && frames++ < 200)
        Frame(boss);
    SoundTest::SoundFrame();
    // The control sound and the hit sound are both alive as soon as the attack begins, well before
    // the bolt lands.
    EXPECT_EQ(Playing(46), 1) << "en_skill_ligthning_control";
    EXPECT_EQ(Playing(47), 1) << "en_skill_lightning_hit";
}

} // namespace CampBossTests
