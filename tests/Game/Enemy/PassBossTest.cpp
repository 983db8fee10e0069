// The pass boss: healing by its living statues, shielded while it heals,
// never ripped while it may heal, its hit count ending in a drive-by or a
// fade-away, its close attacks, its intercepts at statues, its body keeping
// the player out, the teleport to the recharge point, its save data, and its
// sweep twice as long as the clip's.
#include "Game/Enemy/PassBoss.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStates/EnemyBossStates.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Enemy/FlyingBossFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace PassBossTests
{
using M = EnemyStateMachine;
using B = PassBoss;

// Most tests use a boss without a figure, as its decisions need none. Those that touch the model,
// its bones or its clips spawn with true as the second argument instead. As with the monk, states
// and counters are written directly, and ForgetRequest clears a request before the next step is
// judged.
class PassBossTest : public FlyingBossTest
{
protected:
    // A boss in front of the player, its update paused so only its own work runs.
    PassBoss* BossAt(float distance)
    {
        PassBoss* boss = Spawn<PassBoss>(Vector3(0.0f, 0.0f, distance));
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        return boss;
    }
    static std::vector<Vector3> FarPlaces(int count)
    {
        std::vector<Vector3> places;
        // Five places run from x = -15 to x = -3 in steps of 3, all at z = -15. Standing that far
        // from the player, the statues count for healing without setting off an intercept.
        for (int i = 0; i < count; ++i)
            places.emplace_back(-15.0f + 3.0f * static_cast<float>(i), 0.0f, -15.0f);
        return places;
    }
    static EnemyBossDrivebyAttackState& Sweep(Enemy* boss)
    {
        // The unchecked cast relies on STATE_BOSSDRIVEBY being implemented by
        // EnemyBossDrivebyAttackState. Tests use it to fill the sweep's visibleTimer, since no
        // frames run in which sight could build up.
        return *static_cast<EnemyBossDrivebyAttackState*>(boss->stateMachine->GetStateImplementation(M::STATE_BOSSDRIVEBY));
    }
};

TEST_F(PassBossTest, ARechargeHealsToFullWithEveryStatueAliveAndLessWithEachDeadOne)
{
    struct Case
    {
        int dead;
        float life;
    };
    for (const Case c : {Case{0, 1.0f}, Case{1, 0.9f}, Case{4, 0.6f}})
    {
        PassBoss* boss = BossAt(8.0f);
        std::vector<RippableElement*> placed = PlaceStatues(boss, FarPlaces(B::STATUE_COUNT));
        for (int i = 0; i < c.dead; ++i)
            placed[static_cast<size_t>(i)]->currentLife = 0.0f;
        boss->maxLife = 2.0f;
        boss->currentLife = 0.5f;
        // The update counts the dead statues and sets canHeal. It has to run before the event,
        // which heals according to that count.
        boss->Update(DT);
        EXPECT_EQ(boss->numDeadStatues, c.dead);
        EXPECT_TRUE(boss->canHeal);
        boss->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_RECHARGE_STARTED));
        EXPECT_NEAR(boss->currentLife, 2.0f * c.life, 1e-5f) << c.dead;
    }
}

// What allows a recharge is a living statue, not a low count of dead ones: with none named the
// count is 0 and the boss still cannot heal. A name that leads to something other than a statue
// counts neither as living nor as dead.
TEST_F(PassBossTest, OnlyALivingNamedStatueLetsTheBossRecharge)
{
    struct Case
    {
        const char* name;
        int statues;
        int dead;
        bool markerNamed;
        bool recharges;
    };
    const Case cases[] = {
        {"one of five alive", 5, 4, false, true},
        {"all dead", 5, 5, false, false},
        {"none named", 0, 0, false, false},
        {"a point named, not a statue", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        PassBoss* boss = BossAt(8.0f);
        std::vector<RippableElement*> placed = PlaceStatues(boss, FarPlaces(c.statues));
        for (int i = 0; i < c.dead; ++i)
            placed[static_cast<size_t>(i)]->currentLife = 0.0f;
        if (c.markerNamed)
        {
            AddRechargePoint("NotAStatue", Vector3(5.0f, 0.0f, 5.0f));
            boss->statuePointers[0] = String("NotAStatue");
        }
        boss->parameters->SetValue(ENEMY_PARAM_DO_RECHARGE, true);
        // A tenth of the maximum life is far below the recharge threshold, so the statues alone
        // decide the outcome.
        boss->currentLife = 0.1f * boss->maxLife;
        boss->Update(DT);
        EXPECT_EQ(boss->canHeal, c.recharges) << c.name;
        EXPECT_EQ(boss->numDeadStatues, c.dead) << c.name;
        EXPECT_EQ(boss->DoRecharge(), c.recharges) << c.name;
        EXPECT_EQ(boss->behaviourState == B::STATE_TELEPORT_TO_RECHARGE, c.recharges) << c.name;
        EXPECT_EQ(Requested(boss, M::STATE_FADE), c.recharges) << c.name;
    }
}

// The threshold is 0.7 * 2 = 1.4 and the comparison is strict: at exactly 1.4 the boss stays, at
// 1.39 it leaves. Close attacks, intercepts and drive-bys are not broken off, even with the life
// low enough.
TEST_F(PassBossTest, ItLeavesToRechargeOnlyBetweenAttacksAndBelowTheThreshold)
{
    struct Case
    {
        int behaviour;
        float life; // of a maximum of 2, the threshold 0.7 of it
        bool recharges;
    };
    const Case cases[] = {
        {B::STATE_IDLE, 1.3f, true},       {B::STATE_WAIT, 1.3f, true},  {B::STATE_FLY_TO_PLAYER, 1.3f, true},
        {B::STATE_MELEE, 1.3f, false},     {B::STATE_PUSH, 1.3f, false}, {B::STATE_INTERCEPT, 1.3f, false},
        {B::STATE_DRIVEBY, 1.3f, false},   {B::STATE_WAIT, 1.4f, false}, {B::STATE_WAIT, 1.39f, true},
    };
    for (const Case& c : cases)
    {
        PassBoss* boss = BossAt(8.0f);
        PlaceStatues(boss, FarPlaces(B::STATUE_COUNT));
        boss->parameters->SetValue(ENEMY_PARAM_DO_RECHARGE, true);
        boss->maxLife = 2.0f;
        boss->currentLife = c.life;
        boss->Update(DT);
        // The behaviour is set after the update, which refreshes canHeal but may also change the
        // behaviour itself. Set earlier, the case could be judged in another state than the one it
        // names.
        boss->behaviourState = c.behaviour;
        EXPECT_EQ(boss->DoRecharge(), c.recharges) << c.behaviour << " at " << c.life;
        EXPECT_EQ(boss->behaviourState, c.recharges ? B::STATE_TELEPORT_TO_RECHARGE : c.behaviour);
        EXPECT_EQ(Requested(boss, M::STATE_FADE), c.recharges);
        ForgetRequest(boss);
    }
}

TEST_F(PassBossTest, AHitWhileRechargingFlashesTheShieldAndTakesNoLife)
{
    PassBoss* boss = BossAt(3.0f);
    // The running state alone raises the shield. The behaviour and the statues are left as
    // spawned, so the test does not depend on how the boss came to recharge.
    boss->stateMachine->currentState = M::STATE_RECHARGE;
    const float life = boss->currentLife;
    const Vector3 at(1.0f, 1.5f, 3.0f);
    boss->Hit(0.0f, 0.3f, at, GhostEntity::HITTYPE_RANGED, 1.0f, false);
    EXPECT_FLOAT_EQ(boss->currentLife, life);
    ASSERT_EQ(Shield::Instance().GetActiveImpacts(), 1);
    const Shield::ImpactData* impact = nullptr;
    // The impacts sit in slots of which only some are in use, so the active one has to be searched
    // for. The count of 1 checked before makes the match unique.
    for (const Shield::ImpactData& candidate : Shield::Instance().GetImpacts())
        if (candidate.isActive)
            impact = &candidate;
    ASSERT_NE(impact, nullptr);
    EXPECT_TRUE(impact->position.Equals(at, 1e-6f));
    // The normal runs from the player to the hit, level; the mesh faces against it.
    const Vector3 normal = Vector3(1.0f, 0.0f, 3.0f) * (1.0f / std::sqrt(10.0f));
    EXPECT_TRUE(impact->direction.Equals(normal * -1.0f, 1e-5f));
    EXPECT_TRUE(impact->scale.Equals(Vector3(1.0f, 1.0f, 1.0f), 1e-6f));
    EXPECT_EQ(impact->color, Color::WHITE);
    EXPECT_FLOAT_EQ(impact->maxProgress, 0.5f);
    boss->stateMachine->currentState = M::STATE_IDLE;
}

// A hit that would pass the threshold is dropped whole rather than trimmed: 0.6 less 0.2 would be
// 0.4, and the life stays at 0.6, not at 0.5. A hit of 0.05 stays above the threshold and counts
// in full. Without recharging, the same 0.2 goes through.
TEST_F(PassBossTest, WhileItMayRechargeNoHitTakesTheLifeBelowTheSymbolsThreshold)
{
    struct Case
    {
        bool doRecharge;
        float damage;
        float life;
    };
    for (const Case c : {Case{true, 0.2f, 0.6f}, Case{true, 0.05f, 0.55f}, Case{false, 0.2f, 0.4f}})
    {
        PassBoss* boss = BossAt(6.0f);
        boss->parameters->SetValue(ENEMY_PARAM_DO_RECHARGE, c.doRecharge);
        boss->maxLife = 1.0f;
        boss->currentLife = 0.6f;
        boss->symbolsVisibleLifeThreshold = 0.5f;
        boss->Hit(0.0f, c.damage, boss->GetPosition(), GhostEntity::HITTYPE_DAMAGE_ONLY, 1.0f, false);
        EXPECT_NEAR(boss->currentLife, c.life, 1e-6f) << c.doRecharge << " " << c.damage;
    }
}

TEST_F(PassBossTest, TheThirdHitStartsADrivebyWithThePlayerFarElseTheHitReactionThenAFadeAway)
{
    // Far: the sweep starts at once and the count starts anew.
    PassBoss* far = BossAt(12.0f);
    Sweep(far).visibleTimer = 1.0f;
    // Two hits are already counted, so the OnHit below is the third. Both bosses have the sweep
    // ready, which leaves the distance of 12 m against 6 m as the only difference between them.
    far->hitCount = 2;
    far->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, far->GetPosition());
    EXPECT_TRUE(Requested(far, M::STATE_BOSSDRIVEBY));
    EXPECT_EQ(far->behaviourState, B::STATE_DRIVEBY);
    EXPECT_EQ(far->hitCount, 0);

    // Near: the enemy's hit reaction, and after it the boss fades away.
    PassBoss* near = BossAt(6.0f);
    Sweep(near).visibleTimer = 1.0f;
    near->hitCount = 2;
    near->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, near->GetPosition());
    EXPECT_TRUE(Requested(near, M::STATE_HIT));
    // OnHit leaves the count at 3 for CheckAfterHitAction to read. Only there does it lead to the
    // fade and go back to zero; clearing it earlier would turn the fade into holding distance.
    EXPECT_EQ(near->hitCount, 3);
    ForgetRequest(near);
    EXPECT_TRUE(near->CheckAfterHitAction());
    EXPECT_TRUE(Requested(near, M::STATE_FADE));
    EXPECT_EQ(near->hitCount, 0);
    EXPECT_EQ(near->behaviourState, B::STATE_IDLE);

    // Before the third hit the reaction leads to holding distance.
    PassBoss* first = BossAt(6.0f);
    EXPECT_TRUE(first->CheckAfterHitAction());
    EXPECT_TRUE(Requested(first, M::STATE_HOLD_DISTANCE));
    EXPECT_EQ(first->behaviourState, B::STATE_WAIT);
    // No OnHit is sent to this boss, yet the count reads 1 after the call. That is below three, so
    // it holds its distance.
    EXPECT_EQ(first->hitCount, 1);
}

// The field nextNearAttack serves twice: it holds the previous close attack when the draw is made
// and the chosen one afterwards. The upper half of the draw means a shove, unless the previous
// attack was one; the lower half means a melee attack.
TEST_F(PassBossTest, AShoveNeverFollowsAShoveAndTheApproachEndsInTheChosenAttack)
{
    PassBoss* boss = BossAt(3.0f);
    struct Case
    {
        B::PassBossState previous;
        float low;
        float high;
        B::PassBossState next;
    };
    const Case cases[] = {
        {B::STATE_PUSH, 0.5f, 1.0f, B::STATE_MELEE},
        {B::STATE_MELEE, 0.5f, 1.0f, B::STATE_PUSH},
        {B::STATE_MELEE, 0.0f, 0.5f, B::STATE_MELEE},
    };
    for (const Case& c : cases)
    {
        boss->behaviourState = B::STATE_WAIT;
        boss->nextNearAttack = c.previous;
        SeedForDraw(c.low, c.high);
        EXPECT_TRUE(boss->AdvancePassBossState());
        EXPECT_TRUE(Requested(boss, M::STATE_MOVE_DIRECT));
        EXPECT_EQ(boss->behaviourState, B::STATE_FLY_TO_PLAYER);
        EXPECT_EQ(boss->nextNearAttack, c.next) << c.previous << " " << c.low;
        ForgetRequest(boss);
    }
    // This step builds on the loop's last pass, which left the boss in STATE_FLY_TO_PLAYER at 3 m.
    // Only the attack is replaced, so the next advance ends the approach with a shove.
    boss->nextNearAttack = B::STATE_PUSH;
    EXPECT_TRUE(boss->AdvancePassBossState());
    EXPECT_TRUE(Requested(boss, M::STATE_PUSH));
    EXPECT_EQ(boss->behaviourState, B::STATE_PUSH);
    ForgetRequest(boss);
    // After the shove, hold distance again.
    EXPECT_TRUE(boss->AdvancePassBossState());
    EXPECT_TRUE(Requested(boss, M::STATE_HOLD_DISTANCE));
    EXPECT_EQ(boss->behaviourState, B::STATE_WAIT);
    ForgetRequest(boss);
    // Out of the shove's reach nothing is asked while approaching.
    boss->behaviourState = B::STATE_FLY_TO_PLAYER;
    boss->nextNearAttack = B::STATE_PUSH;
    boss->SetPosition(Vector3(0.0f, 0.0f, 9.0f));
    // The decision works with measured distances, not with the position itself. Without measuring
    // again after the move it would still see the player at 3 m and ask for the shove.
    MeasureDistances(boss);
    EXPECT_FALSE(boss->AdvancePassBossState());
    EXPECT_FALSE(Requested(boss, M::STATE_PUSH));
}

// The steps depend on their order, as lastStatueTeleportedTo carries over. Statue 0 is refused
// straight after itself, even at 2 m, but is allowed again once statue 1 has had its turn. The
// reach lies between 4.9 and 5.1 m.
TEST_F(PassBossTest, ItInterceptsAtALivingStatueNearThePlayerOnlyOnceInARow)
{
    PassBoss* boss = BossAt(12.0f);
    std::vector<RippableElement*> placed =
        PlaceStatues(boss, {Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -10.0f)});
    placed[2]->currentLife = 0.0f;
    struct Step
    {
        Vector3 player;
        bool intercepts;
        int statue;
    };
    const Step steps[] = {
        {Vector3(10.0f, 0.0f, 4.9f), true, 0},  {Vector3(10.0f, 0.0f, 2.0f), false, 0},
        {Vector3(-10.0f, 0.0f, 3.0f), true, 1}, {Vector3(10.0f, 0.0f, 3.0f), true, 0},
        {Vector3(0.0f, 0.0f, -8.0f), false, 0}, {Vector3(-10.0f, 0.0f, 5.1f), false, 0},
    };
    for (const Step& step : steps)
    {
        PlacePlayer(step.player);
        boss->behaviourState = B::STATE_WAIT;
        boss->Update(DT);
        EXPECT_EQ(boss->behaviourState == B::STATE_INTERCEPT, step.intercepts) << step.player.x << " " << step.player.z;
        EXPECT_EQ(Requested(boss, M::STATE_FADE), step.intercepts);
        if (step.intercepts)
        {
            EXPECT_EQ(boss->lastStatueTeleportedTo, step.statue);
        }
        ForgetRequest(boss);
    }
    // Only while waiting or approaching.
    PlacePlayer(Vector3(-10.0f, 0.0f, 2.0f));
    boss->behaviourState = B::STATE_MELEE;
    boss->Update(DT);
    EXPECT_EQ(boss->behaviourState, B::STATE_MELEE);
}

// It is the boss that gives way, not the player. The level offset from player to bone keeps its
// direction and is stretched to 1.2 m, and the whole boss moves along with the bone.
TEST_F(PassBossTest, APlayerInsideTheBodyIsKeptExactlyTheCollisionRadiusFromTheSenseBone)
{
    PassBoss* boss = Spawn<PassBoss>(Vector3(0.0f, 0.0f, 5.0f), true);
    ASSERT_NE(boss->GetModel(), nullptr);
    ASSERT_GE(boss->senseCylinderBoneIdx, 0);
    boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
    // The helper below adds the bone's offset along +z without turning it, so it is right only
    // while the boss has no rotation.
    boss->SetRotation(Quaternion::IDENTITY);
    auto boneOf = [&]() { return boss->GetPosition() + Vector3(0.0f, 0.0f, FlyingBossKit::SENSE_BONE_AHEAD); };
    PlacePlayer(Vector3(0.3f, 0.0f, 5.6f));
    const float height = boss->GetPosition().y;
    boss->Update(DT);
    Vector3 apart = boneOf() - player->GetPosition();
    // The radius is measured on the level, so the height is removed before the length is taken.
    // With it left in, the difference in height between bone and player would distort the 1.2 m.
    apart.y = 0.0f;
    EXPECT_NEAR(apart.Length(), 1.2f, 1e-4f);
    EXPECT_LT(apart.x, -1.19f) << "pushed on along the side the bone was";
    EXPECT_NEAR(boss->GetPosition().y, height + boss->flyOffset.y * DT, 1e-5f) << "the height is its own";
    // Beyond the radius nothing moves it but the drift.
    PlacePlayer(Vector3(3.0f, 0.0f, 5.6f));
    const Vector3 before = boss->GetPosition();
    boss->Update(DT);
    EXPECT_TRUE(boss->GetPosition().Equals(before + boss->flyOffset * DT, 1e-5f));
}

TEST_F(PassBossTest, ItDriftsOnThreeWavesExceptWhileItStrikesSweepsRechargesOrDies)
{
    struct Case
    {
        M::State running;
        bool drifts;
    };
    const Case cases[] = {
        {M::STATE_HOLD_DISTANCE, true}, {M::STATE_MOVE_DIRECT, true}, {M::STATE_DRIVEBY, false},
        {M::STATE_DEATH, false},        {M::STATE_MELEE, false},      {M::STATE_BOSSDRIVEBY, false},
        {M::STATE_RECHARGE, false},
    };
    // Three seconds into the drift: every axis its own wave.
    const float t = 3.0f;
    // Unlike the monk's, all three waves share the amplitude 0.7, and y runs at the rate 0.7. At 3
    // s the drift is about (0.10, 0.47, 0.17).
    const Vector3 wave =
        Vector3(std::sin(t), std::sin(0.7f * t + 0.3f), std::sin(0.9f * t + 0.2f)) * 0.7f;
    for (const Case& c : cases)
    {
        PassBoss* boss = BossAt(12.0f);
        boss->stateMachine->currentState = c.running;
        // Current and next state are made equal, so the forced state is not read together with a
        // request for another one.
        boss->stateMachine->nextState = c.running;
        boss->flyOffsetTimer = t - 0.1f;
        const Vector3 before = boss->GetPosition();
        boss->Update(0.1f);
        const Vector3 offset = c.drifts ? wave : Vector3::ZERO;
        EXPECT_TRUE(boss->flyOffset.Equals(offset, 1e-5f)) << c.running;
        EXPECT_TRUE(boss->GetPosition().Equals(before + offset * 0.1f, 1e-5f)) << c.running;
        // The timer also advances in states without drift, where the offset is plainly zero. When
        // such a state ends, the drift picks up at the current phase, not where it stopped.
        EXPECT_NEAR(boss->flyOffsetTimer, t, 1e-5f) << c.running << ": the waves run on";
        ForgetRequest(boss);
    }
}

TEST_F(PassBossTest, TheTeleportToRechargePutsItOnTheRechargePointAndNoneNamedLeavesIt)
{
    struct Case
    {
        bool pointNamed;
        int behaviour;
        bool moves;
    };
    for (const Case c : {Case{true, B::STATE_TELEPORT_TO_RECHARGE, true}, Case{false, B::STATE_TELEPORT_TO_RECHARGE, false},
                         Case{true, B::STATE_WAIT, false}})
    {
        PassBoss* boss = Spawn<PassBoss>(Vector3(0.0f, 0.0f, 5.0f), true);
        const Vector3 point(6.0f, 2.0f, -4.0f);
        if (c.pointNamed)
        {
            // Points from earlier cases stay in the arena, so the number of markers goes into the
            // name. A repeated name could lead the boss to an older point.
            const std::string name = "Recharge" + std::to_string(markers.size());
            AddRechargePoint(name.c_str(), point);
            boss->rechargePoint = String(name.c_str());
        }
        boss->behaviourState = c.behaviour;
        // Root motion is switched on first, so that the teleport can be seen to switch it off. It
        // goes off for the recharge behaviour even when no point is named and the boss stays where
        // it is.
        boss->GetModel()->EnableVda(true);
        boss->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_TELEPORT));
        EXPECT_EQ(boss->GetPosition().Equals(point, 1e-6f), c.moves);
        EXPECT_EQ(boss->GetModel()->IsVdaEnabled(), c.behaviour != B::STATE_TELEPORT_TO_RECHARGE);
        // The next decision recharges there, or asks for nothing without a point.
        ForgetRequest(boss);
        if (c.behaviour != B::STATE_TELEPORT_TO_RECHARGE)
            continue;
        // Without a point the advance returns false and requests nothing, so the missing name is
        // noticed here and not during the teleport.
        EXPECT_EQ(boss->AdvancePassBossState(), c.pointNamed);
        EXPECT_EQ(Requested(boss, M::STATE_RECHARGE), c.pointNamed);
        if (c.pointNamed)
        {
            // The durations travel in the switch info, not in the state: 2 s for the recharge and
            // 2 s for its end. The checked cast proves that the request carries that kind of info.
            const auto* info = dynamic_cast<const EnemyRechargeSwitchInfo*>(boss->stateMachine->nextSwitchInfo);
            ASSERT_NE(info, nullptr);
            EXPECT_FLOAT_EQ(info->rechargeTime, 2.0f);
            EXPECT_FLOAT_EQ(info->endRechargeTime, 2.0f);
            EXPECT_EQ(boss->behaviourState, B::STATE_RECHARGE);
            ForgetRequest(boss);
            // After the recharge root motion returns and the boss fades away.
            EXPECT_TRUE(boss->AdvancePassBossState());
            EXPECT_TRUE(boss->GetModel()->IsVdaEnabled());
            EXPECT_TRUE(Requested(boss, M::STATE_FADE));
            EXPECT_EQ(boss->behaviourState, B::STATE_IDLE);
        }
    }
}

// Of the four fields changed before reading, only the count of dead statues comes back from the
// text. The other three hold values that differ from a fresh start, so a field that reading
// forgets to reset is caught. For the last statue, -1 means none.
TEST_F(PassBossTest, TheDeadStatuesCountIsSavedAndReadingStartsTheBehaviourAfresh)
{
    PassBoss* boss = BossAt(6.0f);
    boss->numDeadStatues = 3;
    SerializationTest::StringFile saved;
    {
        AsciiSerializer writer(&saved, true);
        boss->SerializeSaveData(&writer, "boss");
    }
    EXPECT_NE(saved.text.find("\"NumDeadStatues\""), std::string::npos) << saved.text;
    boss->numDeadStatues = 0;
    boss->behaviourState = B::STATE_MELEE;
    boss->lastStatueTeleportedTo = 2;
    boss->hitCount = 2;
    SerializationTest::StringFile source(saved.text);
    AsciiSerializer reader(&source, false);
    boss->SerializeSaveData(&reader, "boss");
    EXPECT_EQ(boss->numDeadStatues, 3);
    EXPECT_EQ(boss->behaviourState, B::STATE_IDLE);
    EXPECT_EQ(boss->lastStatueTeleportedTo, -1);
    EXPECT_EQ(boss->hitCount, 0);
    EXPECT_TRUE(boss->IsUsingSaveData());
}

TEST_F(PassBossTest, TheLevelKeysRoundTripAndTheFigureMapsEveryClip)
{
    PassBoss* boss = Spawn<PassBoss>(Vector3(0.0f, 0.0f, 6.0f), true);
    boss->interceptStatueDistance = 7.0f;
    boss->drivebyDistance = 11.0f;
    // The index starts at 0, so the fifth pointer appears in the text under the key for Statue4.
    boss->statuePointers[4] = String("FifthStatue");
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        boss->Serialize(&writer, "boss");
    }
    for (const char* key : {"\"intercept statue distance\"", "\"doDriveby player distance\"", "\"Recharge health percent\"",
                            "\"Recharge time\"", "\"Recharge end time\"", "\"Recharge point\"", "\"Statue0\"",
                            "\"Statue4\"", "\"Dustring1\"", "\"Dustring2\"", "[PassBoss] \"boss\""})
        EXPECT_NE(written.text.find(key), std::string::npos) << key;
    // A second boss does the reading. Values already present in the first one could hide a key
    // that is written but not read back.
    PassBoss* read = Spawn<PassBoss>(Vector3::ZERO, true);
    {
        SerializationTest::StringFile source(written.text);
        AsciiSerializer reader(&source, false);
        ScopedReportCapture quiet;
        read->Serialize(&reader, "boss");
    }
    EXPECT_FLOAT_EQ(read->interceptStatueDistance, 7.0f);
    EXPECT_FLOAT_EQ(read->drivebyDistance, 11.0f);
    EXPECT_EQ(read->GetType(), EnemySettings::ENEMY_PASSBOSS);
    ASSERT_NE(read->animationController, nullptr);
    for (const Enemy::AnimationName& entry : PassBoss::AnimationNames())
    {
        ASSERT_TRUE(read->RequestAnimation(entry.id, true));
        EXPECT_EQ(read->currentAnim, entry.id);
        // The animation system needs a frame to take up the request before it can name the running
        // sequence. That name has to match the table entry for the id, so a swapped pair of clips
        // fails here.
        AnimationSystem::Instance().Update(DT);
        const char* playing = AnimationSystem::Instance().GetCurrentStartSequence(read->GetModel());
        ASSERT_NE(playing, nullptr) << entry.name;
        EXPECT_STREQ(playing, entry.name);
    }
}

// As under the wall boss, the ground particles rise under its tail.
TEST_F(PassBossTest, GroundParticlesRiseUnderTheTailOnlyWithGroundWithinReach)
{
    ExpectGroundParticlesOnlyWithinReach<PassBoss>();
}

TEST_F(PassBossTest, ItsSweepCoversTwiceTheClipsRootMotion)
{
    // The player stands 14 m ahead on +z, with the boss at the origin facing him. The whole sweep
    // should then run along z, which is why x has to stay at zero at the end.
    PlacePlayer(Vector3(0.0f, 0.0f, 14.0f));
    PassBoss* boss = Spawn<PassBoss>(Vector3::ZERO, true);
    const SweepRun run = RunSweep(boss);
    // Three frames of tolerance, about 0.1 s, allow for the sweep starting and ending on whole
    // frames. The travel is compared with twice the clip's own, so a sweep that lost the doubling
    // would miss by far more than 0.3 m.
    EXPECT_NEAR(run.seconds, 6.1f, 3.0f * DT);
    EXPECT_NEAR(run.travel, 2.0f * FlyingBossKit::SWEEP_TRAVEL, 0.3f);
    EXPECT_NEAR(boss->GetPosition().x, 0.0f, 1e-3f);
}
} // namespace PassBossTests
