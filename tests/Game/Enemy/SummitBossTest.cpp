// The summit boss's fight: stages, decisions, the idle times, the sweep
// start among the safe spots, the return to the origin, death and
// recovery, its damage table and its save data.
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Library/Math/Random.h"
#include "tests/Game/Enemy/SummitArena.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using M = EnemyStateMachine;
using B = SummitBoss;

// Checks what the boss decides and keeps count of, mostly without entering the states it asks for.
// A test writes currentState to stand for the step that has just ended, calls Decide, and reads
// the requested state together with its parameters through RequestInfo. SeedForDraw confines the
// next random draw to a range, so a chance can be tested on both sides of its threshold. Passing
// false to SpawnBoss leaves out the figure; tests that need wounds or collision boxes keep it. The
// spawn point becomes the boss's origin, and SetStage may move the boss, so origin or position is
// overwritten afterwards where a test needs exact places.
class SummitBossFightTest : public SummitArena
{
protected:
    // A figureless boss in stage 2, idle, with no request pending.
    RecordingSummitBoss* Stage2Boss()
    {
        RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
        boss->SetStage(2);
        ForgetRequest(boss);
        return boss;
    }
};

TEST_F(SummitBossFightTest, Stage2FirstStrafesAtRandomAndAfterEightStrafesAlwaysAttacks)
{
    RecordingSummitBoss* boss = Stage2Boss();
    // Whatever the draw, fewer than 2 strafes never attack.
    for (unsigned flown = 0; flown < 2; ++flown)
    {
        // A draw this low would start the attack once two strafes have been flown, so the random
        // strafe here is owed to the count alone.
        SeedForDraw(0.0f, 0.01f);
        // Without going back to idle, the second pass would decide from the end of a strafe, which
        // leads to an idle pause and not to another strafe.
        boss->currentState = B::STATE_IDLE;
        ASSERT_EQ(Decide(boss), M::STATE_STRAFE) << flown;
        const auto* strafe = RequestInfo<EnemyStrafeSwitchInfo>(boss);
        ASSERT_NE(strafe, nullptr);
        EXPECT_FALSE(strafe->strafeThroughPoints);
        EXPECT_EQ(strafe->center, boss->origin);
        EXPECT_EQ(boss->currentState, B::STATE2_RANDOM_STRAFE);
        // The count goes up when the strafe is requested, not when it ends: 0 becomes 1, then 1
        // becomes 2.
        EXPECT_EQ(boss->numRandomStrafes, flown + 1);
    }
    // Between 2 and 7, a draw above the attack chance flies on at random...
    for (unsigned flown = 2; flown <= 7; ++flown)
    {
        // Written afresh before each decision, since a decision changes it: a random strafe adds
        // one, an attack sets it back to 0.
        boss->numRandomStrafes = flown;
        boss->currentState = B::STATE_IDLE;
        // The chance is 0.8 and the comparison includes it: from 0.81 up the boss flies on, up to
        // and including 0.8 it attacks.
        SeedForDraw(0.81f, 1.0f);
        Decide(boss);
        EXPECT_EQ(boss->currentState, B::STATE2_RANDOM_STRAFE) << flown;
        // ... and one at or below it attacks.
        boss->numRandomStrafes = flown;
        boss->currentState = B::STATE_IDLE;
        SeedForDraw(0.0f, 0.8f);
        Decide(boss);
        EXPECT_EQ(boss->currentState, B::STATE2_STRAFE_TO_SWEEP_START) << flown;
    }
    // After 8, the attack starts whatever the draw.
    boss->numRandomStrafes = 8;
    boss->currentState = B::STATE_IDLE;
    // For counts from 2 to 7 this draw would mean another random strafe, so reaching 8 is what
    // forces the attack.
    SeedForDraw(0.99f, 1.0f);
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    EXPECT_EQ(boss->currentState, B::STATE2_STRAFE_TO_SWEEP_START);
    EXPECT_EQ(boss->numRandomStrafes, 0u);
    const auto* toStart = RequestInfo<EnemyStrafeSwitchInfo>(boss);
    ASSERT_NE(toStart, nullptr);
    EXPECT_TRUE(toStart->strafeThroughPoints);
    // Both points are the same, so the strafe has a single destination, the start of the sweep.
    EXPECT_EQ(toStart->point0, toStart->point1);
}

TEST_F(SummitBossFightTest, AHitInARandomStrafeMakesTheNextDecisionAttackEvenBeforeTwoStrafes)
{
    RecordingSummitBoss* boss = Stage2Boss();
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    Apply(boss);
    ASSERT_EQ(boss->GetCurrentState(), M::STATE_STRAFE);
    // The strafe must have been applied first, because the hit is remembered only for a boss
    // caught strafing. One strafe has been counted so far, too few for an attack by chance.
    boss->Hit(0.1f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_TRUE(boss->wasHitWhileStrafe);
    // The strafe's end: the attack, not an idle pause.
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    EXPECT_EQ(boss->currentState, B::STATE2_STRAFE_TO_SWEEP_START);
    // The decision uses the flag up; left set, it would turn the end of the next random strafe
    // into an attack as well.
    EXPECT_FALSE(boss->wasHitWhileStrafe);
    // Without the hit the strafe's end idles.
    boss->currentState = B::STATE2_RANDOM_STRAFE;
    EXPECT_EQ(Decide(boss), M::STATE_IDLE);
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
}

TEST_F(SummitBossFightTest, HalfLifeWaitsForStage3UntilIdleWithNoWoundShowingAndHitsGainNoPhysicalTime)
{
    // The figure is needed here, because the wound overlays that hold back stage 3 play on it.
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    BossFrame(boss);
    // The first number is the physical time gained, the second the life taken: 1 - 0.25 leaves
    // 0.75, still above the threshold.
    boss->Hit(0.2f, 0.25f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_FLOAT_EQ(boss->currentLife, 0.75f);
    EXPECT_FALSE(boss->waitingForStage3) << "above half";
    const float beforeHalf = boss->physicalTime;
    // 0.75 - 0.25 gives exactly 0.5, which already counts as half. The physical time is added
    // although this same hit sets the waiting flag; the next hit finds the flag set and adds
    // nothing.
    boss->Hit(0.2f, 0.25f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_FLOAT_EQ(boss->currentLife, 0.5f);
    EXPECT_TRUE(boss->waitingForStage3) << "the hit that takes it to exactly half";
    EXPECT_FLOAT_EQ(boss->physicalTime, beforeHalf + 0.2f) << "that hit still gains its physical time";
    EXPECT_TRUE(boss->AreOverlaysPlaying()) << "the hit shows a wound";
    const float physical = boss->physicalTime;
    boss->Hit(0.2f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_TRUE(boss->waitingForStage3);
    EXPECT_FLOAT_EQ(boss->physicalTime, physical) << "later hits gain none";
    // No random strafe while waiting; the stage holds while a wound shows.
    boss->currentState = B::STATE_IDLE;
    boss->numRandomStrafes = 0;
    ForgetRequest(boss);
    // With the count at 0 and no request pending, an idle boss would normally begin a random
    // strafe here. The waiting flag keeps it idle, so that the change of stage gets its chance.
    boss->AdvanceBossState();
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 2u);
    for (int i = 0; i < 30 && boss->AreOverlaysPlaying(); ++i)
        BossFrame(boss);
    ASSERT_FALSE(boss->AreOverlaysPlaying());
    // The wound is gone now, so a strafing currentState is the one thing left to hold the stage
    // back. Going idle afterwards lets the next frame switch to stage 3 and clear the flag.
    boss->currentState = B::STATE2_RANDOM_STRAFE;
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 2u) << "only when idle";
    boss->currentState = B::STATE_IDLE;
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 3u);
    EXPECT_FALSE(boss->waitingForStage3);
}

TEST_F(SummitBossFightTest, Stage1HoversAtItsOffsetAndStage2StartsInFrontOfThePlayer)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->stage1PositionOffset = Vector3(1.0f, 2.0f, 3.0f);
    boss->SetStage(1);
    BossFrame(boss);
    // The offset is added to the origin, which is the spawn point: (0, 3, 10) + (1, 2, 3) = (1, 5,
    // 13).
    EXPECT_EQ(boss->GetPosition(), Vector3(1.0f, 5.0f, 13.0f));
    // The player looks along +x.
    player->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI * 0.5f));
    const Vector3 facing = player->GetRotation().Rotate(Vector3::Z_AXIS);
    boss->SetStage(2);
    // Stage 2 puts the boss one unit from its origin in the direction the player looks. A quarter
    // turn about y takes +z to +x, so it lands at about (1, 3, 10).
    EXPECT_NEAR((boss->GetPosition() - (boss->origin + facing)).Length(), 0.0f, 1e-5f);
    const RecordingSummitBoss::SentEvent* stage = boss->Last(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->integer, 2);
    const auto* idle = RequestInfo<EnemyIdleSwitchInfo>(boss);
    ASSERT_NE(idle, nullptr);
    // Entering the stage requests this pause by itself; no decision has been made yet.
    EXPECT_FLOAT_EQ(idle->idleTime, 1.0f);
    EXPECT_FALSE(idle->facePlayer);
}

TEST_F(SummitBossFightTest, Stage3WaitsFacingThePlayerAndFliesBackToItsOrigin)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    boss->currentState = B::STATE_IDLE;
    ASSERT_EQ(Decide(boss), M::STATE_IDLE);
    const auto* idle = RequestInfo<EnemyIdleSwitchInfo>(boss);
    ASSERT_NE(idle, nullptr);
    EXPECT_FLOAT_EQ(idle->idleTime, 2.0f);
    EXPECT_TRUE(idle->facePlayer);
    EXPECT_EQ(boss->currentState, B::STATE3_WAIT);
    // The way back speeds up by 3 a second and stops short of the origin.
    boss->SetPosition(boss->origin + Vector3(10.0f, 0.0f, 0.0f));
    // One step of a whole second: the speed grows from 0 to 3 and carries the boss from 10 away to
    // 7 away.
    boss->MoveToOrigin(1.0f);
    EXPECT_FLOAT_EQ(boss->moveSpeedWait3, 3.0f);
    EXPECT_NEAR(boss->GetPosition().x, boss->origin.x + 7.0f, 1e-4f);
    boss->SetPosition(boss->origin + Vector3(1.0f, 0.0f, 0.0f));
    boss->MoveToOrigin(1.0f);
    // The speed is kept between calls, so another second would raise it to 6 and shoot past the
    // origin from 1 away. It is cut to 0.6 instead, which covers 0.6 and leaves 0.4.
    EXPECT_NEAR(boss->moveSpeedWait3, 0.6f, 1e-5f);
    EXPECT_NEAR(boss->GetPosition().x, boss->origin.x + 0.4f, 1e-4f);
    // Near enough it only turns.
    boss->MoveToOrigin(1.0f);
    EXPECT_NEAR(boss->GetPosition().x, boss->origin.x + 0.4f, 1e-4f);
}

TEST_F(SummitBossFightTest, AfterASmashLightningFollowsOnADrawBelowTheChance)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    boss->currentState = B::STATE3_SMASH_MELEE;
    // Both faders are put at 0, the state a smash leaves them in, so that their return can be
    // measured.
    boss->bladesFader.SetFade(0.0f);
    boss->bladeRadiusFader.SetFade(0.0f);
    SeedForDraw(0.0f, 0.5f);
    EXPECT_EQ(Decide(boss), M::STATE_LIGHTNING_SUMMIT);
    EXPECT_EQ(boss->currentState, B::STATE3_LIGHTNING);
    EXPECT_FLOAT_EQ(boss->bladesFader.GetRequestedValue(), 1.0f);
    // The blades come back over 1.5 s.
    for (Fader* fader : {&boss->bladesFader, &boss->bladeRadiusFader})
    {
        // Half of the 1.5 s brings the value to 0.5, and the second half completes it. Both faders
        // have to move together.
        fader->Update(0.75f);
        EXPECT_NEAR(fader->GetValue(), 0.5f, 1e-5f);
        fader->Update(0.75f);
        EXPECT_NEAR(fader->GetValue(), 1.0f, 1e-5f);
    }
    boss->currentState = B::STATE3_SMASH_MELEE;
    // The other half of the range: draws from 0.5 up give the wait, where those below it gave the
    // lightning.
    SeedForDraw(0.5f, 1.0f);
    EXPECT_EQ(Decide(boss), M::STATE_IDLE);
    EXPECT_EQ(boss->currentState, B::STATE3_WAIT);
    // After the lightning it waits again.
    boss->currentState = B::STATE3_LIGHTNING;
    EXPECT_EQ(Decide(boss), M::STATE_IDLE);
    EXPECT_EQ(boss->currentState, B::STATE3_WAIT);
}

TEST_F(SummitBossFightTest, DeathCollidesWithTheWholeBodyFadesTheBladesAndRecoversToStage3WithItsLife)
{
    // The hit skeleton whose boxes are checked below comes with the figure, so this boss is
    // spawned with one.
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(3);
    boss->currentLife = 0.3f;
    boss->SetStage(4);
    EXPECT_EQ(boss->currentState, B::STATE4_DEAD);
    EXPECT_TRUE(Requested(boss, M::STATE_SUMMIT_DEATH));
    ASSERT_NE(boss->hitSkeleton, nullptr);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_TRUE(boss->hitSkeleton->GetConnection(i).collisionBox) << i;
    // Only the blades' fader is stepped, not the boss, so its other timers stand still. The 60
    // steps have to add up to at least the 2 s of the fade.
    for (int i = 0; i < 60; ++i)
        boss->bladesFader.Update(DT);
    EXPECT_NEAR(boss->bladesFader.GetValue(), 0.0f, 1e-5f) << "gone over 2 s";
    // Still at its full 3 s, as no boss frame has run since the stage was set.
    EXPECT_FLOAT_EQ(boss->movePlayerAwayTimer, 3.0f);
    // The death state's time out: the recovery, then stage 3 again.
    ASSERT_EQ(Decide(boss), M::STATE_ANIMATION);
    const auto* recover = RequestInfo<EnemyAnimationSwitchInfo>(boss);
    ASSERT_NE(recover, nullptr);
    EXPECT_EQ(recover->animation, EnemyAnimationController::ANIM_RECHARGE);
    EXPECT_FLOAT_EQ(recover->duration, -1.0f);
    EXPECT_EQ(boss->currentState, B::STATE4_RECOVER);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED), 1);
    EXPECT_FLOAT_EQ(boss->bladesFader.GetRequestedValue(), 1.0f);
    // This decision ends the recovery. Going back to stage 3 must also switch the collision boxes
    // off again, which death had turned on for the whole body.
    Decide(boss);
    EXPECT_EQ(boss->currentStage, 3u);
    EXPECT_FLOAT_EQ(boss->currentLife, 0.3f);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_FALSE(boss->hitSkeleton->GetConnection(i).collisionBox) << i;
}

TEST_F(SummitBossFightTest, PlayerDamageComesFromTheClassTableAndAnyOtherHitTypeIsReported)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    const EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(boss);
    ASSERT_NE(tuning, nullptr);
    // Each hit type is compared with its slot in the class table and with a plain number, so a
    // changed tuning value is noticed as well as a wrong look-up.
    const struct
    {
        Player::HitType type;
        EnemyClassParameter slot;
        float value;
    } rows[] = {
        {Player::HITTYPE_SUMMITBOSS_BLADES, PARAM_BLADES_DAMAGE, 0.2f},
        {Player::HITTYPE_LIGHTNING, PARAM_RANGED_ATTACK_DAMAGE, 0.3f},
        {Player::HITTYPE_SMASH_ATTACK, PARAM_MELEE_DAMAGE, 0.3f},
        {Player::HITTYPE_SUMMITBOSS_SWOOP, PARAM_DRIVEBY_DAMAGE, 0.3f},
    };
    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ(SummitBoss::GetPlayerDamage(boss, row.type), tuning->GetFloat(row.slot)) << row.type;
        EXPECT_FLOAT_EQ(SummitBoss::GetPlayerDamage(boss, row.type), row.value) << row.type;
    }
    // The capture has to exist before the call that reports. An unsupported type still returns a
    // damage, 0.2, besides the error.
    ScopedReportCapture reports;
    EXPECT_FLOAT_EQ(SummitBoss::GetPlayerDamage(boss, Player::HITTYPE_PUSHED), 0.2f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Unsupported hittype\n"));
}

TEST_F(SummitBossFightTest, TheSweepStartsOppositeTheOccupiedSpotOnTheSideNearerTheBoss)
{
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    // One unit from the third spot, which makes that spot the occupied one and leaves the first
    // two free.
    PlacePlayer(Vector3(0.0f, 0.0f, 9.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(5.0f, 0.0f, 0.0f), false);
    // Overwrites the spawn point as origin, so that the sweep start is measured from the middle of
    // the three spots.
    boss->origin = Vector3::ZERO;
    Vector3 a, b, taken;
    ASSERT_EQ(boss->GetFreeSafeSpots(a, b, &taken), 2);
    EXPECT_EQ(a, Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(b, Vector3(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(taken, Vector3(0.0f, 0.0f, 10.0f));
    const Vector3 start = boss->CalcSweepStart();
    // The start lies 10 from the origin, as far out as the spots, and at 45 degrees between the
    // free spot on +x and the occupied one on +z: 10 x 0.7071 = 7.071 on both axes.
    EXPECT_NEAR(start.x, 7.071f, 1e-3f);
    EXPECT_NEAR(start.y, 0.0f, 1e-5f);
    EXPECT_NEAR(start.z, 7.071f, 1e-3f);
    // The boss on the other side takes the other candidate.
    boss->SetPosition(Vector3(-5.0f, 0.0f, 0.0f));
    // Only the boss has moved, from x = 5 to x = -5, and the start changes sides with it.
    EXPECT_NEAR(boss->CalcSweepStart().x, -7.071f, 1e-3f);
}

TEST_F(SummitBossFightTest, WithThePlayerAtTheFirstSpotTheOtherTwoAreFreeInTheirOrder)
{
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    PlacePlayer(Vector3(9.0f, 0.0f, 0.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(5.0f, 0.0f, 5.0f), false);
    Vector3 a, b, taken;
    // The occupied spot is skipped and the others keep the order in which they were added, so the
    // second becomes a and the third b.
    ASSERT_EQ(boss->GetFreeSafeSpots(a, b, &taken), 2);
    EXPECT_EQ(taken, Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(a, Vector3(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(b, Vector3(0.0f, 0.0f, 10.0f));
}

TEST_F(SummitBossFightTest, AResetBringsTheBladesBackWholeAndTheFightToItsStart)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    // From here on the fields get values that differ from those of a fresh fight, so that each
    // check after the reset proves a write.
    boss->numRandomStrafes = 2;
    boss->bladeRadiusFader.SetFade(0.0f);
    boss->bladesFader.SetFade(0.25f);
    boss->wasHitWhileStrafe = true;
    boss->waitingForStage3 = true;
    boss->numHits = 3;
    boss->timeSinceLastHit = 1.5f;
    boss->fader.SetFade(0.4f);
    boss->Reset();
    EXPECT_EQ(boss->numRandomStrafes, 0);
    // The current value is read, not the requested one: a reset restores the blades at once
    // instead of fading them in.
    EXPECT_FLOAT_EQ(boss->bladeRadiusFader.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(boss->bladesFader.GetValue(), 1.0f);
    EXPECT_FALSE(boss->wasHitWhileStrafe);
    EXPECT_FALSE(boss->waitingForStage3);
    EXPECT_EQ(boss->numHits, 0);
    EXPECT_FLOAT_EQ(boss->timeSinceLastHit, 99.0f);
    EXPECT_FLOAT_EQ(boss->fader.GetValue(), 1.0f);
    EXPECT_EQ(boss->currentStage, 1u);
}

TEST_F(SummitBossFightTest, ASafeSpotNamingNoElementIsLeftOut)
{
    // "Spot 2" is never placed.
    AddZone(1, Vector3(10.0f, 0.0f, 0.0f));
    AddZone(3, Vector3(0.0f, 0.0f, 10.0f));
    PlacePlayer(Vector3(0.0f, 0.0f, 9.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(5.0f, 0.0f, 0.0f), false);
    // The vector a starts with a value no spot has, which shows that the call really fills it.
    Vector3 a(1.0f, 1.0f, 1.0f), b, taken;
    ASSERT_EQ(boss->GetFreeSafeSpots(a, b, &taken), 1);
    EXPECT_EQ(a, Vector3(10.0f, 0.0f, 0.0f));
    // With a single free spot b receives the same position as a, so a caller that uses both still
    // gets a real place.
    EXPECT_EQ(b, a);
    EXPECT_EQ(taken, Vector3(0.0f, 0.0f, 10.0f));
    // Adjusting and then resetting must get past the missing spot and leave the placed zone
    // exactly where it was.
    boss->AdjustSafeZonePositions();
    boss->ResetSafeZonePositions();
    EXPECT_EQ(zones[0]->GetPosition(), Vector3(10.0f, 0.0f, 0.0f));
    // The strafe through the free spots has one to fly to.
    boss->SetStage(2);
    boss->currentState = B::STATE2_WINDBLOW_ATTACK;
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    const auto* strafe = RequestInfo<EnemyStrafeSwitchInfo>(boss);
    ASSERT_NE(strafe, nullptr);
    EXPECT_EQ(strafe->point0, Vector3(10.0f, 0.0f, 0.0f));
}

TEST_F(SummitBossFightTest, TheAttackSequenceSendsItsEventsInOrder)
{
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    PlacePlayer(Vector3(0.0f, 0.0f, 9.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(5.0f, 3.0f, 0.0f), false);
    boss->origin = Vector3::ZERO;
    boss->SetStage(2);
    // Starts with the flight to the sweep start taken as done. From here successive decisions walk
    // through the wind blow, the strafe past the free spots, the swoop and back to idle.
    boss->currentState = B::STATE2_STRAFE_TO_SWEEP_START;
    EXPECT_EQ(Decide(boss), M::STATE_WINDBLOW);
    EXPECT_EQ(boss->currentState, B::STATE2_WINDBLOW_ATTACK);
    // The strafe through the free spots heads for the one farther from the boss.
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    EXPECT_TRUE(boss->stateMachine->restartIfNecessary);
    const auto* through = RequestInfo<EnemyStrafeSwitchInfo>(boss);
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->point0, Vector3(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(through->point1, through->point0);
    // The start event goes out with the decision; the update event comes from the frame that
    // follows.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_START), 1);
    BossFrame(boss);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_UPDATE), 1);
    // The player stands by the swoop target: the swoop.
    ASSERT_EQ(Decide(boss), M::STATE_SWOOP);
    // One decision closes the strafe attack and opens the sweep, so neither an end nor a start
    // goes missing between the two.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_END), 1);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_START), 1);
    const auto* swoop = RequestInfo<EnemySwoopSwitchInfo>(boss);
    ASSERT_NE(swoop, nullptr);
    // The target is the player's own position, not that of the safe spot beside him.
    EXPECT_EQ(swoop->target, player->GetPosition());
    EXPECT_EQ(swoop->skeleton, boss->swoopSkeleton);
    BossFrame(boss);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_UPDATE), 1);
    EXPECT_EQ(Decide(boss), M::STATE_IDLE);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_END), 1);
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
}

TEST_F(SummitBossFightTest, TheStrafeThroughTheFreeSpotsCirclesAboutAPointHalfOutTowardTheOrigin)
{
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    PlacePlayer(Vector3(0.0f, 0.0f, 9.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(5.0f, 3.0f, 0.0f), false);
    // The boss and the farther spot both lie at z = 0. Moving the origin off that line, to z = -3,
    // settles on which side of it the centre falls.
    boss->origin = Vector3(0.0f, 0.0f, -3.0f);
    // Entering stage 2 moves the boss next to its origin, which is why its position is set again
    // afterwards.
    boss->SetStage(2);
    boss->SetPosition(Vector3(5.0f, 3.0f, 0.0f)); // where the wind blow left it
    boss->currentState = B::STATE2_WINDBLOW_ATTACK;
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    const auto* through = RequestInfo<EnemyStrafeSwitchInfo>(boss);
    ASSERT_NE(through, nullptr);
    // The farther spot (-10, 0, 0): d = (-15, -3, 0), its middle (-2.5, 1.5, 0);
    // flat d is 15 long; the side toward the origin is -z, half of 15 out.
    EXPECT_TRUE(through->strafeThroughPoints);
    EXPECT_FALSE(through->doIdle);
    EXPECT_NEAR(through->center.x, -2.5f, 1e-4f);
    EXPECT_NEAR(through->center.y, 1.5f, 1e-4f);
    EXPECT_NEAR(through->center.z, -7.5f, 1e-4f);
}

TEST_F(SummitBossFightTest, IdleTimesFollowTheStageAndTheDistance)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 4.0f), false);
    // With both variances at 0 the idle times are exact and can be compared with fixed numbers.
    boss->randomStrafeIdleTimeVariance = 0.0f;
    boss->afterSweepIdleTimeVariance = 0.0f;
    EXPECT_FLOAT_EQ(boss->GetIdleTime(), 1.0f) << "stage 1";
    boss->SetStage(2);
    PlacePlayer(Vector3::ZERO);
    boss->SetPosition(Vector3(0.0f, 0.0f, 4.0f));
    boss->currentState = B::STATE2_RANDOM_STRAFE;
    // After a random strafe the 1.5 s are scaled by the distance over 20: 4 / 20 = 0.2, which
    // gives 0.3 s.
    EXPECT_FLOAT_EQ(boss->GetIdleTime(), 1.5f * 0.2f) << "a fifth of the way at 4 of 20";
    boss->SetPosition(Vector3(0.0f, 0.0f, 1.0f));
    // 1 / 20 would be 0.05; the lower limit lifts it to 0.1, which gives 0.15 s.
    EXPECT_FLOAT_EQ(boss->GetIdleTime(), 1.5f * 0.1f) << "never below a tenth";
    boss->currentState = B::STATE2_SWEEP_ATTACK;
    // Still only 1 away from the player, yet the pause after a sweep is the full 3 s: the distance
    // does not shorten it.
    EXPECT_FLOAT_EQ(boss->GetIdleTime(), 3.0f);
    boss->currentState = B::STATE2_WINDBLOW_ATTACK;
    EXPECT_FLOAT_EQ(boss->GetIdleTime(), 0.0f);
    boss->SetStage(3);
    // In stage 3 the pause is 2 s whichever of these states came before.
    for (B::BossState state : {B::STATE_IDLE, B::STATE3_SMASH_MELEE, B::STATE3_LIGHTNING})
    {
        boss->currentState = state;
        EXPECT_FLOAT_EQ(boss->GetIdleTime(), 2.0f) << state;
    }
}

TEST_F(SummitBossFightTest, WritingTheSaveDataLeavesTheFightReadingItStartsOver)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    boss->currentState = B::STATE3_WAIT;
    // The same function writes and reads, depending on the serializer it is given, so it must
    // change the boss only when reading.
    const auto save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& s) { boss->SerializeSaveData(&s, "boss"); });
    EXPECT_EQ(boss->currentStage, 3u) << "a save mid-fight leaves the live boss";
    EXPECT_EQ(boss->currentState, B::STATE3_WAIT);
    // Loading puts the live boss back to stage 1 and idle, so a fight saved in stage 3 begins
    // again from the start.
    ASSERT_TRUE(save.Load([&](BinarySerializer& s) { boss->SerializeSaveData(&s, "boss"); }));
    EXPECT_EQ(boss->currentStage, 1u);
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
}
} // namespace
